// The file system of kit/files.h on Windows, with the promises the Linux
// one makes (platform/files/dos_files.h): the same status numbers, files
// created beside their name and put in place when complete, replaced files
// that keep what they had, no path out of a drive. Drives and the walk are
// in platform/files/dos_drives_windows.h.
//
// Where Windows differs: the read-only attribute is what makes a file
// read-only; a file another program holds open in a way that excludes
// ours (a sharing or lock violation) is 5, as a DOS file in use; a replaced
// file keeps its ACL and attributes through ReplaceFileW; block copies
// always go through the buffer.
#include <windows.h>
// <windows.h> spells CreateFile as CreateFileA or CreateFileW; the kit's
// CreateFile is a routine of its own.
#undef CreateFile

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_drives_windows.h"
#include "platform/files/dos_files.h"
#include "platform/files/in_place_windows.h"
#include "platform/files/wide_text_windows.h"

namespace {

constexpr int DosSeekError = 25;
// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;

// Handles as MS-DOS numbers them: 0 to 4 are its standard devices.
constexpr int HandleCount = 20;
constexpr FileHandle FirstHandle = 5;

struct HostFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool readable = false;
  bool writable = false;
  int64_t position = 0;
  // Created files only: the folder and its way down from the drive's root,
  // held until the file is in place so that neither can be swapped, both
  // names, and whether the file may still take its name.
  bool created = false;
  std::wstring folder;
  std::vector<void*> held;
  std::wstring pending_name;
  std::wstring final_name;
  bool replaces = false;
  bool write_failed = false;
  bool flushed = false;  // nothing written since the last flush
};

HostFile open_files[HandleCount];
int pending_status = 0;
bool started = false;

void Fail(int status) { pending_status = status; }

void Release(std::vector<void*>& held) {
  for (void* handle : held) CloseHandle(handle);
  held.clear();
}

void RemovePendingFile(HostFile& file) {
  if (!file.created) return;
  DeleteFileW((file.folder + file.pending_name).c_str());
  Release(file.held);
  file.created = false;
}

// A program that ends in the middle of a copy (Ctrl-Break, the console
// closed) leaves no half-written file behind.
void RemovePendingFilesAtExit() {
  for (HostFile& file : open_files) {
    if (file.handle != INVALID_HANDLE_VALUE) CloseHandle(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
    RemovePendingFile(file);
  }
}

void EnsureStarted() {
  if (started) return;
  started = true;
  static bool cleanup_registered = false;
  if (!cleanup_registered) atexit(RemovePendingFilesAtExit);
  cleanup_registered = true;
  dos::StartDrives();
}

int StatusOfError(DWORD error, int otherwise) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return DosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return DosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return DosTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return DosAccessDenied;
    case ERROR_INVALID_HANDLE:
      return DosInvalidHandle;
    case ERROR_INVALID_DRIVE:
      return DosInvalidDrive;
    case ERROR_NOT_READY:
      return DosNotReady;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case DiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return DosDiskFull;
    default:
      return otherwise;
  }
}

HostFile* FileOf(FileHandle f) {
  EnsureStarted();
  if (f < FirstHandle || f >= FirstHandle + HandleCount || open_files[f - FirstHandle].handle == INVALID_HANDLE_VALUE) {
    Fail(DosInvalidHandle);
    return nullptr;
  }
  return &open_files[f - FirstHandle];
}

int FreeSlot() {
  for (int slot = 0; slot < HandleCount; ++slot)
    if (open_files[slot].handle == INVALID_HANDLE_VALUE) return slot;
  return -1;
}

// Opens an existing ordinary file for the access asked; INVALID_HANDLE_VALUE
// with the status left otherwise. Every handle shares reading and writing,
// as DOS lets a program open a file twice, but never deletion: no other
// program replaces or renames a file open here.
HANDLE OpenFound(const dos::HostLocation& location, DWORD access, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
  if (!location.has_leaf || location.kind == dos::EntryKind::Directory) {
    Fail(DosAccessDenied);
    return INVALID_HANDLE_VALUE;
  }
  if (location.kind == dos::EntryKind::Missing) {
    Fail(DosFileNotFound);
    return INVALID_HANDLE_VALUE;
  }
  bool reading = access == GENERIC_READ;
  // Only reading goes through a link, and only one the scan saw to a file.
  bool follow = reading && location.leaf_is_link;
  HANDLE handle = CreateFileW(location.Entry().c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Fail(StatusOfError(GetLastError(), DosAccessDenied));
    return handle;
  }
  // What opened must still be what the scan saw: a file of 31-bit length,
  // not a link put in its place since.
  FILE_ATTRIBUTE_TAG_INFO info;
  LARGE_INTEGER size;
  bool fits = GetFileType(handle) == FILE_TYPE_DISK &&
              GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
              (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
              // The read-only attribute binds a program with every privilege too.
              (reading || (info.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0) &&
              (follow || (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
               !IsReparseTagNameSurrogate(info.ReparseTag)) &&
              GetFileSizeEx(handle, &size) && size.QuadPart <= INT32_MAX;
  if (!fits) {
    CloseHandle(handle);
    Fail(DosAccessDenied);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

bool IsOpenAlready(HANDLE handle) {
  for (const HostFile& file : open_files)
    if (file.handle != INVALID_HANDLE_VALUE && dos::SameEntry(file.handle, handle)) return true;
  return false;
}

// Opens the new file that will take location's name at CloseFile; the
// checks of the name are made now, so a name that cannot be written fails
// here as it always did.
HANDLE CreateNamed(dos::HostLocation& location, HostFile& file) {
  if (!location.has_leaf || location.kind != dos::EntryKind::Missing) {
    // Write and delete access: a read-only file, or one another program
    // holds open without letting it go, fails now rather than at the close.
    HANDLE old = OpenFound(location, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (old == INVALID_HANDLE_VALUE) return old;
    // Replacing a file still open here would cut what is read from it off
    // from its name, as when the installer copies into the folder it copies from.
    bool in_use = IsOpenAlready(old);
    CloseHandle(old);
    if (in_use) {
      Fail(DosAccessDenied);
      return INVALID_HANDLE_VALUE;
    }
    file.final_name = location.host_name;
    file.replaces = true;
  } else {
    char spelling[dos::HostSpellingSize];
    dos::HostSpelling(location.leaf, spelling);
    file.final_name = WideOf(spelling);
    // A name the scan did not show (a link, another entry's short name) is never written through.
    if (GetFileAttributesW((location.folder + file.final_name).c_str()) != INVALID_FILE_ATTRIBUTES) {
      Fail(DosAccessDenied);
      return INVALID_HANDLE_VALUE;
    }
  }
  dos::RemoveLeftovers(location.folder);
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_ACCESS_DENIED;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    file.pending_name = dos::MakePendingName();
    handle = CreateFileW((location.folder + file.pending_name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = GetLastError();
    if (handle == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    Fail(StatusOfError(error, DosAccessDenied));
    return handle;
  }
  file.created = true;
  file.folder = location.folder;
  file.held.swap(location.held);
  return handle;
}

enum class Opening { Existing, Reading, Creating };

FileHandle Open(std::string_view name, Opening opening) {
  EnsureStarted();
  int slot = FreeSlot();
  if (slot < 0) {
    Fail(DosTooManyOpenFiles);
    return NoFile;
  }
  dos::HostLocation location;
  int status =
      dos::LocateOnHost(name, location, opening == Opening::Reading ? dos::Links::FollowedToFiles : dos::Links::Hidden);
  HostFile file;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (status != 0) {
    Fail(status);
  } else if (opening == Opening::Creating) {
    handle = CreateNamed(location, file);
  } else {
    handle = OpenFound(location, opening == Opening::Existing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ);
  }
  dos::ReleaseHostLocation(location);
  if (handle == INVALID_HANDLE_VALUE) return NoFile;
  file.handle = handle;
  file.readable = opening != Opening::Creating;
  file.writable = opening != Opening::Reading;
  open_files[slot] = std::move(file);
  return FirstHandle + slot;
}

}  // namespace

FileHandle OpenExisting(std::string_view name) { return Open(name, Opening::Existing); }

FileHandle OpenForReading(std::string_view name) { return Open(name, Opening::Reading); }

FileHandle CreateFile(std::string_view name) { return Open(name, Opening::Creating); }

bool ReadBlock(FileHandle f, void* buffer, int32_t n) {
  HostFile* file = FileOf(f);
  if (!file) return false;
  if (!file->readable) {
    Fail(DosAccessDenied);
    return false;
  }
  if (n < 0) {
    Fail(DosReadFault);
    return false;
  }
  char* at = static_cast<char*>(buffer);
  for (int32_t left = n; left > 0;) {
    DWORD moved = 0;
    if (!ReadFile(file->handle, at, static_cast<DWORD>(left), &moved, nullptr) || moved == 0) {
      Fail(moved == 0 && GetLastError() == ERROR_SUCCESS ? DosReadFault : StatusOfError(GetLastError(), DosReadFault));
      return false;
    }
    file->position += moved;
    at += moved;
    left -= static_cast<int32_t>(moved);
  }
  return true;
}

bool WriteBlock(FileHandle f, const void* buffer, int32_t n) {
  HostFile* file = FileOf(f);
  if (!file) return false;
  if (!file->writable) {
    Fail(DosAccessDenied);
    return false;
  }
  file->flushed = false;
  if (n < 0) {
    Fail(DosWriteFault);
    return false;
  }
  // The length must stay a 32-bit number.
  if (file->position + n > INT32_MAX) {
    file->write_failed = true;
    Fail(DosDiskFull);
    return false;
  }
  const char* at = static_cast<const char*>(buffer);
  for (int32_t left = n; left > 0;) {
    DWORD moved = 0;
    if (!WriteFile(file->handle, at, static_cast<DWORD>(left), &moved, nullptr) || moved == 0) {
      file->write_failed = true;
      Fail(StatusOfError(GetLastError(), DosWriteFault));
      return false;
    }
    file->position += moved;
    at += moved;
    left -= static_cast<int32_t>(moved);
  }
  return true;
}

bool SeekTo(FileHandle f, int32_t offset) {
  HostFile* file = FileOf(f);
  if (!file) return false;
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (offset < 0 || !SetFilePointerEx(file->handle, to, nullptr, FILE_BEGIN)) {
    Fail(DosSeekError);
    return false;
  }
  file->position = offset;
  return true;
}

int32_t FileLength(FileHandle f) {
  HostFile* file = FileOf(f);
  if (!file) return 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file->handle, &size) || size.QuadPart > INT32_MAX) {
    Fail(DosReadFault);
    return 0;
  }
  return static_cast<int32_t>(size.QuadPart);
}

namespace {

// False when what was written may not be on the disk; a handle that
// cannot be flushed has nothing more to force out.
bool Flush(HANDLE handle) {
  if (FlushFileBuffers(handle)) return true;
  DWORD error = GetLastError();
  return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION;
}

}  // namespace

bool FlushFile(FileHandle f) {
  HostFile* file = FileOf(f);
  if (!file) return false;
  if (file->writable && !Flush(file->handle)) {
    file->write_failed = true;
    Fail(DosWriteFault);
    return false;
  }
  file->flushed = true;
  return true;
}

namespace {

// Closes the handle; a created file takes its name when keep is true and
// everything written is on the disk, and is removed otherwise.
bool Close(HostFile& file, bool keep) {
  bool put = file.created && keep;
  int status = 0;
  if (put && file.write_failed) status = DosWriteFault;  // incomplete: it never takes the name
  // On the disk before it has the name, or a crash could leave the name empty.
  if (put && status == 0 && !file.flushed && !Flush(file.handle)) status = DosWriteFault;
  if (!CloseHandle(file.handle) && status == 0) status = StatusOfError(GetLastError(), DosWriteFault);
  file.handle = INVALID_HANDLE_VALUE;
  if (put && status == 0) {
    DWORD error = dos::PutInPlace(file.folder, file.pending_name, file.final_name, file.replaces);
    if (error != 0) status = StatusOfError(error, DosAccessDenied);
  }
  if (put && status == 0) {
    Release(file.held);
    file.created = false;
  } else {
    RemovePendingFile(file);
  }
  file = HostFile{};
  if (status != 0) Fail(status);
  return status == 0;
}

}  // namespace

bool CloseFile(FileHandle f) {
  HostFile* file = FileOf(f);
  return file && Close(*file, true);
}

bool DiscardFile(FileHandle f) {
  HostFile* file = FileOf(f);
  return file && Close(*file, false);
}

BlockCopy CopyBlock(FileHandle source, FileHandle destination, void* buffer, int32_t n) {
  HostFile* from = FileOf(source);
  if (!from || !from->readable || n < 0) {
    if (from) Fail(from->readable ? DosReadFault : DosAccessDenied);
    return BlockCopy::ReadFailed;
  }
  HostFile* to = FileOf(destination);
  if (!to || !to->writable) {
    if (to) Fail(DosAccessDenied);
    return BlockCopy::WriteFailed;
  }
  if (!ReadBlock(source, buffer, n)) return BlockCopy::ReadFailed;
  if (!WriteBlock(destination, buffer, n)) return BlockCopy::WriteFailed;
  return BlockCopy::Done;
}

int TakeIoStatus() {
  int status = pending_status;
  pending_status = 0;
  return status;
}

bool MakeDirectory(std::string_view path) {
  EnsureStarted();
  dos::HostLocation location;
  int status = dos::LocateOnHost(path, location);
  if (status == 0 && (!location.has_leaf || location.kind != dos::EntryKind::Missing)) status = DosAccessDenied;
  if (status == 0) {
    char spelling[dos::HostSpellingSize];
    dos::HostSpelling(location.leaf, spelling);
    if (!CreateDirectoryW((location.folder + WideOf(spelling)).c_str(), nullptr))
      status = StatusOfError(GetLastError(), DosAccessDenied);
  }
  dos::ReleaseHostLocation(location);
  if (status != 0) Fail(status);
  return status == 0;
}

bool ChangeDirectory(std::string_view path) {
  EnsureStarted();
  int status = dos::ChangeCurrentDirectory(path);
  if (status != 0) Fail(status);
  return status == 0;
}

bool FindEntry(std::string_view path) {
  EnsureStarted();
  dos::HostLocation location;
  bool found =
      dos::LocateOnHost(path, location) == 0 && (!location.has_leaf || location.kind != dos::EntryKind::Missing);
  dos::ReleaseHostLocation(location);
  return found;
}

void ResetFilesForTest() {
  for (HostFile& file : open_files) {
    if (file.handle != INVALID_HANDLE_VALUE) CloseHandle(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
    RemovePendingFile(file);
    file = HostFile{};
  }
  pending_status = 0;
  started = false;
  dos::ReleaseDrives();
  LoadHostEnvironment();
}

// Every copy goes through the buffer here already.
void RefuseKernelCopyForTest() {}

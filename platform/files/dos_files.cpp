#include "platform/files/dos_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_drives.h"
#include "platform/files/file_calls.h"
#include "platform/files/in_place.h"
#include "platform/files/kept_attributes.h"
#include "platform/files/writes_record.h"

namespace {

constexpr int DosSeekError = 25;

// Handles as MS-DOS numbers them: 0 to 4 are its standard devices.
constexpr int HandleCount = 20;
constexpr FileHandle FirstHandle = 5;

struct OpenFile {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  // Kept along with the descriptor's, so a write need not ask the host.
  int64_t position = 0;
  // Created files only: the folder, both names, and whether the file may
  // still take its name.
  int folder_fd = -1;
  char pending_name[dos::PendingNameSize] = {};
  char final_name[256] = {};
  bool replaces = false;  // final_name is an existing file
  mode_t final_mode = 0;  // a replacement's, set once it is complete
  bool write_failed = false;
  bool flushed = false;     // nothing written since the last flush
  char dos_path[256] = {};  // a created file's, as the program named it, for HERO_WRITES_FILE
  bool failure_noted = false;
};

OpenFile open_files[HandleCount];
int pending_status = 0;
bool started = false;
bool kernel_copy_refused = false;

void RemovePendingFile(OpenFile& file) {
  if (file.folder_fd < 0) return;
  unlinkat(file.folder_fd, file.pending_name, 0);
  close(file.folder_fd);
  file.folder_fd = -1;
}

// A program that ends in the middle of a copy (Ctrl-Break, a signal)
// leaves no half-written file behind.
void RemovePendingFilesAtExit() {
  for (OpenFile& file : open_files) RemovePendingFile(file);
}

void Fail(int status) { pending_status = status; }

// A write to a created file failed (the status is set): noted once.
void NoteWriteFailure(OpenFile& file) {
  file.write_failed = true;
  if (file.folder_fd < 0 || file.failure_noted) return;
  file.failure_noted = true;
  dos::NoteFailed(file.dos_path, pending_status);
}

void EnsureStarted() {
  if (started) return;
  started = true;
  // A file-size limit must fail the write, not end the program.
  signal(SIGXFSZ, SIG_IGN);
  static bool cleanup_registered = false;
  if (!cleanup_registered) atexit(RemovePendingFilesAtExit);
  cleanup_registered = true;
  dos::StartDrives();
}

int StatusOfErrno(int error, int otherwise) {
  switch (error) {
    case ENOENT:
      return DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ELOOP:
    case ETXTBSY:
      return DosAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosDiskFull;
    default:
      return otherwise;
  }
}

OpenFile* FileOf(FileHandle f) {
  EnsureStarted();
  if (f < FirstHandle || f >= FirstHandle + HandleCount || open_files[f - FirstHandle].fd < 0) {
    Fail(DosInvalidHandle);
    return nullptr;
  }
  return &open_files[f - FirstHandle];
}

int FreeSlot() {
  for (int slot = 0; slot < HandleCount; ++slot)
    if (open_files[slot].fd < 0) return slot;
  return -1;
}

// Opens an existing ordinary file for the access asked (O_RDONLY, O_RDWR or
// O_WRONLY); -1 with the status left otherwise.
int OpenFound(const dos::Location& location, int access) {
  if (!location.has_leaf || location.kind == dos::EntryKind::Directory) {
    Fail(DosAccessDenied);
    return -1;
  }
  if (location.kind == dos::EntryKind::Missing) {
    Fail(DosFileNotFound);
    return -1;
  }
  // O_NONBLOCK: an entry swapped for a FIFO since the scan must not hang the open.
  // Only reading goes through a link, and only one the scan saw to a file.
  int follow = access == O_RDONLY && location.leaf_is_link ? 0 : O_NOFOLLOW;
  int fd = openat(location.folder_fd, location.host_name, access | follow | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Fail(StatusOfErrno(errno, DosAccessDenied));
    return -1;
  }
  struct stat st;
  bool fits = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT32_MAX;
  // No write bit at all is the read-only attribute, which binds root too.
  bool read_only = fits && access != O_RDONLY && (st.st_mode & 0222) == 0;
  // A file the system gives no length for (a link into /proc) is not
  // read: its copy would be the empty file its length says.
  char byte;
  bool lengthless = fits && st.st_size == 0 && access != O_WRONLY && pread(fd, &byte, 1, 0) != 0;
  if (!fits || read_only || lengthless || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    Fail(DosAccessDenied);
    return -1;
  }
  return fd;
}

bool IsOpenAlready(int fd) {
  struct stat st, other;
  if (fstat(fd, &st) != 0) return false;
  for (const OpenFile& file : open_files)
    if (file.fd >= 0 && fstat(file.fd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino)
      return true;
  return false;
}

// Opens the new file that will take location's name at CloseFile; the
// checks of the name are made now, so a name that cannot be written fails
// here as it always did.
int CreateNamed(const dos::Location& location, OpenFile& file) {
  mode_t mode = 0;
  int old_fd = -1;
  struct stat old;
  if (!location.has_leaf || location.kind != dos::EntryKind::Missing) {
    old_fd = OpenFound(location, O_WRONLY);
    if (old_fd < 0) return -1;
    if (IsOpenAlready(old_fd) || fstat(old_fd, &old) != 0) {
      // Replacing a file still open here would cut what is read from it
      // off from its name, as when the installer copies into the folder
      // it copies from.
      Fail(DosAccessDenied);
      close(old_fd);
      return -1;
    }
    mode = 0600;  // private until it is complete and has the old file's attributes
    strcpy(file.final_name, location.host_name);
    file.replaces = true;
  } else {
    dos::HostSpelling(location.leaf, file.final_name);
    // A name the scan did not show (a symlink) is never written through.
    struct stat st;
    if (fstatat(location.folder_fd, file.final_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      Fail(DosAccessDenied);
      return -1;
    }
    // The kit's programs are run from where they were installed.
    mode = dos::IsProgramName(location.leaf) ? 0777 : 0666;
  }
  dos::RemoveLeftovers(location.folder_fd);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    dos::MakePendingName(file.pending_name);
    fd = openat(location.folder_fd, file.pending_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  int error = errno;
  if (fd >= 0) dos::HoldPending(fd);
  if (fd >= 0 && old_fd >= 0) file.final_mode = dos::CarryAttributes(old_fd, old, fd);
  if (old_fd >= 0) close(old_fd);
  if (fd < 0) {
    Fail(StatusOfErrno(error, DosAccessDenied));
    return -1;
  }
  file.folder_fd = fcntl(location.folder_fd, F_DUPFD_CLOEXEC, 0);
  if (file.folder_fd < 0) {
    unlinkat(location.folder_fd, file.pending_name, 0);
    close(fd);
    Fail(DosTooManyOpenFiles);
    return -1;
  }
  return fd;
}

enum class Opening { Existing, Reading, Creating };

FileHandle Open(std::string_view name, Opening opening) {
  EnsureStarted();
  int slot = FreeSlot();
  if (slot < 0) {
    Fail(DosTooManyOpenFiles);
    return NoFile;
  }
  dos::Location location;
  int status =
      dos::Locate(name, location, opening == Opening::Reading ? dos::Links::FollowedToFiles : dos::Links::Hidden);
  OpenFile file;
  int fd = -1;
  if (status != 0) {
    Fail(status);
  } else if (opening == Opening::Creating) {
    fd = CreateNamed(location, file);
  } else {
    fd = OpenFound(location, opening == Opening::Existing ? O_RDWR : O_RDONLY);
  }
  dos::ReleaseLocation(location);
  if (opening == Opening::Creating && fd < 0) dos::NoteFailed(name, pending_status);
  if (fd < 0) return NoFile;
  if (opening == Opening::Creating) name.copy(file.dos_path, sizeof file.dos_path - 1);
  file.fd = fd;
  file.readable = opening != Opening::Creating;
  file.writable = opening != Opening::Reading;
  open_files[slot] = file;
  return FirstHandle + slot;
}

}  // namespace

FileHandle OpenExisting(std::string_view name) { return Open(name, Opening::Existing); }

FileHandle OpenForReading(std::string_view name) { return Open(name, Opening::Reading); }

FileHandle CreateFile(std::string_view name) { return Open(name, Opening::Creating); }

bool ReadBlock(FileHandle f, void* buffer, int32_t n) {
  OpenFile* file = FileOf(f);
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
    ssize_t moved = read(file->fd, at, static_cast<size_t>(left));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      Fail(moved < 0 ? StatusOfErrno(errno, DosReadFault) : DosReadFault);
      return false;
    }
    file->position += moved;
    at += moved;
    left -= static_cast<int32_t>(moved);
  }
  return true;
}

bool WriteBlock(FileHandle f, const void* buffer, int32_t n) {
  OpenFile* file = FileOf(f);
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
    Fail(DosDiskFull);
    NoteWriteFailure(*file);
    return false;
  }
  const char* at = static_cast<const char*>(buffer);
  for (int32_t left = n; left > 0;) {
    ssize_t moved = write(file->fd, at, static_cast<size_t>(left));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      Fail(moved < 0 ? StatusOfErrno(errno, DosWriteFault) : DosWriteFault);
      NoteWriteFailure(*file);
      return false;
    }
    file->position += moved;
    at += moved;
    left -= static_cast<int32_t>(moved);
  }
  return true;
}

bool SeekTo(FileHandle f, int32_t offset) {
  OpenFile* file = FileOf(f);
  if (!file) return false;
  if (offset < 0 || lseek(file->fd, offset, SEEK_SET) < 0) {
    Fail(DosSeekError);
    return false;
  }
  file->position = offset;
  return true;
}

int32_t FileLength(FileHandle f) {
  OpenFile* file = FileOf(f);
  if (!file) return 0;
  struct stat st;
  if (fstat(file->fd, &st) != 0 || st.st_size > INT32_MAX) {
    Fail(DosReadFault);
    return 0;
  }
  return static_cast<int32_t>(st.st_size);
}

bool FlushFile(FileHandle f) {
  OpenFile* file = FileOf(f);
  if (!file) return false;
  // EINVAL: a file that cannot be synced has nothing more to force out.
  if (fsync(file->fd) != 0 && errno != EINVAL) {
    Fail(DosWriteFault);
    NoteWriteFailure(*file);
    return false;
  }
  file->flushed = true;
  return true;
}

namespace {

// Closes the handle; a created file takes its name when keep is true and
// everything written is on the disk, and is removed otherwise.
bool Close(OpenFile& file, bool keep) {
  bool created = file.folder_fd >= 0;
  int status = 0;
  if (created && keep && file.write_failed) status = DosWriteFault;  // incomplete: it never takes the name
  // The old file's mode as it was, not narrowed by the umask; set only now,
  // so no half-written file is ever a setuid program. A file system
  // without modes (FAT) refuses, and that loses nothing.
  if (created && keep && status == 0 && file.replaces) fchmod(file.fd, file.final_mode);
  // On the disk before it has the name, or a crash could leave the name empty.
  if (created && keep && status == 0 && !file.flushed && fsync(file.fd) != 0 && errno != EINVAL) status = DosWriteFault;
  // The descriptor is gone even when close fails; EINTR lost nothing.
  if (close(file.fd) != 0 && errno != EINTR && status == 0) status = StatusOfErrno(errno, DosWriteFault);
  if (created && keep && status == 0) {
    int error = dos::PutInPlace(file.folder_fd, file.pending_name, file.final_name, file.replaces);
    if (error != 0) status = StatusOfErrno(error, DosAccessDenied);
  }
  // The name in place survives a power cut only once its folder is synced;
  // a failure fails the close, and the file in place is complete all the same.
  if (created && keep && status == 0 && dos::SyncFolder(file.folder_fd) != 0) {
    close(file.folder_fd);
    dos::NoteFailed(file.dos_path, DosWriteFault);
    file = OpenFile{};
    Fail(DosWriteFault);
    return false;
  }
  if (created && keep && status == 0) {
    close(file.folder_fd);
    dos::NoteWritten(file.dos_path);
  } else {
    if (created && keep && !file.failure_noted) dos::NoteFailed(file.dos_path, status);
    RemovePendingFile(file);
  }
  file = OpenFile{};
  if (status != 0) Fail(status);
  return status == 0;
}

}  // namespace

bool CloseFile(FileHandle f) {
  OpenFile* file = FileOf(f);
  return file && Close(*file, true);
}

bool DiscardFile(FileHandle f) {
  OpenFile* file = FileOf(f);
  return file && Close(*file, false);
}

BlockCopy CopyBlock(FileHandle source, FileHandle destination, void* buffer, int32_t n) {
  OpenFile* from = FileOf(source);
  if (!from || !from->readable || n < 0) {
    if (from) Fail(from->readable ? DosReadFault : DosAccessDenied);
    return BlockCopy::ReadFailed;
  }
  OpenFile* to = FileOf(destination);
  if (!to || !to->writable) {
    if (to) Fail(DosAccessDenied);
    return BlockCopy::WriteFailed;
  }
  to->flushed = false;
  if (to->position + n > INT32_MAX) {
    Fail(DosDiskFull);
    NoteWriteFailure(*to);
    return BlockCopy::WriteFailed;
  }
  int32_t left = n;
  while (left > 0 && !kernel_copy_refused) {
    ssize_t moved = dos::CopyInKernel(from->fd, to->fd, static_cast<size_t>(left));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      // Refused for these files (another file system, an old kernel, a
      // sandbox): the buffer serves from now on.
      if (moved < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM ||
                        errno == EBADF))
        kernel_copy_refused = true;
      // Anything else (the source's end, a full disk, an I/O error) is
      // met again below, where a read and a write tell which side failed.
      break;
    }
    from->position += moved;
    to->position += moved;
    left -= static_cast<int32_t>(moved);
  }
  if (left == 0) return BlockCopy::Done;
  char* at = static_cast<char*>(buffer);
  if (!ReadBlock(source, at, left)) return BlockCopy::ReadFailed;
  if (!WriteBlock(destination, at, left)) return BlockCopy::WriteFailed;
  return BlockCopy::Done;
}

int TakeIoStatus() {
  int status = pending_status;
  pending_status = 0;
  return status;
}

bool MakeDirectory(std::string_view path) {
  EnsureStarted();
  dos::Location location;
  int status = dos::Locate(path, location);
  if (status == 0 && (!location.has_leaf || location.kind != dos::EntryKind::Missing)) status = DosAccessDenied;
  if (status == 0) {
    char spelling[dos::HostSpellingSize];
    dos::HostSpelling(location.leaf, spelling);
    if (mkdirat(location.folder_fd, spelling, 0777) != 0) status = StatusOfErrno(errno, DosAccessDenied);
    // The new folder's name lasts only once its parent is synced.
    if (status == 0 && dos::SyncFolder(location.folder_fd) != 0) status = DosWriteFault;
  }
  dos::ReleaseLocation(location);
  if (status != 0) {
    Fail(status);
    dos::NoteFailed(path, status);
  } else {
    dos::NoteMade(path);
  }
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
  dos::Location location;
  bool found = dos::Locate(path, location) == 0 && (!location.has_leaf || location.kind != dos::EntryKind::Missing);
  dos::ReleaseLocation(location);
  return found;
}

void ResetFilesForTest() {
  for (OpenFile& file : open_files) {
    if (file.fd >= 0) close(file.fd);
    RemovePendingFile(file);
    file = OpenFile{};
  }
  pending_status = 0;
  started = false;
  kernel_copy_refused = false;
  dos::ForgetWritesRecord();
  LoadHostEnvironment();
}

void RefuseKernelCopyForTest() { kernel_copy_refused = true; }

#include "platform/files/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/files.h"
#include "platform/files/dos_drives.h"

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
};

OpenFile open_files[HandleCount];
int pending_status = 0;
bool started = false;

void Fail(int status) { pending_status = status; }

void EnsureStarted() {
  if (started) return;
  started = true;
  // A file-size limit must fail the write, not end the program.
  signal(SIGXFSZ, SIG_IGN);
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
  int fd = openat(location.folder_fd, location.host_name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Fail(StatusOfErrno(errno, DosAccessDenied));
    return -1;
  }
  struct stat st;
  bool fits = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT32_MAX;
  // No write bit at all is the read-only attribute, which binds root too.
  bool read_only = fits && access != O_RDONLY && (st.st_mode & 0222) == 0;
  if (!fits || read_only || fcntl(fd, F_SETFL, 0) != 0) {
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

int CreateNamed(const dos::Location& location) {
  if (!location.has_leaf || location.kind != dos::EntryKind::Missing) {
    int fd = OpenFound(location, O_WRONLY);
    if (fd >= 0 && IsOpenAlready(fd)) {
      // Emptying a file still open here would lose what is read from it,
      // as when the installer copies into the folder it copies from.
      Fail(DosAccessDenied);
      close(fd);
      fd = -1;
    } else if (fd >= 0 && ftruncate(fd, 0) != 0) {
      Fail(StatusOfErrno(errno, DosAccessDenied));
      close(fd);
      fd = -1;
    }
    return fd;
  }
  char spelling[dos::HostSpellingSize];
  dos::HostSpelling(location.leaf, spelling);
  // The kit's programs are run from where they were installed.
  mode_t mode = dos::IsProgramName(location.leaf) ? 0777 : 0666;
  // O_EXCL: a name the scan did not show (a symlink) is never written through.
  int fd = openat(location.folder_fd, spelling, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) Fail(StatusOfErrno(errno, DosAccessDenied));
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
  int status = dos::Locate(name, location);
  int fd = -1;
  if (status != 0) {
    Fail(status);
  } else if (opening == Opening::Creating) {
    fd = CreateNamed(location);
  } else {
    fd = OpenFound(location, opening == Opening::Existing ? O_RDWR : O_RDONLY);
  }
  dos::ReleaseLocation(location);
  if (fd < 0) return NoFile;
  open_files[slot] = {fd, opening != Opening::Creating, opening != Opening::Reading, 0};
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
  if (n < 0) {
    Fail(DosWriteFault);
    return false;
  }
  // The length must stay a 32-bit number.
  if (file->position + n > INT32_MAX) {
    Fail(DosDiskFull);
    return false;
  }
  const char* at = static_cast<const char*>(buffer);
  for (int32_t left = n; left > 0;) {
    ssize_t moved = write(file->fd, at, static_cast<size_t>(left));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      Fail(moved < 0 ? StatusOfErrno(errno, DosWriteFault) : DosWriteFault);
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
    return false;
  }
  return true;
}

bool CloseFile(FileHandle f) {
  OpenFile* file = FileOf(f);
  if (!file) return false;
  int fd = file->fd;
  *file = OpenFile{};
  // The descriptor is gone even when close fails; EINTR lost nothing.
  if (close(fd) != 0 && errno != EINTR) {
    Fail(StatusOfErrno(errno, DosWriteFault));
    return false;
  }
  return true;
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
  }
  dos::ReleaseLocation(location);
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
  dos::Location location;
  bool found = dos::Locate(path, location) == 0 && (!location.has_leaf || location.kind != dos::EntryKind::Missing);
  dos::ReleaseLocation(location);
  return found;
}

void ResetFilesForTest() {
  for (OpenFile& file : open_files) {
    if (file.fd >= 0) close(file.fd);
    file = OpenFile{};
  }
  pending_status = 0;
  started = false;
}

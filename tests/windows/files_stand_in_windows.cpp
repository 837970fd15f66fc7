// A plain stand-in for the DOS file layer on Windows, so the programs link
// and the scenario tables run before the layer of its own is there: drive
// letters from HERO_DRIVE_X (else the machine's own), the current drive
// the starting folder's, names by the DOS path rules, files written beside
// their name and put in place when closed. Nothing more: no reparse-point
// checks, no kept attributes.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_path.h"

namespace fs = std::filesystem;

namespace {

constexpr int HandleCount = 20;
// Slot 0 is handle 5 and slot 19 is handle 24; anything outside that range is an invalid handle.
constexpr FileHandle FirstHandle = 5;

// A negative fd marks a free slot, and a non-empty pending path marks a file made by CreateFile,
// which End must rename or remove.
struct OpenFile {
  int fd = -1;
  bool writable = false;
  fs::path pending, final;  // created files only
  bool failed = false;
};

OpenFile files[HandleCount];
// The status of the latest failure. Successful calls do not clear it; it stays until TakeIoStatus
// fetches it.
int status = 0;
bool started = false;
char current_drive = 0;  // 0: the starting folder, a drive without a letter
dos::Names current_names;
fs::path start_folder;

// Returning false lets callers write "return done || Fail(code)", which sets the status only when
// the step failed.
bool Fail(int s) {
  status = s;
  return false;
}

int StatusOf(int error, int otherwise) {
  if (error == ENOENT) return DosFileNotFound;
  if (error == EACCES || error == EEXIST || error == EISDIR || error == EPERM) return DosAccessDenied;
  if (error == ENOSPC) return DosDiskFull;
  if (error == EMFILE) return DosTooManyOpenFiles;
  return otherwise;
}

// The folder is taken once, before ChangeDirectory can move the process elsewhere; otherwise drive
// 0 would change its root with each move.
void Start() {
  if (started) return;
  started = true;
  start_folder = fs::current_path();
}

// The host folder of a drive's root; false with the status when it has none.
bool RootOf(char drive, fs::path& root) {
  if (drive == 0) {
    root = start_folder;
    return true;
  }
  // The index needs a capital letter: 'C' - 'A' is entry 2.
  const std::string& mapped = HostEnv().drive_folders[drive - 'A'];
  root = mapped.empty() ? fs::path(std::string(1, drive) + ":\\") : fs::u8path(mapped);
  std::error_code ec;
  // A letter with no mapping and no root is an invalid drive, while a mapped folder that is absent
  // reads as a drive that is not ready.
  if (!fs::is_directory(root, ec)) return Fail(mapped.empty() ? DosInvalidDrive : DosNotReady);
  return true;
}

// The host path a DOS path names; every folder above the last name must be
// there. has_leaf false: the drive's root itself.
bool Locate(std::string_view text, fs::path& out, bool& has_leaf, char* drive_out = nullptr,
            dos::Names* names_out = nullptr) {
  Start();
  dos::Path path;
  if (int s = dos::ParsePath(text, path); s != 0) return Fail(s);
  char drive = path.drive != 0 ? path.drive : current_drive;
  // Only one current directory is kept, that of the current drive. A path on another drive is
  // resolved from that drive's root.
  dos::Names base = drive == current_drive ? current_names : dos::Names{};
  dos::Names names;
  if (int s = dos::ResolveNames(path, base, names); s != 0) return Fail(s);
  fs::path at;
  if (!RootOf(drive, at)) return false;
  std::error_code ec;
  for (int i = 0; i < names.count; ++i) {
    char spelling[dos::HostSpellingSize];
    dos::HostSpelling(names.names[i], spelling);
    at /= fs::u8path(spelling);
    // For A\B\C, A and B must be folders but C is not checked, so the same lookup serves names
    // still to be created.
    if (i + 1 < names.count && !fs::is_directory(at, ec)) return Fail(DosPathNotFound);
  }
  out = at;
  has_leaf = names.count > 0;
  if (drive_out) *drive_out = drive;
  if (names_out) *names_out = names;
  return true;
}

OpenFile* FileOf(FileHandle f) {
  if (f < FirstHandle || f >= FirstHandle + HandleCount || files[f - FirstHandle].fd < 0) {
    Fail(DosInvalidHandle);
    return nullptr;
  }
  return &files[f - FirstHandle];
}

FileHandle Open(std::string_view name, int access) {
  int slot = 0;
  while (slot < HandleCount && files[slot].fd >= 0) ++slot;
  // The comma drops Fail's false and returns NoFile, with the status already set.
  if (slot == HandleCount) return Fail(DosTooManyOpenFiles), NoFile;
  fs::path host;
  bool has_leaf;
  if (!Locate(name, host, has_leaf)) return NoFile;
  std::error_code ec;
  if (!has_leaf || fs::is_directory(host, ec)) return Fail(DosAccessDenied), NoFile;
  OpenFile file;
  // Here _O_CREAT only selects this branch; the real open flags are spelled out below.
  if (access == _O_CREAT) {
    file.final = host;
    file.pending = host;
    // SAVE.DAT is written as SAVE.DAT.~new in the same folder, so an existing SAVE.DAT keeps its
    // contents until the close. A leftover pending file is truncated.
    file.pending += ".~new";
    file.fd = _wopen(file.pending.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    file.writable = true;
  } else {
    if (!fs::exists(host, ec)) return Fail(DosFileNotFound), NoFile;
    // The read-only attribute binds every user, the administrator too.
    bool read_only = (fs::status(host, ec).permissions() & fs::perms::owner_write) == fs::perms::none;
    // Only opening for writing is refused; a read-only file can still be opened for reading.
    if (access == _O_RDWR && read_only) return Fail(DosAccessDenied), NoFile;
    file.fd = _wopen(host.c_str(), access | _O_BINARY);
    file.writable = access == _O_RDWR;
  }
  if (file.fd < 0) return Fail(StatusOf(errno, DosAccessDenied)), NoFile;
  // The slot is filled only after the open has succeeded, so a failure leaves it free.
  files[slot] = file;
  return FirstHandle + slot;
}

// Closes the handle and settles a created file: keep puts it in place, otherwise it is removed.
// The slot is freed first, so the handle is gone even when this returns false.
bool End(FileHandle f, bool keep) {
  OpenFile* file = FileOf(f);
  if (!file) return false;
  bool closed = _close(file->fd) == 0;
  file->fd = -1;
  // A file that was not created here has nothing to rename or remove, so keep makes no difference
  // to it.
  if (file->pending.empty()) return closed || Fail(DosAccessDenied);
  std::error_code ec;
  // One failed write is enough to drop the whole new file, leaving any earlier file under that
  // name as it was. A discard still counts as success.
  if (!keep || file->failed || !closed) {
    fs::remove(file->pending, ec);
    return !keep || Fail(DosWriteFault);
  }
  // The rename replaces a file already under the final name.
  fs::rename(file->pending, file->final, ec);
  if (ec) {
    fs::remove(file->pending, ec);
    return Fail(DosAccessDenied);
  }
  return true;
}

}  // namespace

FileHandle OpenExisting(std::string_view name) { return Open(name, _O_RDWR); }
FileHandle OpenForReading(std::string_view name) { return Open(name, _O_RDONLY); }
FileHandle CreateFile(std::string_view name) { return Open(name, _O_CREAT); }

bool ReadBlock(FileHandle f, void* buffer, int32_t n) {
  OpenFile* file = FileOf(f);
  if (!file) return false;
  if (n < 0) return Fail(DosReadFault);
  // A short read is a failure: asking for 16 bytes with 10 left returns false, though the file
  // position has moved.
  return _read(file->fd, buffer, static_cast<unsigned>(n)) == n || Fail(DosReadFault);
}

bool WriteBlock(FileHandle f, const void* buffer, int32_t n) {
  OpenFile* file = FileOf(f);
  if (!file) return false;
  if (!file->writable) return Fail(DosAccessDenied);
  if (n < 0 || _write(file->fd, buffer, static_cast<unsigned>(n)) != n) {
    // Later good writes do not clear this mark, so CloseFile will refuse to put the file in place.
    file->failed = true;
    return Fail(StatusOf(errno, DosWriteFault));
  }
  return true;
}

bool SeekTo(FileHandle f, int32_t offset) {
  OpenFile* file = FileOf(f);
  if (!file) return false;
  return (offset >= 0 && _lseeki64(file->fd, offset, SEEK_SET) == offset) || Fail(25);
}

int32_t FileLength(FileHandle f) {
  OpenFile* file = FileOf(f);
  if (!file) return -1;
  int64_t length = _filelengthi64(file->fd);
  // A length above INT32_MAX gives -1 without setting a status; a bad handle gives -1 and sets
  // one.
  return length >= 0 && length <= INT32_MAX ? static_cast<int32_t>(length) : -1;
}

bool FlushFile(FileHandle f) {
  OpenFile* file = FileOf(f);
  if (!file) return false;
  // Flushing a created file writes out its pending copy; the final name still waits for CloseFile.
  return _commit(file->fd) == 0 || Fail(DosWriteFault);
}

bool CloseFile(FileHandle f) { return End(f, true); }
bool DiscardFile(FileHandle f) { return End(f, false); }

// Both calls want exactly n bytes, so the caller must shorten the last block to what remains.
// After WriteFailed the source has already moved on by n.
BlockCopy CopyBlock(FileHandle source, FileHandle destination, void* buffer, int32_t n) {
  if (!ReadBlock(source, buffer, n)) return BlockCopy::ReadFailed;
  if (!WriteBlock(destination, buffer, n)) return BlockCopy::WriteFailed;
  return BlockCopy::Done;
}

int TakeIoStatus() {
  int s = status;
  status = 0;
  return s;
}

bool MakeDirectory(std::string_view path) {
  fs::path host;
  bool has_leaf;
  if (!Locate(path, host, has_leaf)) return false;
  std::error_code ec;
  // An existing file counts as well as an existing folder, and so does a drive's root.
  if (!has_leaf || fs::exists(host, ec)) return Fail(DosAccessDenied);
  return fs::create_directory(host, ec) || Fail(DosAccessDenied);
}

bool ChangeDirectory(std::string_view path) {
  fs::path host;
  bool has_leaf;
  char drive;
  dos::Names names;
  if (!Locate(path, host, has_leaf, &drive, &names)) return false;
  std::error_code ec;
  if (!fs::is_directory(host, ec)) return Fail(DosPathNotFound);
  fs::current_path(host, ec);
  if (ec) return Fail(DosPathNotFound);
  // The DOS drive and names change only once the host has moved, so a failed call leaves both as
  // they were.
  current_drive = drive;
  current_names = names;
  return true;
}

// Leaves no status: a missing entry is an answer, not a failure.
bool FindEntry(std::string_view path) {
  int saved = status;
  fs::path host;
  bool has_leaf;
  std::error_code ec;
  // A drive's root has no leaf and counts as found as soon as Locate succeeds. Locate may set a
  // status on the way, which the next line undoes.
  bool found = Locate(path, host, has_leaf) && (!has_leaf || fs::exists(host, ec));
  status = saved;
  return found;
}

// What the DOS drives and files need from the system beyond POSIX, each
// behind a small routine of its own; every system has its file of them
// (file_calls_linux.cpp), chosen by CMake.
#pragma once
#include <sys/types.h>

#include <string>

namespace dos {

// Renames from to to, both in the folder, unless to is taken (EEXIST).
// False with errno set; EINVAL, ENOSYS or EOPNOTSUPP where the system or
// the file system has no such rename.
bool RenameNoReplace(int folder_fd, const char* from, const char* to);

// The largest process id the system hands out: a pending file's name with
// a larger one was made by no program of this machine.
long LargestPid();

// Copies up to count bytes from one file to the other, each at its
// offset, without bringing them through the process: the bytes copied, 0
// at the source's end, or -1 with errno set (EXDEV, EINVAL, ENOSYS,
// EOPNOTSUPP, EPERM or EBADF where it is refused for these files).
ssize_t CopyInKernel(int from_fd, int to_fd, size_t count);

// A descriptor of the folder path (from at_fd, which may be AT_FDCWD) to
// walk from, never to read; the last link followed only when follow_link.
// -1 with errno set.
int OpenFolderHandle(int at_fd, const char* path, bool follow_link);

// The folder's links resolved once, the folder they lead to opened as
// OpenFolderHandle opens one and its resolved path in resolved; -1 when
// it cannot be found or opened.
int OpenResolvedFolder(const char* folder, std::string& resolved);

// What a folder's entry is, as the folder's listing tells it (Unknown
// where the file system does not say).
enum class EntryType { Unknown, File, Directory, Link, Other };

struct FolderEntry {
  const char* name;
  EntryType type;
};

// The entries of the folder open (for reading) as fd, read in batches
// into one buffer, so a scan allocates nothing; one scan at a time.
class FolderScan {
 public:
  explicit FolderScan(int fd) : fd_(fd) {}
  // The next entry, valid until the next call; false at the end or on an
  // error.
  bool Next(FolderEntry& entry);

 private:
  int fd_;
  ssize_t filled_ = 0;
  ssize_t at_ = 0;
};

}  // namespace dos

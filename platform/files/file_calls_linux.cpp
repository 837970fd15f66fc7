#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/file_calls.h"

namespace dos {

namespace {

// The scan reads into this buffer rather than through opendir, which
// allocates one per call: a lookup then allocates nothing.
alignas(dirent64) char scan_buffer[32768];

EntryType TypeOf(unsigned char d_type) {
  switch (d_type) {
    case DT_UNKNOWN:
      return EntryType::Unknown;
    case DT_REG:
      return EntryType::File;
    case DT_DIR:
      return EntryType::Directory;
    case DT_LNK:
      return EntryType::Link;
    default:
      return EntryType::Other;
  }
}

// The kernel's ceiling for pid_max on 64-bit systems.
constexpr long KernelPidCeiling = 4194304;

}  // namespace

long LargestPid() {
  static long largest = 0;
  if (largest > 0) return largest;
  largest = KernelPidCeiling;
  if (FILE* f = fopen("/proc/sys/kernel/pid_max", "re")) {
    long max = 0;
    // pid_max is one more than the largest pid given.
    if (fscanf(f, "%ld", &max) == 1 && max > 1 && max <= KernelPidCeiling) largest = max - 1;
    fclose(f);
  }
  return largest;
}

bool RenameNoReplace(int folder_fd, const char* from, const char* to) {
  return renameat2(folder_fd, from, folder_fd, to, RENAME_NOREPLACE) == 0;
}

ssize_t CopyInKernel(int from_fd, int to_fd, size_t count) {
  return copy_file_range(from_fd, nullptr, to_fd, nullptr, count, 0);
}

int OpenFolderHandle(int at_fd, const char* path, bool follow_link) {
  return openat(at_fd, path, O_PATH | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
}

int OpenResolvedFolder(const char* folder, std::string& resolved) {
  char* real = realpath(folder, nullptr);
  if (!real) return -1;
  // The mapping's own link is followed here, this once, by its whole path;
  // every later step below the root goes by openat and one name.
  int fd = open(real, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) resolved = real;
  free(real);
  return fd;
}

bool FolderScan::Next(FolderEntry& entry) {
  if (at_ >= filled_) {
    filled_ = getdents64(fd_, scan_buffer, sizeof scan_buffer);
    at_ = 0;
    if (filled_ <= 0) return false;
  }
  const auto* found = reinterpret_cast<const dirent64*>(scan_buffer + at_);
  at_ += found->d_reclen;
  entry.name = found->d_name;
  entry.type = TypeOf(found->d_type);
  return true;
}

}  // namespace dos

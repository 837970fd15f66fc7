#include "platform/files/in_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_calls.h"
#include "platform/files/pending_name.h"

namespace dos {

namespace {

unsigned pending_counter = 0;

bool HasEnded(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void MakePendingName(char (&name)[PendingNameSize]) {
  snprintf(name, sizeof name, "%s", PendingName(getpid(), pending_counter++).c_str());
}

void RemoveLeftovers(int folder_fd) {
  int scan_fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) return;
  DIR* folder = fdopendir(scan_fd);
  if (!folder) {
    close(scan_fd);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    auto pid = static_cast<pid_t>(PidOfPendingName(entry->d_name));
    struct stat st;
    if (pid > 0 && HasEnded(pid) && fstatat(scan_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
      unlinkat(scan_fd, entry->d_name, 0);
  }
  closedir(folder);
}

int PutInPlace(int folder_fd, const char* pending, const char* final_name, bool replaces) {
  if (replaces) return renameat(folder_fd, pending, folder_fd, final_name) == 0 ? 0 : errno;
  if (RenameNoReplace(folder_fd, pending, final_name)) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // Without the flag a hard link fails as well when the name is taken.
  if (linkat(folder_fd, pending, folder_fd, final_name, 0) == 0) {
    unlinkat(folder_fd, pending, 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // Neither (FAT through FUSE): the name is checked, then renamed over.
  struct stat st;
  if (fstatat(folder_fd, final_name, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return renameat(folder_fd, pending, folder_fd, final_name) == 0 ? 0 : errno;
}

int SyncFolder(int folder_fd) {
  int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace dos

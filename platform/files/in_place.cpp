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

namespace dos {

namespace {

unsigned pending_counter = 0;

// The pid in a name of the pending pattern, or 0 for any other name.
pid_t PidOfPendingName(const char* name) {
  if (strncmp(name, ".hero-", 6) != 0) return 0;
  const char* at = name + 6;
  long pid = 0;
  int digits = 0;
  for (; *at >= '0' && *at <= '9'; ++at, ++digits) pid = pid * 10 + (*at - '0');
  if (digits == 0 || digits > 9 || *at != '-') return 0;
  ++at;
  const char* counter = at;
  while (*at >= '0' && *at <= '9') ++at;
  if (at == counter || strcmp(at, ".new") != 0) return 0;
  return static_cast<pid_t>(pid);
}

bool HasEnded(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void MakePendingName(char (&name)[PendingNameSize]) {
  snprintf(name, sizeof name, ".hero-%d-%u.new", static_cast<int>(getpid()), pending_counter++);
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
    pid_t pid = PidOfPendingName(entry->d_name);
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

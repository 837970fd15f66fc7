#include "platform/files/in_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_calls.h"
#include "platform/files/pending_name.h"

namespace dos {

namespace {

unsigned pending_counter = 0;

// Signal 0 only asks whether the process exists. Just ESRCH counts as ended, since EPERM means it
// runs under another user.
bool HasEnded(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// The whole file, for reading or writing as the descriptor allows; 0 when
// taken, -1 when another process holds it (or the file system has no locks).
int LockWhole(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_SETLK, &lock);
}

// Removes the pending file when it is the user's own and no writer holds
// it: a pid that looks gone here may be alive in another pid namespace or
// on another machine sharing the folder, and its writer keeps the lock.
void RemoveIfUnheld(int scan_fd, const char* name) {
  // Looked at before it is opened: opening a device can act on it.
  struct stat seen;
  if (fstatat(scan_fd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) || seen.st_uid != geteuid())
    return;
  int fd = openat(scan_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st, now;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && LockWhole(fd, F_RDLCK) == 0 &&
      fstatat(scan_fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
    unlinkat(scan_fd, name, 0);
  close(fd);
}

}  // namespace

void MakePendingName(char (&name)[PendingNameSize]) {
  snprintf(name, sizeof name, "%s", PendingName(getpid(), pending_counter++).c_str());
}

void HoldPending(int fd) {
  LockWhole(fd, F_WRLCK);  // a file system without locks still takes the file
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
    // A pid above the system's largest was given by no program here.
    auto pid = static_cast<pid_t>(PidOfPendingName(entry->d_name));
    if (pid > 0 && pid <= LargestPid() && HasEnded(pid)) RemoveIfUnheld(scan_fd, entry->d_name);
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
  // The error is taken before close, which may change errno.
  int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace dos

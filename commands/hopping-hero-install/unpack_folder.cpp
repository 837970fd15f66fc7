#include "commands/hopping-hero-install/unpack_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "commands/launch/launch.h"
#include "platform/base/host_environment.h"
#include "platform/base/signals.h"
#include "platform/base/system_calls.h"

namespace unpack {

namespace {

constexpr char FolderPrefix[] = "hopping-hero-unpack.";
constexpr size_t FolderPrefixLength = sizeof FolderPrefix - 1;
constexpr size_t FolderSuffixLength = 6;  // mkdtemp's XXXXXX
// A maker locks its folder at once: one found empty and unlocked but this
// young may be between the two.
constexpr time_t FreshSeconds = 60;

std::string made_folder;
int made_folder_lock = -1;  // the folder open and locked while it lives
bool catching = false;
struct sigaction previous[SignalSlots];
volatile sig_atomic_t pending = 0;
volatile sig_atomic_t tool_pid = 0;

void Note(int signo) {
  if (!pending) pending = signo;
  if (tool_pid > 0) kill(tool_pid, signo);
}

// Every signal that would end the command: Ctrl-C and the ones whose
// default ends a process, the set the command passes on to INSTALL.
bool Ends(int signo) { return signo == SIGINT || EndsByDefault(signo); }

void Catch() {
  struct sigaction note = {};
  note.sa_handler = Note;
  sigemptyset(&note.sa_mask);
  for (int s = 1; s < SignalLimit(); ++s) {
    if (!Ends(s)) continue;
    sigaction(s, nullptr, &previous[s]);
    // A signal the command was started deaf to (a background job's Ctrl-C)
    // stays ignored.
    if (previous[s].sa_handler != SIG_IGN) sigaction(s, &note, nullptr);
  }
  catching = true;
}

void Release() {
  if (!catching) return;
  for (int s = 1; s < SignalLimit(); ++s) {
    if (Ends(s)) sigaction(s, &previous[s], nullptr);
  }
  catching = false;
}

bool RemoveBelow(int dir_fd) {
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return false;
  }
  bool all = true;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // An image's folders can come out read-only.
      if ((st.st_mode & S_IRWXU) != S_IRWXU && fchmodat(dirfd(dir), entry->d_name, S_IRWXU, 0) != 0) all = false;
      int sub = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 || !RemoveBelow(sub)) all = false;
      if (unlinkat(dirfd(dir), entry->d_name, AT_REMOVEDIR) != 0) all = false;
    } else if (unlinkat(dirfd(dir), entry->d_name, 0) != 0) {
      all = false;
    }
  }
  closedir(dir);
  return all;
}

bool IsEmpty(int dir_fd) {
  int copy = dup(dir_fd);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (!dir) {
    if (copy >= 0) close(copy);
    return false;
  }
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = false;
  }
  closedir(dir);
  return empty;
}

// A lock on a folder, shared: F_RDLCK is what a descriptor open for
// reading can hold.
bool LockFolder(int dir_fd) {
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(dir_fd, F_SETLK, &lock) == 0;
}

// Whether a process holds a lock on the folder; a lock of our own does
// not count (there is none on another run's folder).
bool FolderLocked(int dir_fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(dir_fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// Folders a run of this user left when it was killed: named as this
// program names them, the user's own, and locked by no living maker.
// Another user's, or one still in use, stays.
void RemoveLeftFolders(const std::string& parent) {
  DIR* dir = opendir(parent.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() != FolderPrefixLength + FolderSuffixLength ||
        name.compare(0, FolderPrefixLength, FolderPrefix) != 0)
      continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened;
    bool same = fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev;
    if (same && !FolderLocked(fd) && (!IsEmpty(fd) || time(nullptr) - st.st_ctime > FreshSeconds))
      RemoveTree(parent + "/" + name);
    close(fd);
  }
  closedir(dir);
}

}  // namespace

bool MakeUnpackFolder(std::string& folder) {
  // A relative TMPDIR means where the user stands, which the unpacker,
  // running in the folder made here, no longer does.
  std::string parent = HostEnv().temp_folder;
  if (parent[0] != '/') {
    std::string start = launch::CurrentFolder();
    if (start.empty()) {
      errno = ENOENT;
      return false;
    }
    parent = start + "/" + parent;
  }
  RemoveLeftFolders(parent);
  std::string pattern = parent + "/" + FolderPrefix + "XXXXXX";
  // Caught before the folder exists, so no signal can leave it behind.
  Catch();
  if (!mkdtemp(pattern.data())) {
    Release();
    return false;
  }
  // Locked while this run lives: the next run of the user removes it
  // should this one be killed. A process's locks on a file go with any of
  // its descriptors of it: this one is the only one until the removal.
  made_folder_lock = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (made_folder_lock >= 0) LockFolder(made_folder_lock);
  made_folder = pattern;
  folder = pattern;
  return true;
}

bool RemoveTree(const std::string& path) {
  chmod(path.c_str(), S_IRWXU);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool all = fd >= 0 && RemoveBelow(fd);
  return rmdir(path.c_str()) == 0 && all;
}

void RemoveUnpackFolder() {
  if (!made_folder.empty()) RemoveTree(made_folder);
  made_folder.clear();
  if (made_folder_lock >= 0) close(made_folder_lock);
  made_folder_lock = -1;
  Release();
}

int PendingSignal() { return pending; }

void SetToolChild(pid_t pid) { tool_pid = pid; }

void EndOnPendingSignal() {
  int signo = pending;
  if (!signo) return;
  RemoveUnpackFolder();
  signal(signo, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
  _exit(128 + signo);
}

}  // namespace unpack

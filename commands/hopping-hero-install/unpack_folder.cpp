#include "commands/hopping-hero-install/unpack_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/base/host_environment.h"

namespace unpack {

namespace {

constexpr int EndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int SignalCount = sizeof EndingSignals / sizeof EndingSignals[0];

std::string made_folder;
bool catching = false;
struct sigaction previous[SignalCount];
volatile sig_atomic_t pending = 0;
volatile sig_atomic_t tool_pid = 0;

void Note(int signo) {
  if (!pending) pending = signo;
  if (tool_pid > 0) kill(tool_pid, signo);
}

void Catch() {
  struct sigaction note = {};
  note.sa_handler = Note;
  sigemptyset(&note.sa_mask);
  for (int i = 0; i < SignalCount; ++i) {
    sigaction(EndingSignals[i], nullptr, &previous[i]);
    // A signal the command was started deaf to (a background job's Ctrl-C)
    // stays ignored.
    if (previous[i].sa_handler != SIG_IGN) sigaction(EndingSignals[i], &note, nullptr);
  }
  catching = true;
}

void Release() {
  if (!catching) return;
  for (int i = 0; i < SignalCount; ++i) sigaction(EndingSignals[i], &previous[i], nullptr);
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

}  // namespace

bool MakeUnpackFolder(std::string& folder) {
  std::string pattern = HostEnv().temp_folder + "/hopping-hero-unpack.XXXXXX";
  // Caught before the folder exists, so no signal can leave it behind.
  Catch();
  if (!mkdtemp(pattern.data())) {
    Release();
    return false;
  }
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

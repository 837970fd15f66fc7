#include "commands/launch/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/launch/process_calls.h"
#include "commands/launch/shown_text.h"
#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/base/system_calls.h"
#include "platform/base/write_all.h"

namespace launch {

namespace {

volatile sig_atomic_t child_pid = 0;

void PassOn(int signo) {
  if (child_pid > 0) kill(child_pid, signo);
}

// Every signal whose default would end this command while the child still
// holds the terminal; the system's own and the real-time ones are added at
// run time. SIGINT and SIGQUIT are the terminal's (the child has them from
// it), and a fault signal (SIGSEGV and the like) is this command's own end.
constexpr int PassedSignals[] = {SIGTERM, SIGHUP,    SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP, SIGIO};

bool IsPassed(int signo) {
  for (int s : PassedSignals)
    if (s == signo) return true;
  for (int s : SystemEndingSignals())
    if (s == signo) return true;
  return IsRealTimeSignal(signo);
}

}  // namespace

int PrintText(std::string_view text) {
  // A reader that stopped early is not worth dying of SIGPIPE for.
  signal(SIGPIPE, SIG_IGN);
  if (WriteAll(STDOUT_FILENO, text) || errno == EPIPE) return 0;
  return 1;
}

int PrintVersion(std::string_view name) {
  std::string line(name);
  line += " " HERO_VERSION "\n";
  return PrintText(line);
}

void Complain(std::string_view name, std::string_view text) {
  // Names in messages come from folders, archives and unpackers: a
  // terminal must never act on a control character of theirs.
  std::string line(name);
  line += ": ";
  while (true) {
    size_t end = text.find('\n');
    line += ShownText(text.substr(0, end));
    line += '\n';
    if (end == std::string_view::npos || end + 1 == text.size()) break;
    text.remove_prefix(end + 1);
  }
  WriteAll(STDERR_FILENO, line);
}

void ShowInWindow() { setenv("HERO_CONSOLE", "window", 1); }

bool FolderOfThisProgram(std::string* folder) {
  std::string exe;
  if (!PathOfThisProgram(&exe)) return false;
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return false;
  *folder = exe.substr(0, slash);
  return true;
}

std::string CurrentFolder() {
  char* cwd = getcwd(nullptr, 0);
  std::string folder = cwd ? cwd : "";
  free(cwd);
  return folder;
}

std::string DemoFolder() {
  if (!HostEnv().demo_folder.empty()) return HostEnv().demo_folder;
  std::string here;
  FolderOfThisProgram(&here);  // without it the kit is looked for from the root, and not found there
  return here + "/" HERO_DEMO_FROM_COMMANDS;
}

int RunChild(std::string_view name, const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  struct sigaction ignore = {}, pass = {}, old_int, old_quit;
  static struct sigaction old_passed[SignalSlots];
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  pass.sa_handler = PassOn;
  sigemptyset(&pass.sa_mask);
  pass.sa_flags = SA_RESTART;
  // A signal between fork and noting the child waits, then goes on to it.
  sigset_t held, old_mask;
  sigemptyset(&held);
  for (int s = 1; s < SignalLimit(); ++s)
    if (IsPassed(s)) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &old_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  for (int s = 1; s < SignalLimit(); ++s)
    if (IsPassed(s)) sigaction(s, &pass, &old_passed[s]);

  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // The child starts with the signals as this command found them.
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    for (int s = 1; s < SignalLimit(); ++s)
      if (IsPassed(s)) sigaction(s, &old_passed[s], nullptr);
    // Should this command be killed outright (SIGKILL), the child hears of
    // it as a hang-up and gives the terminal back, rather than run on
    // under the shell.
    HangUpWhenParentEnds();
    if (getppid() != parent) raise(SIGHUP);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    execv(program.c_str(), argv.data());
    Complain(name, "cannot start " + program + ": " + strerror(errno));
    _exit(127);
  }
  int status = 0;
  int result = 127;
  if (pid < 0) {
    Complain(name, std::string("cannot start ") + program + ": " + strerror(errno));
  } else {
    child_pid = pid;
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) break;
    }
    if (WIFEXITED(status)) result = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    child_pid = 0;
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  for (int s = 1; s < SignalLimit(); ++s)
    if (IsPassed(s)) sigaction(s, &old_passed[s], nullptr);
  return result;
}

bool EnterGameFolder(const char* folder, std::string* note, std::string* err) {
  note->clear();
  if (folder) {
    if (chdir(folder) == 0) return true;
    *err = std::string("cannot enter ") + folder + ": " + strerror(errno);
    return false;
  }
  if (FindEntry("SHAPES.BIN")) return true;
  if (ChangeDirectory("C:\\HERO")) {
    char* cwd = getcwd(nullptr, 0);
    *note = std::string("no SHAPES.BIN here; used the game in C:\\HERO (") + (cwd ? cwd : "?") + ")";
    free(cwd);
    return true;
  }
  *err =
      "no SHAPES.BIN here and no game in C:\\HERO; give the game folder, or install the game "
      "first (hopping-hero-install)";
  return false;
}

bool ReadCwdFile(const std::string& path, std::string* folder, std::string* err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = "cannot open " + path + ": " + strerror(errno);
    return false;
  }
  std::string text;
  char block[4096];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
  int error = n < 0 ? errno : 0;
  close(fd);
  if (error != 0) {
    *err = "cannot read " + path + ": " + strerror(error);
    return false;
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty()) {
    *err = path + " holds no folder";
    return false;
  }
  *folder = text;
  return true;
}

}  // namespace launch

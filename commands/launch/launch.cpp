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

#include "commands/launch/places_file.h"
#include "commands/launch/process_calls.h"
#include "commands/launch/shown_text.h"
#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/base/signals.h"
#include "platform/base/system_calls.h"
#include "platform/base/write_all.h"
#include "platform/files/dos_drives.h"

namespace launch {

namespace {

volatile sig_atomic_t child_pid = 0;

void PassOn(int signo) {
  if (child_pid > 0) kill(child_pid, signo);
}

// Every signal whose default would end this command while the child still
// holds the terminal. SIGQUIT is the terminal's, as SIGINT is (the child
// has them from it), and a fault signal (SIGSEGV and the like) is this
// command's own end.
bool IsPassed(int signo) { return signo != SIGQUIT && EndsByDefault(signo); }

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

bool FromMenu() { return !HostEnv().menu_entry.empty(); }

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
  // The newest installation the install command remembers, on its drive as
  // mapped now, else in the folder it went to then; then INSTALL's default.
  for (const RememberedGame& game : RememberedPlacesOfRun().games) {
    if (ChangeDirectory(game.dos_path) && FindEntry("SHAPES.BIN")) {
      *note = "no SHAPES.BIN here; used the game installed in " + game.dos_path + " (" + CurrentFolder() + ")";
      return true;
    }
    TakeIoStatus();
    if (chdir(game.folder.c_str()) != 0) continue;
    dos::StartDrives();  // the drives see where the game lies from here
    if (FindEntry("SHAPES.BIN")) {
      *note = "no SHAPES.BIN here; used the game installed in " + game.folder;
      return true;
    }
  }
  if (ChangeDirectory("C:\\HERO")) {
    *note = "no SHAPES.BIN here; used the game in C:\\HERO (" + CurrentFolder() + ")";
    return true;
  }
  *err = FromMenu() ? "no SHAPES.BIN here and no game in C:\\HERO; install the game first: open Hopping Hero "
                      "Installer from the menu for the demo, or run hopping-hero-install in a terminal on the "
                      "game's archive"
                    : "no SHAPES.BIN here and no game in C:\\HERO; give the game folder, or install the game "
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

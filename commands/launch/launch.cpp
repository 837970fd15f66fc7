/*
 * Gives the commands their Linux side: running a child program, entering and listing folders, and
 * reading and writing small files. RunChild holds most of the logic; it shares child_pid with the
 * handler PassOn, which hands signals on while the child runs. The working directory and the
 * environment belong to the whole process, so a change made here shows in later calls and in
 * programs started afterwards.
 */
#include "commands/launch/launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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
#include "platform/base/host_environment.h"
#include "platform/base/signals.h"
#include "platform/base/system_calls.h"
#include "platform/base/write_all.h"
#include "platform/files/dos_drives.h"

namespace launch {

namespace {

volatile sig_atomic_t child_pid = 0;

// The test matters: kill with pid 0 would signal this command's whole process group.
void PassOn(int signo) {
  if (child_pid > 0) kill(child_pid, signo);
}

// Every signal whose default would end this command while the child still
// holds the terminal. SIGQUIT is the terminal's, as SIGINT is (the child
// has them from it), and a fault signal (SIGSEGV and the like) is this
// command's own end.
bool IsPassed(int signo) { return signo != SIGQUIT && EndsByDefault(signo); }

}  // namespace

char** Utf8Arguments(int, char** argv) { return argv; }

int PrintText(std::string_view text) {
  // A reader that stopped early is not worth dying of SIGPIPE for.
  signal(SIGPIPE, SIG_IGN);
  if (WriteAll(STDOUT_FILENO, text) || errno == EPIPE) return 0;
  return 1;
}

// Fills an unset or empty HOME, and only with an absolute path. The commands have already loaded
// the environment by then, so it is loaded again after the change.
void TakeHomeFromPasswordDatabase() {
  const char* home = getenv("HOME");
  if (home && *home) return;
  const passwd* user = getpwuid(getuid());
  if (!user || !user->pw_dir || user->pw_dir[0] != '/') return;
  setenv("HOME", user->pw_dir, 1);
  LoadHostEnvironment();
}

void ShowInWindow() { setenv("HERO_CONSOLE", "window", 1); }

// Gives the folder without a trailing slash: /usr/bin/x yields /usr/bin, and /x yields an empty
// string, from which JoinPath still builds a path at the root.
bool FolderOfThisProgram(std::string* folder) {
  std::string exe;
  if (!PathOfThisProgram(&exe)) return false;
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return false;
  *folder = exe.substr(0, slash);
  return true;
}

// getcwd allocates the buffer itself here, hence the free; a failure gives an empty string.
std::string CurrentFolder() {
  char* cwd = getcwd(nullptr, 0);
  std::string folder = cwd ? cwd : "";
  free(cwd);
  return folder;
}

// Returns the child's exit status, 128 plus the signal number when a signal ended it (SIGTERM, 15,
// gives 143), or 127 when it could not be started. The argv built here borrows the strings of
// program and args.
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
    // The parent may have ended before the request above took effect; a changed parent pid reveals
    // that.
    if (getppid() != parent) raise(SIGHUP);
    // Comes after the handlers are restored, so a signal held since the fork never runs PassOn in
    // the child. The mask survives exec, so without this the program would start with these
    // signals blocked.
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    execv(program.c_str(), argv.data());
    Complain(name, "cannot start " + program + ": " + strerror(errno));
    // Unlike exit, this neither runs the parent's exit handlers nor flushes its copied stdio
    // buffers.
    _exit(127);
  }
  int status = 0;
  int result = 127;
  if (pid < 0) {
    Complain(name, std::string("cannot start ") + program + ": " + strerror(errno));
  } else {
    // Set before the mask is lifted, or PassOn would find 0 and drop a signal that had waited.
    child_pid = pid;
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) break;
    }
    if (WIFEXITED(status)) result = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    // Once waited for, the pid may be given to another process.
    child_pid = 0;
  }
  // Needed when fork failed, as the signals are then still held; after a run it changes nothing.
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  for (int s = 1; s < SignalLimit(); ++s)
    if (IsPassed(s)) sigaction(s, &old_passed[s], nullptr);
  return result;
}

bool EnterFolder(const std::string& folder, std::string* err) {
  if (chdir(folder.c_str()) == 0) return true;
  *err = "cannot enter " + folder + ": " + strerror(errno);
  return false;
}

void SetEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string JoinPath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names come unsorted, with "." and ".." among them; a folder that cannot be opened looks like
// an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

std::string ShellWord(std::string_view text) { return ShellQuoted(text); }

std::string EnterFolderCommand(const std::string& folder) { return "cd " + ShellQuoted(folder); }

std::string RunHereCommand(const std::string& program) { return "./" + program; }

const char* SystemName() { return "Linux"; }

std::string SystemRoot() { return "/"; }

bool HasDisplay() { return HostEnv().display_named; }

std::string KitProgram(const std::string& name) { return DemoFolder() + "/" + name; }

// mkstemp creates the file and writes the chosen name over the X's in path. The empty file stays
// for the caller to fill and remove; an empty string means failure.
std::string MakePrivateFile(const std::string& stem) {
  std::string path = HostEnv().temp_folder + "/" + stem + ".XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return "";
  close(fd);
  return path;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

bool WriteTextFile(const std::string& path, std::string_view text, std::string* err) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  bool written = fd >= 0 && WriteAll(fd, text);
  // Saved before close can overwrite errno. A failing close counts as a failed write, but does not
  // replace an earlier error.
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) *err = strerror(error);
  return written;
}

// Trailing newlines are dropped, so "/games/hero\n" gives /games/hero; *folder is set only on
// success.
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

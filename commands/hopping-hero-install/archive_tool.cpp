#include "commands/hopping-hero-install/archive_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/launch/process_calls.h"
#include "platform/base/host_environment.h"

extern char** environ;

namespace unpack {

namespace {

constexpr size_t OutputKeptBytes = 1 << 20;
constexpr int CapCheckMs = 20;
constexpr int FolderDepthAtMost = 64;

uint64_t BytesBelow(int dir_fd, int depth) {
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return 0;
  }
  uint64_t total = 0;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) total += static_cast<uint64_t>(st.st_size);
    if (S_ISDIR(st.st_mode) && depth < FolderDepthAtMost) {
      int sub = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) total += BytesBelow(sub, depth + 1);
    }
  }
  closedir(dir);
  return total;
}

// The environment the tools run in: ours, their messages in plain English
// for the user to read after ours, mtools taking any geometry.
std::vector<std::string> ToolEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text = *entry;
    if (text.rfind("LC_ALL=", 0) == 0 || text.rfind("LANGUAGE=", 0) == 0) continue;
    env.emplace_back(text);
  }
  env.emplace_back("LC_ALL=C.UTF-8");
  env.emplace_back("MTOOLS_SKIP_CHECK=1");
  return env;
}

long MsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

}  // namespace

uint64_t FolderBytes(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? 0 : BytesBelow(fd, 0);
}

std::string FindTool(const std::string& program) {
  std::string_view rest = HostEnv().search_path;
  while (true) {
    size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate = folder + "/" + program;
      struct stat st;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

ToolRun RunTool(const ToolCall& call) {
  ToolRun run;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(call.program.c_str()));
  for (const std::string& arg : call.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = ToolEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int out[2];
  if (launch::MakePipe(out) != 0) return run;
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Should this command be killed outright (SIGKILL), the unpacker goes
    // with it rather than write on into a folder nobody removes.
    launch::KilledWhenParentEnds();
    if (getppid() != parent) _exit(127);
    if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0) _exit(127);
    dup2(null_fd, STDIN_FILENO);
    dup2(call.keep_output ? out[1] : null_fd, STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    // No single file past the cap, between two looks at the folder: the
    // write that would pass it stops one byte after.
    if (call.cap_bytes > 0) {
      rlimit limit = {call.cap_bytes + 1, call.cap_bytes + 1};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    signal(SIGXFSZ, SIG_DFL);
    execve(call.program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  if (null_fd >= 0) close(null_fd);
  if (pid < 0) {
    close(out[0]);
    return run;
  }
  SetToolChild(pid);
  int pid_fd = launch::OpenProcessHandle(pid);
  timespec last_check;
  clock_gettime(CLOCK_MONOTONIC, &last_check);
  bool output_open = true;
  bool stopped = false;
  bool reaped = false;
  int status = 0;
  while (!reaped) {
    if (PendingSignal() && !stopped) {
      kill(pid, SIGKILL);
      stopped = true;
      run.end = ToolEnd::Interrupted;
    }
    if (call.cap_bytes > 0 && !stopped && MsSince(last_check) >= CapCheckMs) {
      clock_gettime(CLOCK_MONOTONIC, &last_check);
      if (FolderBytes(call.cwd) > call.cap_bytes) {
        kill(pid, SIGKILL);
        stopped = true;
        run.end = ToolEnd::OverCap;
      }
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {pid_fd, POLLIN, 0}};
    poll(output_open ? fds : fds + 1, output_open ? 2 : 1, CapCheckMs);
    if (output_open && (fds[0].revents & (POLLIN | POLLHUP))) {
      char block[4096];
      ssize_t got = read(out[0], block, sizeof block);
      if (got > 0 && run.output.size() < OutputKeptBytes) run.output.append(block, static_cast<size_t>(got));
      if (got == 0) output_open = false;
    }
    // Without a pidfd (an old kernel), the child is looked at on each round.
    reaped = waitpid(pid, &status, WNOHANG) == pid;
  }
  // What is left in the pipe after the end.
  char block[4096];
  for (ssize_t got; output_open && (got = read(out[0], block, sizeof block)) > 0;) {
    if (run.output.size() < OutputKeptBytes) run.output.append(block, static_cast<size_t>(got));
  }
  SetToolChild(0);
  close(out[0]);
  if (pid_fd >= 0) close(pid_fd);
  if (run.end == ToolEnd::OverCap || run.end == ToolEnd::Interrupted) return run;
  // A file stopped at the limit is one byte past the cap, however the tool
  // took its failed write (a signal, an error of its own) and whether or
  // not a look caught it before the end.
  if (call.cap_bytes > 0 && FolderBytes(call.cwd) > call.cap_bytes) {
    run.end = ToolEnd::OverCap;
    return run;
  }
  if (WIFSIGNALED(status)) {
    run.status = WTERMSIG(status);
    run.end = run.status == SIGXFSZ ? ToolEnd::OverCap : ToolEnd::Signalled;
  } else {
    run.status = WEXITSTATUS(status);
    run.end = ToolEnd::Exited;
  }
  return run;
}

}  // namespace unpack

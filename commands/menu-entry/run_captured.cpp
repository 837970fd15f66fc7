/*
 * Forks the command with its standard error on a pipe, copies what arrives to our own standard
 * error and to said, then reaps the child and turns its wait status into an exit code. The signal
 * handlers find the child through child_pid and stay installed after the return.
 */
#include "commands/menu-entry/run_captured.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "commands/launch/process_calls.h"
#include "platform/base/write_all.h"

namespace {

constexpr size_t Kept = 16 * 1024;

volatile sig_atomic_t child_pid = 0;

void PassOn(int signo) {
  if (child_pid > 0) kill(child_pid, signo);
}

}  // namespace

int RunCaptured(const std::string& program, const std::vector<std::string>& argv, std::string& said) {
  said.clear();
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int pipe_fds[2];
  if (launch::MakePipe(pipe_fds) != 0) return 127;

  struct sigaction pass = {};
  pass.sa_handler = PassOn;
  sigemptyset(&pass.sa_mask);
  pass.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &pass, nullptr);
  sigaction(SIGHUP, &pass, nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // Until execv the child would run PassOn with its own copy of child_pid, still 0, and the
    // signal would be lost.
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    dup2(pipe_fds[1], STDERR_FILENO);
    execv(program.c_str(), args.data());
    std::string why = argv[0] + ": cannot start " + program + ": " + strerror(errno) + "\n";
    WriteAll(STDERR_FILENO, why);
    _exit(127);
  }
  // read reports the end only once no write end is open; with ours kept, the loop would never
  // finish.
  close(pipe_fds[1]);
  if (pid < 0) {
    close(pipe_fds[0]);
    return 127;
  }
  child_pid = pid;
  char block[4096];
  for (;;) {
    ssize_t n = read(pipe_fds[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    WriteAll(STDERR_FILENO, std::string_view(block, static_cast<size_t>(n)));
    said.append(block, static_cast<size_t>(n));
    // Trimmed only past 32 KiB, so a long output is not shifted at each block.
    if (said.size() > 2 * Kept) said.erase(0, said.size() - Kept);
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  child_pid = 0;
  if (said.size() > Kept) said.erase(0, said.size() - Kept);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

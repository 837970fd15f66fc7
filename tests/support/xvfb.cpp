#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

std::string StartXvfb(launch::Process& server, int attempt) {
  int number = 100 + (getpid() * 13 + attempt * 997) % 30000;
  int fds[2];
  if (pipe(fds) != 0) return "";
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server = launch::Spawn({.program = "/usr/bin/Xvfb",
                          .arguments = {":" + std::to_string(number), "-displayfd", std::to_string(fds[1]), "-screen",
                                        "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                          .out = launch::Null(),
                          .err = launch::Null()});
  close(fds[1]);
  char told[32] = {};
  ssize_t n = server.started() ? read(fds[0], told, sizeof told - 1) : 0;
  close(fds[0]);
  return n > 0 ? ":" + std::to_string(std::atoi(told)) : "";
}

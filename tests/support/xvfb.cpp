#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

std::string StartXvfb(spawn::Process& server) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server = spawn::Spawn({.program = "/usr/bin/Xvfb",
                         .arguments = {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                                       "tcp", "-noreset", "-r"},
                         .out = spawn::Null(),
                         .err = spawn::Null()});
  close(fds[1]);
  // Xvfb writes the number and its line end apart, and ends when the line
  // end finds the pipe closed: read up to the line end.
  std::string told;
  char c;
  while (server.started() && told.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') told += c;
  close(fds[0]);
  return told.empty() ? "" : ":" + std::to_string(std::atoi(told.c_str()));
}

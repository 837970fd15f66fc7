/*
 * Reads the start of a file through a single descriptor: the kind is checked on the opened file,
 * not on its path, so check and read concern the same file.
 */
#include "commands/hh/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

bool ReadHostFile(const std::string& path, size_t count, std::vector<uint8_t>& bytes, std::string& why) {
  // Not blocking: a FIFO's open would wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st = {};
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    close(fd);
    return false;
  }
  bytes.resize(count);
  size_t got = 0;
  while (got < count) {
    ssize_t n = read(fd, bytes.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  // A file shorter than count is no failure. why is written only on errors and decides the result,
  // so callers pass it in empty.
  return why.empty();
}

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

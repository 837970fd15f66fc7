#include "platform/base/write_all.h"

#include <unistd.h>

#include <cerrno>

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t moved = write(fd, bytes.data(), bytes.size());
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(moved));
  }
  return true;
}

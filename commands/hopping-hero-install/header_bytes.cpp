/*
 * Builds little-endian numbers from bytes already read, and reads exact runs at a given offset
 * without moving the descriptor's position.
 */
#include "commands/hopping-hero-install/header_bytes.h"

#include <unistd.h>

namespace unpack {

uint32_t Le(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  // Goes from the last byte down: 60 EA gives EA first, then EA60.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

bool ReadExactly(int fd, uint64_t at, size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  size_t got = 0;
  while (got < count) {
    ssize_t n = pread(fd, bytes.data() + got, count - got, static_cast<off_t>(at + got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace unpack

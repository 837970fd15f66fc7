// The ends of an archive read through a descriptor, for RecognizeArchive.
#include <unistd.h>

#include <cerrno>

#include "commands/hopping-hero-install/archive_kind.h"

namespace unpack {

namespace {

// Reaching the end of the file early is no failure: the loop stops and the string shrinks to the
// bytes that came. Only a read error other than EINTR gives false, with errno still set by pread.
bool ReadAt(int fd, uint64_t at, size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  size_t got = 0;
  while (got < count) {
    ssize_t n = pread(fd, bytes.data() + got, count - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

bool ReadArchiveEnds(int fd, uint64_t size_bytes, std::string& head, std::string& tail) {
  size_t head_bytes = size_bytes < ArchiveHeadBytes ? static_cast<size_t>(size_bytes) : ArchiveHeadBytes;
  size_t tail_bytes = size_bytes < ArchiveTailBytes ? static_cast<size_t>(size_bytes) : ArchiveTailBytes;
  // The clamp above keeps this subtraction from wrapping: for a 100-byte file both lengths are
  // 100, the tail is read from 0, and both strings hold the whole file.
  return ReadAt(fd, 0, head_bytes, head) && ReadAt(fd, size_bytes - tail_bytes, tail_bytes, tail);
}

}  // namespace unpack

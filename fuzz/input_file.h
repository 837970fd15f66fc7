// The fuzzer's input as an open file, for the readers that take a
// descriptor: one memory file for the whole run, refilled each time.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline int InputFile(const uint8_t* data, size_t size) {
  static int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0) {
    std::perror("fuzz input file");
    std::abort();
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) {
      std::perror("fuzz input file");
      std::abort();
    }
    done += static_cast<size_t>(n);
  }
  return fd;
}

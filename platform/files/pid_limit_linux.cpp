#include "platform/files/pid_limit.h"

#include <cstdio>

namespace dos {

namespace {

// The kernel's ceiling for pid_max on 64-bit systems.
constexpr long KernelCeiling = 4194304;

}  // namespace

long LargestPid() {
  static long largest = 0;
  if (largest > 0) return largest;
  largest = KernelCeiling;
  if (FILE* f = std::fopen("/proc/sys/kernel/pid_max", "re")) {
    long max = 0;
    // pid_max is one more than the largest pid given.
    if (std::fscanf(f, "%ld", &max) == 1 && max > 1 && max <= KernelCeiling) largest = max - 1;
    std::fclose(f);
  }
  return largest;
}

}  // namespace dos

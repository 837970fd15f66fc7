// One ZIP entry's packed bytes to its own: stored or deflated, its CRC-32
// and size checked as they come, every byte counted against what is left
// of the cap, so a directory that lies about sizes cannot unpack more.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace unpack {

constexpr uint16_t ZipStored = 0, ZipDeflated = 8;

enum class InflateEnd { Whole, UnknownMethod, Damaged, WrongCrc, WrongSize, OverCap, ReadFailed, WriteFailed };

struct PackedEntry {
  uint16_t method = ZipStored;
  uint64_t packed_bytes = 0;
  uint64_t size_bytes = 0;  // as the directory says
  uint32_t crc32 = 0;
};

// Reads up to most bytes; got 0 is the end of the source. False on a failure.
using ReadBytes = std::function<bool(char* buffer, size_t most, size_t& got)>;
using WriteBytes = std::function<bool(const char* bytes, size_t count)>;

// Reads exactly the entry's packed bytes and writes what they unpack to;
// budget_bytes is lowered by every byte written and never passed.
InflateEnd InflateEntry(const PackedEntry& entry, const ReadBytes& read, const WriteBytes& write,
                        uint64_t& budget_bytes);

// What a user calls a method InflateEntry lacks: "PKZIP's \"shrink\"
// method", ..., "compression method 99".
std::string MethodName(uint16_t method);

}  // namespace unpack

// Archives in the formats no Debian tool writes: ZIP entries in PKZIP's
// "shrink" (and any method number, for refusals), ZIPs whose directory
// lies, and LZH archives of level-0 headers with stored entries.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace writers {

uint32_t Crc32(std::string_view bytes);

// PKZIP 1.x's shrink: LZW of 9 to 13 bit codes, with partial clearing
// when the table is full. Empty when the table could not be cleared.
std::string Shrink(std::string_view bytes);

struct ZipFile {
  std::string name;
  std::string bytes;
  uint16_t method = 0;  // 0 stored, 1 shrunk, 8 deflated; any other is stored under that number
  bool link = false;    // a Unix symbolic link to bytes
  std::optional<uint32_t> listed_bytes = std::nullopt;  // the unpacked size the headers say, if not the true one
};

// at: where the archive will begin in its file (a comment of another ZIP).
std::string Zip(const std::vector<ZipFile>& files, uint32_t at = 0);

struct LzhFile {
  std::string name;  // '\' between folders, as MS-DOS LHA wrote it
  std::string bytes;
};

std::string Lzh(const std::vector<LzhFile>& files);

}  // namespace writers

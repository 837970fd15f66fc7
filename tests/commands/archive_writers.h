// Archives in the formats no Debian tool writes: ZIP entries in PKZIP's
// "shrink" (and any method number, for refusals), and LZH archives of
// level-0 headers with stored entries.
#pragma once
#include <cstdint>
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
  uint16_t method = 0;  // 0 stored, 1 shrunk; any other is stored under that number
  bool link = false;    // a Unix symbolic link to bytes
};

std::string Zip(const std::vector<ZipFile>& files);

struct LzhFile {
  std::string name;  // '\' between folders, as MS-DOS LHA wrote it
  std::string bytes;
};

std::string Lzh(const std::vector<LzhFile>& files);

}  // namespace writers

/*
 * Walks an ARJ archive from its first byte, one header after another, and gathers names and sizes
 * without unpacking any data. Each round checks the mark, the basic header's CRC and its bounds,
 * then passes over the extended headers and the packed data, so that the offset lands on the next
 * mark. The walk succeeds only at a header size of 0 that comes after the main header; entries
 * gathered before a failure stay in the list.
 */
#include "commands/hopping-hero-install/arj_headers.h"

#include <string>
#include <string_view>

#include "commands/hopping-hero-install/header_bytes.h"

namespace unpack {

namespace {

constexpr size_t BasicHeaderAtMost = 2600;
constexpr size_t FirstHeaderAtLeast = 30;
constexpr size_t EntriesAtMost = 65536;
constexpr uint8_t DirectoryType = 3;

uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

}  // namespace

bool ReadArjHeaders(int fd, uint64_t size_bytes, std::vector<ArchiveEntry>& entries) {
  entries.clear();
  // Each step forward is checked against size_bytes first, so at never passes it and size_bytes -
  // at cannot wrap below 0.
  uint64_t at = 0;
  bool main_header = true;
  std::string mark, header;
  while (true) {
    // The mark 60 EA and the basic header's size: 0 ends the archive.
    if (size_bytes - at < 4 || !ReadExactly(fd, at, 4, mark) || Le(mark, 0, 2) != 0xEA60) return false;
    size_t header_bytes = Le(mark, 2, 2);
    if (header_bytes == 0) return !main_header;
    if (header_bytes > BasicHeaderAtMost || size_bytes - at - 4 < header_bytes + 4 ||
        !ReadExactly(fd, at + 4, header_bytes + 4, header) || entries.size() >= EntriesAtMost)
      return false;
    std::string_view basic(header.data(), header_bytes);
    if (Crc32(basic) != Le(header, header_bytes, 4)) return false;
    size_t first_bytes = static_cast<uint8_t>(basic[0]);
    // At least 30 bytes here keep the fixed fields read below, up to byte 19, inside the header.
    if (first_bytes < FirstHeaderAtLeast || first_bytes >= header_bytes) return false;
    size_t name_end = basic.find('\0', first_bytes);
    if (name_end == std::string_view::npos) return false;
    // The extended headers, each with its size and a CRC of its own.
    at += 4 + header_bytes + 4;
    while (true) {
      if (size_bytes - at < 2 || !ReadExactly(fd, at, 2, mark)) return false;
      size_t extension_bytes = Le(mark, 0, 2);
      at += 2;
      if (extension_bytes == 0) break;
      if (size_bytes - at < extension_bytes + 4) return false;
      at += extension_bytes + 4;
    }
    // The main header describes the archive itself: it gives no entry, and no packed data is
    // skipped after it.
    if (main_header) {
      main_header = false;
      continue;
    }
    uint64_t packed_bytes = Le(basic, 12, 4);
    if (size_bytes - at < packed_bytes) return false;
    at += packed_bytes;
    ArchiveEntry entry;
    entry.name.assign(basic.substr(first_bytes, name_end - first_bytes));
    entry.size_bytes = static_cast<uint8_t>(basic[6]) == DirectoryType ? 0 : Le(basic, 16, 4);
    entries.push_back(std::move(entry));
  }
}

}  // namespace unpack

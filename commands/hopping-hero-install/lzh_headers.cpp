/*
 * Lists an LZH archive by hopping from header to header and skipping the packed data between them.
 * Each round reads 24 bytes common to the known levels, then the rest as the level lays it out,
 * and adds one entry. On failure entries may hold those read so far, so the result must be looked
 * at first.
 */
#include "commands/hopping-hero-install/lzh_headers.h"

#include <string>
#include <string_view>

#include "commands/hopping-hero-install/header_bytes.h"

namespace unpack {

namespace {

// Unix mode bits in octal: a mode of 0120777 masks to 0120000, a symbolic link.
constexpr uint32_t FileTypeMask = 0170000, LinkType = 0120000;
constexpr size_t EntriesAtMost = 65536;

// The extended headers of levels 1 and 2 from at: each its type, its data
// and the size of the next. Fills in the name's parts and the Unix mode.
bool ReadExtensions(std::string_view header, size_t at, size_t next_bytes, std::string& folder, std::string& name,
                    uint32_t& mode) {
  while (next_bytes != 0) {
    // A size counts the type byte, the data and the two bytes of the next size, hence at least 3.
    // A size of 5 means 2 bytes of data, with the next size 3 bytes after at.
    if (next_bytes < 3 || at + next_bytes > header.size()) return false;
    uint8_t type = static_cast<uint8_t>(header[at]);
    std::string_view data = header.substr(at + 1, next_bytes - 3);
    if (type == 0x01) name.assign(data);
    if (type == 0x02) {
      folder.assign(data);
      for (char& c : folder) {
        // Folder parts are parted by 0xFF bytes; the closing slash added below lets the caller
        // simply put the name behind.
        if (static_cast<uint8_t>(c) == 0xFF) c = '/';
      }
      if (!folder.empty() && folder.back() != '/') folder += '/';
    }
    if (type == 0x50 && data.size() >= 2) mode = Le(data, 0, 2);
    at += next_bytes - 2;
    next_bytes = Le(header, at, 2);
    at += 2;
  }
  return true;
}

}  // namespace

bool ReadLzhHeaders(int fd, uint64_t size_bytes, std::vector<ArchiveEntry>& entries) {
  entries.clear();
  uint64_t at = 0;
  std::string base, header;
  while (at < size_bytes) {
    if (!ReadExactly(fd, at, 1, base) || base[0] == 0) return true;  // the end mark
    if (size_bytes - at < 24 || !ReadExactly(fd, at, 24, base) || entries.size() >= EntriesAtMost) return false;
    int level = static_cast<uint8_t>(base[20]);
    std::string folder, name;
    uint32_t mode = 0;
    uint64_t next = 0;
    uint64_t packed_bytes = Le(base, 7, 4);
    if (level == 0 || level == 1) {
      // The first byte leaves out two bytes of the header. A 6-letter name needs 22 + 2 + 6 = 30
      // bytes, so that byte must be at least 28.
      size_t header_bytes = 2 + static_cast<uint8_t>(base[0]);
      // Too short for the name's length and the CRC, header[21] is past its end.
      if (header_bytes < 24 || !ReadExactly(fd, at, header_bytes, header) ||
          header_bytes < 22 + 2u + static_cast<uint8_t>(header[21]))
        return false;
      name.assign(header, 22, static_cast<uint8_t>(header[21]));
      uint64_t extensions_at = at + header_bytes;
      next = extensions_at + packed_bytes;
      if (level == 1) {
        // The extensions follow the base header, counted in the packed size.
        std::string extensions;
        size_t first = Le(header, header_bytes - 2, 2);
        uint64_t total = 0;
        // Each block ends with the size of the next, so the chain is gathered block by block until
        // a size of 0. The total is not added to next, which already spans these blocks.
        for (size_t step = first; step != 0;) {
          std::string one;
          if (step < 3 || !ReadExactly(fd, extensions_at + total, step, one)) return false;
          extensions += one;
          total += step;
          step = Le(one, step - 2, 2);
        }
        if (!ReadExtensions(extensions, 0, first, folder, name, mode)) return false;
      }
    } else if (level == 2) {
      // Level 2 counts the whole header, extensions included, in its first two bytes, so the
      // packed data is added after it.
      size_t header_bytes = Le(base, 0, 2);
      if (header_bytes < 26 || !ReadExactly(fd, at, header_bytes, header)) return false;
      if (!ReadExtensions(header, 26, Le(header, 24, 2), folder, name, mode)) return false;
      next = at + header_bytes + packed_bytes;
    } else {
      return false;
    }
    ArchiveEntry entry;
    entry.name = folder + name;
    entry.size_bytes = Le(base, 11, 4);
    // Unix LHA stores a link as its name, a bar and its target, so a bar marks one even without a
    // mode.
    entry.link = (mode & FileTypeMask) == LinkType || entry.name.find('|') != std::string::npos;
    entries.push_back(std::move(entry));
    if (next <= at) return false;
    at = next;
  }
  return true;
}

}  // namespace unpack

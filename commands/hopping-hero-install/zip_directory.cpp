/*
 * Finds and decodes a ZIP's table of contents from bytes the caller has already read; no file is
 * touched here. FindZipEnd takes the file's tail and works out where the directory lies, and
 * ReadZipDirectory turns the bytes found there into entries. All numbers go through Le, which does
 * no bounds check, so lengths are tested before each read.
 */
#include "commands/hopping-hero-install/zip_directory.h"

namespace unpack {

namespace {

constexpr size_t EndRecordBytes = 22;
constexpr size_t EntryHeadBytes = 46;
constexpr uint16_t UnixHost = 3;
constexpr uint32_t FileTypeMask = 0170000, LinkType = 0120000;

uint32_t Le(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

}  // namespace

bool FindZipEnd(std::string_view tail, uint64_t size_bytes, ZipEnd& end) {
  if (tail.size() < EndRecordBytes || tail.size() > size_bytes) return false;
  uint64_t tail_at = size_bytes - tail.size();
  // unzip takes the last signature, whatever follows it: a second record
  // hidden in the first one's comment is the one it reads, and ours too.
  size_t at = tail.rfind("PK\5\6");
  // The 22 fixed bytes must all be present, as the reads below go up to offset 21.
  if (at == std::string_view::npos || tail.size() - at < EndRecordBytes) return false;
  if (at + EndRecordBytes + Le(tail, at + 20, 2) != tail.size()) return false;
  uint64_t directory_bytes = Le(tail, at + 12, 4);
  // Without this test the unsigned subtraction below would wrap.
  if (directory_bytes > tail_at + at) return false;
  end.directory_bytes = directory_bytes;
  end.directory_at = tail_at + at - directory_bytes;
  // With the record at 978, a directory of 100 bytes starts at 878; if the archive states 378,
  // shift is 500.
  end.shift = static_cast<int64_t>(end.directory_at) - static_cast<int64_t>(Le(tail, at + 16, 4));
  return true;
}

bool ReadZipDirectory(std::string_view directory, std::vector<ZipEntry>& entries) {
  entries.clear();
  size_t at = 0;
  while (at < directory.size()) {
    // A ZIP64 end record may sit between the directory and the end record.
    if (directory.compare(at, 4, "PK\1\2") != 0) return directory.compare(at, 4, "PK\6\6") == 0;
    if (directory.size() - at < EntryHeadBytes) return false;
    size_t name_bytes = Le(directory, at + 28, 2);
    size_t rest = name_bytes + Le(directory, at + 30, 2) + Le(directory, at + 32, 2);
    // The subtraction cannot wrap, as the fixed head was found whole above.
    if (directory.size() - at - EntryHeadBytes < rest) return false;
    ZipEntry entry;
    entry.name.assign(directory.substr(at + EntryHeadBytes, name_bytes));
    entry.size_bytes = Le(directory, at + 24, 4);
    entry.method = static_cast<uint16_t>(Le(directory, at + 10, 2));
    entry.flags = static_cast<uint16_t>(Le(directory, at + 8, 2));
    entry.crc = Le(directory, at + 16, 4);
    entry.packed_bytes = Le(directory, at + 20, 4);
    entry.local_at = Le(directory, at + 42, 4);
    uint32_t host = Le(directory, at + 5, 1);
    // The upper half of the attributes is a Unix mode only for that host: 0120777 masked gives
    // 0120000, a link.
    entry.link = host == UnixHost && ((Le(directory, at + 38, 4) >> 16) & FileTypeMask) == LinkType;
    entries.push_back(std::move(entry));
    at += EntryHeadBytes + rest;
  }
  return true;
}

}  // namespace unpack

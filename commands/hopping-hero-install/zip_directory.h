// A ZIP's central directory, read by us: the unpacker is told nothing it
// could be fooled by, and an entry in a method it lacks is named up front.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace unpack {

struct ZipEnd {
  uint64_t directory_at = 0;  // where the central directory lies in the file
  uint64_t directory_bytes = 0;
  // What to add to an offset the archive states to find it in the file:
  // the length of an executable stub the archive's own offsets leave out.
  int64_t shift = 0;
};

// The end record in the file's last bytes (tail), the last one there as
// unzip reads it; false when its comment does not reach exactly the end of
// the file. It also finds a ZIP behind an executable stub: the directory is
// placed back from the record, whatever the offsets say.
bool FindZipEnd(std::string_view tail, uint64_t size_bytes, ZipEnd& end);

struct ZipEntry {
  std::string name;
  uint64_t size_bytes = 0;  // unpacked, as the directory says
  uint16_t method = 0;
  bool link = false;   // a Unix symbolic link
  uint16_t flags = 0;  // bit 0: encrypted
  uint32_t crc = 0;
  uint64_t packed_bytes = 0;
  uint64_t local_at = 0;  // its local header, as the archive states it
};

// False when the bytes are no whole central directory.
bool ReadZipDirectory(std::string_view directory, std::vector<ZipEntry>& entries);

// PKZIP 0.9's "reduce" has methods 2 to 5, one per compression factor.
inline bool IsReduced(uint16_t method) { return method >= 2 && method <= 5; }

}  // namespace unpack

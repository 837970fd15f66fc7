// An entry of an archive as its listing gives it, before anything is unpacked.
#pragma once
#include <cstdint>
#include <string>

namespace unpack {

struct ArchiveEntry {
  std::string name;  // as stored: '/' or '\' between folders
  uint64_t size_bytes = 0;
  bool link = false;
};

}  // namespace unpack

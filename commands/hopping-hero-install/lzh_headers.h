// The headers of an LZH archive (levels 0, 1 and 2), walked by us: lhasa
// lists in columns meant for people, and a name may hold anything.
#pragma once
#include <cstdint>
#include <vector>

#include "commands/hopping-hero-install/archive_entry.h"

namespace unpack {

// False when a header is cut short or of a level this does not know.
bool ReadLzhHeaders(int fd, uint64_t size_bytes, std::vector<ArchiveEntry>& entries);

}  // namespace unpack

// The headers of an ARJ archive, walked by us: arj lists in columns meant
// for people, where a name holding a newline would shift the rest.
#pragma once
#include <cstdint>
#include <vector>

#include "commands/hopping-hero-install/archive_entry.h"

namespace unpack {

// The entries after the main header. False when a header is cut short,
// fails its CRC or runs past its bounds.
bool ReadArjHeaders(int fd, uint64_t size_bytes, std::vector<ArchiveEntry>& entries);

}  // namespace unpack

// What an archive's listing must pass before anything is unpacked, and
// the refusal that tells the user, on every system.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/hopping-hero-install/archive_unpack.h"

namespace unpack {

// "64 MiB", "1 GiB", "300 bytes".
std::string SizeText(uint64_t bytes);

// Removes the private folder, tells the user, and returns 1.
int Refuse(std::string_view command, const std::string& text);

// What the listing forbids: methods the unpacker lacks, names that climb
// out, links, and more than the cap; 0 when it passes, else Refuse's 1.
int CheckListing(std::string_view command, const std::string& given, const Listing& listing, uint64_t cap_bytes);

}  // namespace unpack

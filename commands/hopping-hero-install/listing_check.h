// What an archive's listing must pass before anything is unpacked, and
// the refusal that tells the user, on every system.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/game_set_finder.h"

namespace unpack {

// "64 MiB", "1 GiB", "3 KiB", "300 bytes".
std::string SizeText(uint64_t bytes);

// Removes the private folder, tells the user, and returns 1.
int Refuse(std::string_view command, const std::string& text);
int Refuse(std::string_view command, const std::vector<std::string>& lines);

// What the listing forbids: methods the unpacker lacks, names that climb
// out, links, and more than the cap; 0 when it passes, else Refuse's 1.
int CheckListing(std::string_view command, const std::string& given, const Listing& listing, uint64_t cap_bytes);

// What the unpacked files must hold: one set of the game's ten files, each
// spelled once, and nothing that is no file or folder; 0 when they do,
// else Refuse's 1.
int CheckGameSets(std::string_view command, const std::string& given, const GameSets& sets);

}  // namespace unpack

/*
 * Checks an archive in two stages, its listing first and the game sets found among its files
 * later, and words the refusal for each fault. Both checks stop at the first fault and return the
 * 1 that Refuse gives, while 0 lets the caller go on.
 */
#include "commands/hopping-hero-install/listing_check.h"

#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/launch/launch.h"

namespace unpack {

namespace {

// An empty relative path means the archive's top folder, which needs words of its own in a
// message.
std::string Where(const std::string& relative) { return relative.empty() ? "its top folder" : relative; }

}  // namespace

// Rounds up, so 64 MiB and one byte reads "65 MiB" and does not look equal to a 64 MiB cap. GiB is
// used for exact multiples alone: 1.5 GiB reads "1536 MiB".
std::string SizeText(uint64_t bytes) {
  constexpr uint64_t MiB = 1024 * 1024;
  if (bytes >= 1024 * MiB && bytes % (1024 * MiB) == 0) return std::to_string(bytes / (1024 * MiB)) + " GiB";
  if (bytes >= MiB) return std::to_string((bytes + MiB - 1) / MiB) + " MiB";
  if (bytes >= 1024) return std::to_string((bytes + 1023) / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

int Refuse(std::string_view command, const std::vector<std::string>& lines) {
  RemoveUnpackFolder();
  launch::ComplainLines(command, lines);
  return 1;
}

// The braces build a vector of one string, which selects the overload above; passing text itself
// would call this one again without end.
int Refuse(std::string_view command, const std::string& text) { return Refuse(command, std::vector{text}); }

int CheckListing(std::string_view command, const std::string& given, const Listing& listing, uint64_t cap_bytes) {
  if (!listing.reduced.empty()) {
    return Refuse(command, given + ": " + listing.reduced +
                               " is packed with PKZIP's \"reduce\" method, which Debian's unzip cannot unpack; "
                               "unpack it with PKUNZIP (under DOSBox) and install from that folder");
  }
  uint64_t total = 0;
  for (const ArchiveEntry& entry : listing.entries) {
    if (Climbs(entry.name)) {
      return Refuse(command, given + ": its entry " + entry.name +
                                 " would be written outside the folder it is unpacked into; nothing is installed");
    }
    if (entry.link) {
      return Refuse(command,
                    given + ": its entry " + entry.name +
                        " is a symbolic link, which hopping-hero-install does not unpack; nothing is installed");
    }
    total += entry.size_bytes;
  }
  // A total equal to the cap passes. Where the sizes are not known, total proves nothing and the
  // cap is not applied here. The message spells out how the cap is reckoned, so it must change
  // along with the caller's reckoning.
  if (listing.sizes_known && total > cap_bytes) {
    return Refuse(command, given + " would unpack to " + SizeText(total) + ", more than the " + SizeText(cap_bytes) +
                               " hopping-hero-install unpacks from it (200 times its size, at least 64 MiB, at most "
                               "1 GiB); nothing is installed");
  }
  return 0;
}

int CheckGameSets(std::string_view command, const std::string& given, const GameSets& sets) {
  if (!sets.odd.empty()) {
    return Refuse(command, given + ": " + sets.odd +
                               " came out as a link or a special file, which hopping-hero-install does not use; "
                               "nothing is installed");
  }
  // This and the next check leave exactly one full set, which the use of sets.full[0] further down
  // relies on.
  if (sets.full.size() >= 2) {
    return Refuse(command, given + " holds the game's files twice, in " + Where(sets.full[0]) + " and in " +
                               Where(sets.full[1]) +
                               "; unpack it and run hopping-hero-install in the folder of the one to install");
  }
  if (sets.full.empty()) {
    std::string list;
    for (std::string_view file : sets.missing) list += (list.empty() ? "" : ", ") + std::string(file);
    return Refuse(command, {given + " lacks game files INSTALL copies: " + list + ".",
                            "Give the archive that holds the game's ten files, "
                            "or install the demo: hopping-hero-install --demo"});
  }
  // The one set left may still hold a file under two spellings. With the set in GAME the message
  // names GAME/HH.EXE and GAME/hh.exe; in the top folder the prefix stays empty, so no stray slash
  // appears.
  if (!sets.first_full.doubled.empty()) {
    std::string in = sets.full[0].empty() ? "" : sets.full[0] + "/";
    return Refuse(command, given + " holds " + sets.first_full.doubled + " twice, as " + in +
                               sets.first_full.spellings[0] + " and " + in + sets.first_full.spellings[1] +
                               ", and INSTALL would copy one of them by chance; unpack it, keep the one to install, "
                               "and run hopping-hero-install in its folder");
  }
  return 0;
}

}  // namespace unpack

#include "commands/hopping-hero-install/listing_check.h"

#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/launch/launch.h"

namespace unpack {

std::string SizeText(uint64_t bytes) {
  constexpr uint64_t MiB = 1024 * 1024;
  if (bytes >= 1024 * MiB && bytes % (1024 * MiB) == 0) return std::to_string(bytes / (1024 * MiB)) + " GiB";
  if (bytes >= MiB) return std::to_string((bytes + MiB - 1) / MiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

int Refuse(std::string_view command, const std::string& text) {
  RemoveUnpackFolder();
  launch::Complain(command, text);
  return 1;
}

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
  if (listing.sizes_known && total > cap_bytes) {
    return Refuse(command, given + " would unpack to " + SizeText(total) + ", more than the " + SizeText(cap_bytes) +
                               " hopping-hero-install unpacks from it (200 times its size, at least 64 MiB, at most "
                               "1 GiB); nothing is installed");
  }
  return 0;
}

}  // namespace unpack

// Where in an unpacked archive the game's ten files lie: in any folder,
// named in any case, as DOS would find them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-install/archive_entry.h"

namespace unpack {

// One folder's game files, not below it.
struct FolderGameFiles {
  std::vector<std::string_view> missing;  // the game files it lacks
  // Two spellings of one game file ("HH.EXE", "hh.exe"), of which DOS sees
  // one by chance: the file's name, then both as they are spelled.
  std::string doubled;
  std::string spellings[2];
};

FolderGameFiles LookInFolder(const std::string& folder);

struct GameSets {
  std::vector<std::string> full;          // folders holding all ten, relative ("" is the top)
  std::string nearest;                    // without a full set: the folder holding most of them
  std::vector<std::string_view> missing;  // what nearest lacks
  std::string odd;                        // an entry that is no file or folder (a link, a device), if any
  FolderGameFiles first_full;             // the first full set's folder, as LookInFolder tells it
};

GameSets FindGameSets(const std::string& root);

// From an archive's listing, before anything is unpacked: the one folder
// below the top that holds all ten, named so that an unpacker's pattern
// means just it (printable, no wildcard); empty when there is none such.
std::string SetFolderInListing(const std::vector<ArchiveEntry>& entries);

}  // namespace unpack

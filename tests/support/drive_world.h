// The folders an installation runs among, for the scenarios, the fault
// table and the soak alike.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scenario.h"

namespace scenario {

// The ten game files, in the installer's order.
extern const std::vector<std::string> GameFiles;

// Bytes of a made-up file: the same for the same size and seed.
std::string Pattern(size_t size, int seed);

// Drives C and D, an unready drive E (mapped to a folder that is missing),
// a folder outside every drive with a file in it, and, once MakeKit made
// it, a kit folder with the ten game files.
struct DriveWorld {
  TempDir temp;
  std::string c = temp.Sub("c");
  std::string d = temp.Sub("d");
  std::string outside = temp.Sub("outside");
  std::string cwdFile = temp.path + "/cwd";  // HERO_CWD_FILE
  std::string kit;                           // set by MakeKit
  std::vector<std::string> sources;          // what the kit holds
  std::map<std::string, std::string> outsideBefore;

  DriveWorld();
  // The kit folder with the ten files of these sizes, made anew.
  void MakeKit(const std::vector<size_t>& sizes, int seed = 0);
  // A target C:\HERO that exists, holding an older copy of every file.
  void OldInstallation() const;
  // The drives and HERO_CWD_FILE, as the programs take them.
  std::vector<std::pair<std::string, std::string>> Settings() const;
};

}  // namespace scenario

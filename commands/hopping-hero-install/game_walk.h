// The walk through an unpacked archive that FindGameSets makes on each
// system: what one folder holds is tallied the same way everywhere.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "commands/hopping-hero-install/game_set_finder.h"
#include "installer/game_files.h"

namespace unpack {

constexpr int GameFolderDepthAtMost = 64;
constexpr size_t GameFileCount = sizeof GameFileList / sizeof GameFileList[0];

struct GameWalk {
  GameSets sets;
  size_t nearest_found = 0;
  bool have_nearest = false;
};

// What one folder's regular files, by name, hold of the game: the files
// it lacks, and the first of them it holds in two spellings.
FolderGameFiles TallyGameFiles(const std::vector<std::string>& files);

// The regular files of one folder, relative ("" for the top, else "A/B/").
void TallyFolder(const std::vector<std::string>& files, const std::string& relative, GameWalk& walk);

// The sets once every folder is tallied.
GameSets FinishWalk(GameWalk& walk);

}  // namespace unpack

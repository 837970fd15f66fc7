// The walk through an unpacked archive that FindGameSets makes on each
// system: what one folder holds is tallied the same way everywhere.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "commands/hopping-hero-install/game_set_finder.h"

namespace unpack {

constexpr int GameFolderDepthAtMost = 64;

struct GameWalk {
  GameSets sets;
  size_t nearest_found = 0;
  bool have_nearest = false;
};

// The regular files of one folder, relative ("" for the top, else "A/B/").
void TallyFolder(const std::vector<std::string>& files, const std::string& relative, GameWalk& walk);

// The sets once every folder is tallied.
GameSets FinishWalk(GameWalk& walk);

}  // namespace unpack

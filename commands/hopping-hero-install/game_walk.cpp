#include "commands/hopping-hero-install/game_walk.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "installer/game_files.h"

namespace unpack {

namespace {

constexpr size_t GameFileCount = sizeof GameFileList / sizeof GameFileList[0];

bool SameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void TallyFolder(const std::vector<std::string>& files, const std::string& relative, GameWalk& walk) {
  bool found[GameFileCount] = {};
  for (const std::string& file : files) {
    for (size_t i = 0; i < GameFileCount; ++i) found[i] = found[i] || SameInAnyCase(file, GameFileList[i]);
  }
  size_t count = 0;
  std::vector<std::string_view> missing;
  for (size_t i = 0; i < GameFileCount; ++i) {
    if (found[i]) ++count;
    if (!found[i]) missing.push_back(GameFileList[i]);
  }
  std::string here = relative.empty() ? "" : relative.substr(0, relative.size() - 1);
  if (count == GameFileCount) walk.sets.full.push_back(here);
  if (count > walk.nearest_found || !walk.have_nearest) {
    walk.have_nearest = true;
    walk.nearest_found = count;
    walk.sets.nearest = here;
    walk.sets.missing = missing;
  }
}

GameSets FinishWalk(GameWalk& walk) {
  if (!walk.have_nearest) walk.sets.missing.assign(std::begin(GameFileList), std::end(GameFileList));
  // Named in the same order on every file system.
  std::sort(walk.sets.full.begin(), walk.sets.full.end());
  return walk.sets;
}

}  // namespace unpack

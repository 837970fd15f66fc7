/*
 * Counts the game's files folder by folder and keeps the running result in a GameWalk.
 * TallyGameFiles matches one folder's names against the list, TallyFolder adds that tally to the
 * full sets and the nearest folder, and FinishWalk, called after the last folder, sorts the sets
 * and covers a walk that tallied nothing.
 */
#include "commands/hopping-hero-install/game_walk.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace unpack {

namespace {

// Folds just a to z, so the result does not depend on the locale.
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

FolderGameFiles TallyGameFiles(const std::vector<std::string>& files) {
  FolderGameFiles tally;
  // Points into files at the latest spelling seen of each game file; null means not found.
  const std::string* spelled[GameFileCount] = {};
  for (const std::string& file : files) {
    for (size_t i = 0; i < GameFileCount; ++i) {
      if (!SameInAnyCase(file, GameFileList[i])) continue;
      if (spelled[i] && tally.doubled.empty()) {
        // Named in the same order whatever order the folder lists them in.
        tally.doubled = GameFileList[i];
        // Of "hh.exe" and "HH.EXE" the capitals come first, as 'H' is below 'h' in ASCII.
        tally.spellings[0] = std::min(*spelled[i], file);
        tally.spellings[1] = std::max(*spelled[i], file);
      }
      spelled[i] = &file;
    }
  }
  for (size_t i = 0; i < GameFileCount; ++i) {
    if (!spelled[i]) tally.missing.push_back(GameFileList[i]);
  }
  return tally;
}

void TallyFolder(const std::vector<std::string>& files, const std::string& relative, GameWalk& walk) {
  FolderGameFiles tally = TallyGameFiles(files);
  size_t count = GameFileCount - tally.missing.size();
  std::string here = relative.empty() ? "" : relative.substr(0, relative.size() - 1);
  if (count == GameFileCount) {
    if (walk.sets.full.empty()) walk.sets.first_full = tally;
    walk.sets.full.push_back(here);
  }
  // Only a higher count replaces the nearest, so a tie keeps the earlier folder; the first folder
  // is taken even with no game file in it.
  if (count > walk.nearest_found || !walk.have_nearest) {
    walk.have_nearest = true;
    walk.nearest_found = count;
    walk.sets.nearest = here;
    walk.sets.missing = tally.missing;
  }
}

GameSets FinishWalk(GameWalk& walk) {
  if (!walk.have_nearest) walk.sets.missing.assign(std::begin(GameFileList), std::end(GameFileList));
  // Named in the same order on every file system.
  std::sort(walk.sets.full.begin(), walk.sets.full.end());
  return walk.sets;
}

}  // namespace unpack

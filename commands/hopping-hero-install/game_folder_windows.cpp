// A folder's game files on Windows, as LookInFolder tells them on Linux:
// its entries that are no folders, a link counting as what it leads to.
#include "commands/hopping-hero-install/game_set_finder.h"
#include "commands/hopping-hero-install/game_walk.h"
#include "commands/launch/launch.h"

namespace unpack {

FolderGameFiles LookInFolder(const std::string& folder) {
  std::vector<std::string> files;
  for (const std::string& name : launch::FolderEntries(folder)) {
    if (name != "." && name != ".." && !launch::IsFolder(launch::JoinPath(folder, name))) files.push_back(name);
  }
  return TallyGameFiles(files);
}

}  // namespace unpack

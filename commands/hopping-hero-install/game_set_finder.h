// Where in an unpacked archive the game's ten files lie: in any folder,
// named in any case, as DOS would find them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace unpack {

struct GameSets {
  std::vector<std::string> full;          // folders holding all ten, relative ("" is the top)
  std::string nearest;                    // without a full set: the folder holding most of them
  std::vector<std::string_view> missing;  // what nearest lacks
  std::string odd;                        // an entry that is no file or folder (a link, a device), if any
};

GameSets FindGameSets(const std::string& root);

}  // namespace unpack

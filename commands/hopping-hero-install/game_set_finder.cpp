#include "commands/hopping-hero-install/game_set_finder.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "installer/game_files.h"

namespace unpack {

namespace {

constexpr int FolderDepthAtMost = 64;
constexpr size_t GameFileCount = sizeof GameFileList / sizeof GameFileList[0];

struct Walk {
  GameSets sets;
  size_t nearest_found = 0;
  bool have_nearest = false;
};

void Visit(int dir_fd, const std::string& relative, int depth, Walk& walk) {
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return;
  }
  bool found[GameFileCount] = {};
  std::vector<std::string> folders;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      folders.push_back(entry->d_name);
    } else if (S_ISREG(st.st_mode)) {
      for (size_t i = 0; i < GameFileCount; ++i) {
        if (strcasecmp(entry->d_name, std::string(GameFileList[i]).c_str()) == 0) found[i] = true;
      }
    } else if (walk.sets.odd.empty()) {
      walk.sets.odd = relative + entry->d_name;
    }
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
  for (const std::string& folder : folders) {
    if (depth >= FolderDepthAtMost) break;
    int sub = openat(dirfd(dir), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) Visit(sub, relative + folder + "/", depth + 1, walk);
  }
  closedir(dir);
}

}  // namespace

GameSets FindGameSets(const std::string& root) {
  Walk walk;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) Visit(fd, "", 0, walk);
  if (!walk.have_nearest) walk.sets.missing.assign(std::begin(GameFileList), std::end(GameFileList));
  // Named in the same order on every file system.
  std::sort(walk.sets.full.begin(), walk.sets.full.end());
  return walk.sets;
}

}  // namespace unpack

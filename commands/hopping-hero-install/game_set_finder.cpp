#include "commands/hopping-hero-install/game_set_finder.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <map>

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

// The game files among a folder's entries, its folders, and the first entry
// that is neither. follow: a link counts as what it leads to.
struct Look {
  FolderGameFiles files;
  std::vector<std::string> folders;
  std::string odd;
};

Look LookAt(DIR* dir, bool follow) {
  Look look;
  std::string spelled[GameFileCount];
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      look.folders.push_back(entry->d_name);
    } else if (S_ISREG(st.st_mode)) {
      for (size_t i = 0; i < GameFileCount; ++i) {
        if (strcasecmp(entry->d_name, std::string(GameFileList[i]).c_str()) != 0) continue;
        if (!spelled[i].empty() && look.files.doubled.empty()) {
          // Named in the same order whatever order the folder lists them in.
          look.files.doubled = GameFileList[i];
          look.files.spellings[0] = std::min(spelled[i], std::string(entry->d_name));
          look.files.spellings[1] = std::max(spelled[i], std::string(entry->d_name));
        }
        spelled[i] = entry->d_name;
      }
    } else if (look.odd.empty()) {
      look.odd = entry->d_name;
    }
  }
  for (size_t i = 0; i < GameFileCount; ++i) {
    if (spelled[i].empty()) look.files.missing.push_back(GameFileList[i]);
  }
  return look;
}

void Visit(int dir_fd, const std::string& relative, int depth, Walk& walk) {
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return;
  }
  Look look = LookAt(dir, false);
  if (!look.odd.empty() && walk.sets.odd.empty()) walk.sets.odd = relative + look.odd;
  size_t count = GameFileCount - look.files.missing.size();
  std::string here = relative.empty() ? "" : relative.substr(0, relative.size() - 1);
  if (count == GameFileCount) {
    if (walk.sets.full.empty()) walk.sets.first_full = look.files;
    walk.sets.full.push_back(here);
  }
  if (count > walk.nearest_found || !walk.have_nearest) {
    walk.have_nearest = true;
    walk.nearest_found = count;
    walk.sets.nearest = here;
    walk.sets.missing = look.files.missing;
  }
  for (const std::string& folder : look.folders) {
    if (depth >= FolderDepthAtMost) break;
    int sub = openat(dirfd(dir), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) Visit(sub, relative + folder + "/", depth + 1, walk);
  }
  closedir(dir);
}

}  // namespace

FolderGameFiles LookInFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {{std::begin(GameFileList), std::end(GameFileList)}, "", {}};
  Look look = LookAt(dir, true);
  closedir(dir);
  return look.files;
}

GameSets FindGameSets(const std::string& root) {
  Walk walk;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) Visit(fd, "", 0, walk);
  if (!walk.have_nearest) walk.sets.missing.assign(std::begin(GameFileList), std::end(GameFileList));
  // Named in the same order on every file system.
  std::sort(walk.sets.full.begin(), walk.sets.full.end());
  return walk.sets;
}

std::string SetFolderInListing(const std::vector<ArchiveEntry>& entries) {
  std::map<std::string, std::bitset<GameFileCount>> found;
  for (const ArchiveEntry& entry : entries) {
    size_t slash = entry.name.rfind('/');
    if (slash == std::string::npos) continue;
    std::string base = entry.name.substr(slash + 1);
    for (size_t i = 0; i < GameFileCount; ++i) {
      if (strcasecmp(base.c_str(), std::string(GameFileList[i]).c_str()) == 0)
        found[entry.name.substr(0, slash)].set(i);
    }
  }
  std::string only;
  for (const auto& [folder, files] : found) {
    if (!files.all()) continue;
    if (!only.empty()) return "";  // two sets: told once all is unpacked
    only = folder;
  }
  for (char c : only) {
    if (c < ' ' || c > '~' || c == '*' || c == '?' || c == '[' || c == '\\') return "";
  }
  return only;
}

}  // namespace unpack

/*
 * Finds the folders that hold the whole game, either on disk or in an archive's listing before
 * unpacking. FindGameSets opens the root and Visit goes down from it, handing each folder's
 * regular files to TallyFolder, which gathers results in the one GameWalk passed along; FinishWalk
 * then settles them. LookInFolder tallies a single folder through the same LookAt, but follows
 * links.
 */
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

#include "commands/hopping-hero-install/game_walk.h"

namespace unpack {

namespace {

// The regular files among a folder's entries, its folders, and the first
// entry that is neither. follow: a link counts as what it leads to.
struct Look {
  std::vector<std::string> files, folders;
  std::string odd;
};

Look LookAt(DIR* dir, bool follow) {
  Look look;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    // An entry that cannot be examined is left out, such as a link leading nowhere when links are
    // followed.
    if (fstatat(dirfd(dir), entry->d_name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      look.folders.push_back(entry->d_name);
    } else if (S_ISREG(st.st_mode)) {
      look.files.push_back(entry->d_name);
    } else if (look.odd.empty()) {
      look.odd = entry->d_name;
    }
  }
  return look;
}

// Takes over dir_fd: closedir releases it, or close when fdopendir fails. The directory stays open
// while its subfolders are visited, because openat finds them relative to it.
void Visit(int dir_fd, const std::string& relative, int depth, GameWalk& walk) {
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return;
  }
  Look look = LookAt(dir, false);
  if (!look.odd.empty() && walk.sets.odd.empty()) walk.sets.odd = relative + look.odd;
  TallyFolder(look.files, relative, walk);
  for (const std::string& folder : look.folders) {
    if (depth >= GameFolderDepthAtMost) break;
    // O_NOFOLLOW refuses a folder that has become a link since LookAt saw it.
    int sub = openat(dirfd(dir), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) Visit(sub, relative + folder + "/", depth + 1, walk);
  }
  closedir(dir);
}

}  // namespace

FolderGameFiles LookInFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return TallyGameFiles({});
  Look look = LookAt(dir, true);
  closedir(dir);
  return TallyGameFiles(look.files);
}

GameSets FindGameSets(const std::string& root) {
  GameWalk walk;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) Visit(fd, "", 0, walk);
  return FinishWalk(walk);
}

std::string SetFolderInListing(const std::vector<ArchiveEntry>& entries) {
  // One bit for each game file, so two spellings of one file in a folder count once and all()
  // needs ten different files.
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

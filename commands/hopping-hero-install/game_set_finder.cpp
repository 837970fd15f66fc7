#include "commands/hopping-hero-install/game_set_finder.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "commands/hopping-hero-install/game_walk.h"

namespace unpack {

namespace {

void Visit(int dir_fd, const std::string& relative, int depth, GameWalk& walk) {
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return;
  }
  std::vector<std::string> files, folders;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      folders.push_back(entry->d_name);
    } else if (S_ISREG(st.st_mode)) {
      files.push_back(entry->d_name);
    } else if (walk.sets.odd.empty()) {
      walk.sets.odd = relative + entry->d_name;
    }
  }
  TallyFolder(files, relative, walk);
  for (const std::string& folder : folders) {
    if (depth >= GameFolderDepthAtMost) break;
    int sub = openat(dirfd(dir), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) Visit(sub, relative + folder + "/", depth + 1, walk);
  }
  closedir(dir);
}

}  // namespace

GameSets FindGameSets(const std::string& root) {
  GameWalk walk;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) Visit(fd, "", 0, walk);
  return FinishWalk(walk);
}

}  // namespace unpack

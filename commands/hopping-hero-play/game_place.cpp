#include "commands/hopping-hero-play/game_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "commands/launch/shown_text.h"
#include "platform/base/host_environment.h"
#include "platform/files/file_calls.h"

namespace {

// Longer than this, a folder for the link is passed over: the mount line
// must stay far below DOSBox's 256-byte buffer.
constexpr size_t MaxScratchPathLength = 100;

bool SameName(std::string_view host, std::string_view dos) {
  if (host.size() != dos.size()) return false;
  for (size_t i = 0; i < host.size(); ++i) {
    char a = host[i], b = dos[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

enum class Found { None, One, Several };

// The entry of folder_fd spelled name without regard to case, of the kind
// wanted (a directory or a regular file, links followed as DOSBox follows
// them), into *host_name.
Found FindEntry(int folder_fd, std::string_view name, bool directory, std::string* host_name) {
  int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    if (fd >= 0) close(fd);
    return Found::None;
  }
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    if (!SameName(entry->d_name, name)) continue;
    struct stat st;
    if (fstatat(folder_fd, entry->d_name, &st, 0) != 0) continue;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    *host_name = entry->d_name;
    ++count;
  }
  closedir(dir);
  return count == 0 ? Found::None : count == 1 ? Found::One : Found::Several;
}

bool UsableFolder(const std::string& folder) {
  struct stat st;
  return !folder.empty() && folder[0] == '/' && folder.size() <= MaxScratchPathLength &&
         stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

bool GameReachable(const GameMount& mount, std::string* refusal) {
  std::string unreachable =
      "DOSBox cannot reach the game in " + ShownText(std::string(1, mount.letter) + ":" + mount.directory) + ": ";
  int fd = dos::OpenFolderHandle(AT_FDCWD, mount.folder.c_str(), true);
  if (fd < 0) {
    *refusal = unreachable + "its drive folder cannot be opened (" + strerror(errno) + ").";
    return false;
  }
  std::string_view rest = mount.directory;
  bool reached = true;
  std::string host_name, why;
  while (reached && !rest.empty()) {
    size_t slash = rest.find('\\');
    std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty()) continue;
    Found found = FindEntry(fd, name, true, &host_name);
    int next = found == Found::One ? dos::OpenFolderHandle(fd, host_name.c_str(), true) : -1;
    if (found == Found::Several) why = "the folder " + ShownText(name) + " is there in more than one spelling of case.";
    if (found != Found::Several && next < 0) why = "the folder " + ShownText(name) + " cannot be entered.";
    close(fd);
    fd = next;
    reached = next >= 0;
  }
  if (reached) {
    Found game = FindEntry(fd, "HH.EXE", false, &host_name);
    if (game == Found::None) why = "HH.EXE is not there.";
    if (game == Found::Several) why = "HH.EXE is there in more than one spelling of case.";
    reached = game == Found::One;
    close(fd);
  }
  if (!reached) *refusal = unreachable + why;
  return reached;
}

bool MakeScratch(const std::string& drive_folder, Scratch* scratch, std::string* err) {
  const HostEnvironment& settings = HostEnv();
  const std::string candidates[] = {settings.runtime_folder, settings.temp_folder, "/tmp"};
  for (const std::string& parent : candidates) {
    if (!UsableFolder(parent)) continue;
    std::string folder = parent + "/hopping-hero-play.XXXXXX";
    if (!mkdtemp(folder.data())) continue;
    scratch->folder = folder;
    scratch->link = folder + "/c";
    if (symlink(drive_folder.c_str(), scratch->link.c_str()) == 0) return true;
    *err = std::string("cannot make a link for DOSBox to the drive: ") + strerror(errno);
    rmdir(folder.c_str());
    return false;
  }
  *err = "cannot make a folder for DOSBox's configuration in $XDG_RUNTIME_DIR, $TMPDIR or /tmp";
  return false;
}

void RemoveScratch(const Scratch& scratch, const std::string* files, int file_count) {
  for (int i = 0; i < file_count; ++i) unlink(files[i].c_str());
  unlink(scratch.link.c_str());
  rmdir(scratch.folder.c_str());
}

/*
 * Walks the DOS directory on the host to prove that HH.EXE can be found, then gives DOSBox a
 * private folder with a link to the drive. GameReachable stands alone and leaves nothing open. The
 * scratch functions share a Scratch: MakeScratch opens its folder, WriteScratchFile creates files
 * through that descriptor, and RemoveScratch needs it still open and closes it. Working from open
 * folders keeps each step in the folder that was checked, even if a path is renamed meanwhile.
 */
#include "commands/hopping-hero-play/game_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-play/scratch_parents.h"
#include "commands/launch/shown_text.h"
#include "platform/base/host_environment.h"
#include "platform/base/write_all.h"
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

// The entries of folder_fd spelled name without regard to case, of the
// kind wanted (a directory or a regular file, links followed as DOSBox
// follows them).
std::vector<std::string> FindEntries(int folder_fd, std::string_view name, bool directory) {
  std::vector<std::string> found;
  // closedir will close the descriptor it reads from, so the listing gets one of its own and
  // folder_fd stays open for the caller. Opening "." anew also starts at the first entry, where a
  // dup would share the read position.
  int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    if (fd >= 0) close(fd);
    return found;
  }
  while (dirent* entry = readdir(dir)) {
    if (!SameName(entry->d_name, name)) continue;
    struct stat st;
    // Flag 0 follows links, so a link counts as what it points to, and a dangling one is skipped.
    if (fstatat(folder_fd, entry->d_name, &st, 0) != 0) continue;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    found.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order; sorting keeps the refusal's wording the same from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

// "the folders HERO and hero in /srv/c are spelled alike ...": DOSBox
// would take whichever it meets first.
std::string SpelledAlike(const char* kind, const std::vector<std::string>& names, const std::string& where) {
  std::string text = std::string("the ") + kind + " ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += ShownText(names[i]);
  }
  text += " in " + ShownText(where) + " differ only in case, and DOSBox may take either; ";
  return text + (names.size() == 2 ? "rename one of them." : "rename all but one.");
}

// A random name for the scratch folder, as mkdtemp makes one.
std::string ScratchName() {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::random_device source;
  std::string name = "hopping-hero-play.";
  for (int i = 0; i < 6; ++i) name += Letters[source() % (sizeof Letters - 1)];
  return name;
}

// The folder made in parent_fd, 0700, opened; -1 when none could be.
int MakeFolderIn(int parent_fd, std::string* name) {
  // Only a name already taken is worth another try; any other error would meet the next name too.
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = ScratchName();
    if (mkdirat(parent_fd, name->c_str(), 0700) == 0) {
      int fd = openat(parent_fd, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The folder is still empty here, so it can be taken away again rather than left behind.
      if (fd < 0) unlinkat(parent_fd, name->c_str(), AT_REMOVEDIR);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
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
  // "\HERO\PLAY" is walked as an empty name, which is skipped, then HERO, then PLAY. A bare "\"
  // leaves the walk in the drive folder itself.
  std::string_view rest = mount.directory;
  std::string host_path = mount.folder, why;
  bool reached = true;
  while (reached && !rest.empty()) {
    size_t slash = rest.find('\\');
    std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty()) continue;
    std::vector<std::string> found = FindEntries(fd, name, true);
    // Opens the one match by its spelling on the host, which may be "hero" for HERO. None or
    // several leave next at -1, which ends the walk.
    int next = found.size() == 1 ? dos::OpenFolderHandle(fd, found[0].c_str(), true) : -1;
    if (found.size() > 1) why = SpelledAlike("folders", found, host_path);
    if (found.size() <= 1 && next < 0) why = "the folder " + ShownText(name) + " cannot be entered.";
    if (next >= 0) host_path += "/" + found[0];
    // One folder is open at a time: the parent is closed whether or not the next was entered, so
    // after a failed step nothing is left to close.
    close(fd);
    fd = next;
    reached = next >= 0;
  }
  if (reached) {
    std::vector<std::string> game = FindEntries(fd, "HH.EXE", false);
    if (game.empty()) why = "HH.EXE is not there.";
    if (game.size() > 1) why = SpelledAlike("files", game, host_path);
    reached = game.size() == 1;
    close(fd);
  }
  if (!reached) *refusal = unreachable + why;
  return reached;
}

// In order of preference; MakeScratch passes over an empty path.
std::vector<ScratchParent> ScratchParents(const HostEnvironment& settings) {
  return {{settings.runtime_folder, ParentKind::Runtime},
          {settings.temp_folder, ParentKind::Temporary},
          {"/tmp", ParentKind::Temporary}};
}

bool ScratchPathFits(const std::string& parent) {
  // The link's path, as the mount line will hold it.
  return !parent.empty() && parent.size() <= MaxScratchPathLength &&
         DosboxCanMount(parent + "/hopping-hero-play.XXXXXX/c");
}

// A runtime folder must be the user's and writable by nobody else, sticky or not. A temporary one
// may also be root's: /tmp with mode 1777 passes, the same folder with 0777 does not.
bool ParentFits(ParentKind kind, const FolderFacts& facts, uid_t user) {
  if (kind == ParentKind::Runtime) return facts.owner == user && !facts.others_write;
  // In a sticky folder nobody but its owner and root can move our folder away.
  return (facts.owner == user || facts.owner == 0) && (!facts.others_write || facts.sticky);
}

bool MakeScratch(const std::string& drive_folder, Scratch* scratch, std::string* err) {
  for (const ScratchParent& parent : ScratchParents(HostEnv())) {
    if (!ScratchPathFits(parent.path)) continue;
    int parent_fd = open(parent.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    // The facts come from the open descriptor, and the new folder is made through it, so both
    // concern the same parent.
    bool fits = parent_fd >= 0 && fstat(parent_fd, &st) == 0 && ParentFits(parent.kind, FactsOf(st), geteuid());
    std::string name;
    int fd = fits ? MakeFolderIn(parent_fd, &name) : -1;
    if (parent_fd >= 0) close(parent_fd);
    if (fd < 0) continue;
    scratch->folder = parent.path + "/" + name;
    scratch->link = scratch->folder + "/c";
    scratch->fd = fd;
    // A relative target would be resolved from the scratch folder, so drive_folder has to be
    // absolute. Once a folder was made, a failed link ends the search instead of moving on to the
    // next parent.
    if (symlinkat(drive_folder.c_str(), fd, "c") == 0) return true;
    *err = std::string("cannot make a link for DOSBox to the drive in ") + ShownText(scratch->folder) + ": " +
           strerror(errno);
    close(fd);
    rmdir(scratch->folder.c_str());
    return false;
  }
  *err =
      "cannot make a folder for DOSBox's configuration: neither $XDG_RUNTIME_DIR nor $TMPDIR nor /tmp is a folder "
      "of yours or root's, closed to other users or sticky, whose name DOSBox can mount";
  return false;
}

bool WriteScratchFile(const Scratch& scratch, const std::string& name, std::string_view text, std::string* err) {
  int fd = openat(scratch.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool written = fd >= 0 && WriteAll(fd, text);
  // Saved before close can overwrite it.
  int error = errno;
  // A write may fail as late as close. That error is reported only when no earlier one was, so the
  // message names the first cause.
  if (fd >= 0 && close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) *err = "cannot write " + ShownText(scratch.folder + "/" + name) + ": " + strerror(error);
  return written;
}

// The folder goes last because rmdir takes only an empty one; a file missing from names would keep
// it there. Removing "c" removes the link, never the drive folder behind it. Errors are ignored.
void RemoveScratch(const Scratch& scratch, const std::string* names, int count) {
  for (int i = 0; i < count; ++i) unlinkat(scratch.fd, names[i].c_str(), 0);
  unlinkat(scratch.fd, "c", 0);
  close(scratch.fd);
  rmdir(scratch.folder.c_str());
}

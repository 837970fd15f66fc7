#include "commands/hopping-hero-install/install_findings.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "commands/launch/launch.h"
#include "installer/game_files.h"
#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_drives.h"

namespace {

// Below this much room a failed write is told as a full disk, whatever the
// host called it (a quota, a file system that reserves its last blocks).
constexpr unsigned long long NearlyFull = 64 * 1024;

std::string ParentOf(const std::string& dos_path) {
  size_t slash = dos_path.rfind('\\');
  if (slash == std::string::npos) return "";
  // "C:\HERO" has the root "C:\" above it.
  return slash == 2 && dos_path[1] == ':' ? dos_path.substr(0, 3) : dos_path.substr(0, slash);
}

// The host folder of a DOS folder, found as the file layer finds it, with
// this process's current directory as it was.
std::string HostFolderOf(const std::string& dos_folder) {
  int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) return "";
  dos::StartDrives();
  std::string host;
  if (dos::ChangeCurrentDirectory(dos_folder) == 0) host = launch::CurrentFolder();
  if (fchdir(here) != 0) host.clear();
  close(here);
  dos::StartDrives();
  return host;
}

char LetterOf(const std::string& dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0])));
}

std::string Size(unsigned long long bytes) {
  if (bytes >= 1024ull * 1024) return std::to_string(bytes / (1024ull * 1024)) + " MiB";
  if (bytes >= 1024) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// The entry of the folder spelt as name without regard to case, the exact
// spelling first; empty when there is none.
std::string Entry(const std::string& folder, const std::string& name) {
  struct stat st;
  if (lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  std::string found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (found.empty() && strcasecmp(entry->d_name, name.c_str()) == 0) found = entry->d_name;
    closedir(dir);
  }
  return found;
}

struct Walk {
  std::string deepest;     // the last host folder on the way that exists
  std::string missing;     // the DOS folder that does not, if any
  std::string not_folder;  // the host entry in the way that is no folder, if any
};

// Follows the DOS folders of path below the drive folder, leaving out the
// last name, which is what was to be made.
Walk WalkDown(const std::string& drive_folder, const std::string& dos_path) {
  Walk walk;
  walk.deepest = drive_folder;
  std::string rest = dos_path.size() > 3 ? dos_path.substr(3) : "";
  std::string dos_so_far = dos_path.substr(0, 2);
  for (size_t slash; (slash = rest.find('\\')) != std::string::npos; rest.erase(0, slash + 1)) {
    std::string name = rest.substr(0, slash);
    if (name.empty()) continue;
    dos_so_far += "\\" + name;
    std::string entry = Entry(walk.deepest, name);
    struct stat st;
    if (entry.empty()) {
      walk.missing = dos_so_far;
      return walk;
    }
    if (stat((walk.deepest + "/" + entry).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      walk.not_folder = walk.deepest + "/" + entry;
      return walk;
    }
    walk.deepest += "/" + entry;
  }
  return walk;
}

bool ReadOnly(const std::string& folder) {
  struct statvfs vfs;
  return statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

bool RoomLeft(const std::string& folder, unsigned long long& bytes) {
  struct statvfs vfs;
  if (statvfs(folder.c_str(), &vfs) != 0) return false;
  bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

// Why a folder with its parents could not be made, as a parenthesis: the
// first of them missing and the one above it that exists.
std::string WhyNoFolder(const std::string& folder) {
  std::string missing = folder, above = folder;
  struct stat st;
  while (!above.empty() && stat(above.c_str(), &st) != 0) {
    missing = above;
    size_t slash = above.rfind('/');
    above = slash == 0 ? "/" : above.substr(0, slash == std::string::npos ? 0 : slash);
  }
  if (above.empty() || missing == folder) return "";
  if (ReadOnly(above)) return " (" + missing + " does not exist, and " + above + " is on a read-only file system)";
  if (access(above.c_str(), W_OK) != 0)
    return " (" + missing + " does not exist, and " + above + " may not be written by you)";
  return "";
}

// The sizes of the game's files from the index-th on, as the kit in the
// current directory (where INSTALL ran) has them.
unsigned long long StillToCopy(int index) {
  unsigned long long bytes = 0;
  for (int i = index; i < static_cast<int>(sizeof GameFileList / sizeof GameFileList[0]); ++i) {
    std::string name = Entry(".", std::string(GameFileList[i]));
    struct stat st;
    if (!name.empty() && stat(name.c_str(), &st) == 0) bytes += static_cast<unsigned long long>(st.st_size);
  }
  return bytes;
}

}  // namespace

InstallFindings ReadFindings(const std::vector<std::string>& writes) {
  InstallFindings findings;
  std::string game_folder, made;
  for (const std::string& line : writes) {
    if (line.rfind("made ", 0) == 0) {
      made = line.substr(5);
    } else if (line.rfind("wrote ", 0) == 0) {
      ++findings.files_written;
      game_folder = ParentOf(line.substr(6));
    } else if (line.rfind("failed ", 0) == 0) {
      size_t blank = line.find(' ', 7);
      if (blank == std::string::npos) continue;
      findings.failed_status = std::atoi(line.substr(7, blank - 7).c_str());
      findings.failed = line.substr(blank + 1);
    }
  }
  if (game_folder.empty() && !made.empty()) game_folder = made;
  // A file that failed is the game folder's, a folder that failed was to be it.
  if (game_folder.empty() && !findings.failed.empty() && !made.empty()) game_folder = made;
  if (game_folder.empty() && !findings.failed.empty()) game_folder = ParentOf(findings.failed);
  findings.folder_made = !made.empty() && made == game_folder;
  if (!game_folder.empty()) findings.folder = HostFolderOf(game_folder);
  return findings;
}

std::string LastName(const std::string& dos_path) {
  size_t slash = dos_path.rfind('\\');
  return slash == std::string::npos ? dos_path : dos_path.substr(slash + 1);
}

WhyNot WhyNotMade(const InstallFindings& findings) {
  using Kind = WhyNot::Kind;
  const std::string& path = findings.failed;
  char letter = LetterOf(path);
  if (letter == 0) return {};
  const std::string drive = std::string("drive ") + letter + ":";
  const std::string setting = std::string("HERO_DRIVE_") + letter;
  dos::StartDrives();
  std::string drive_folder = dos::DriveFolder(letter);
  if (drive_folder.empty()) {
    if (letter == 'C' && !HostEnv().home.empty())
      return {Kind::Drive,
              drive + " has no folder: HOME is the relative path " + HostEnv().home + ", and HERO_DRIVE_C is not set"};
    if (letter == 'C') return {Kind::Drive, drive + " has no folder: neither HERO_DRIVE_C nor HOME is set"};
    return {Kind::Drive,
            drive + " is mapped to no folder; " + setting + " names the folder that is to be drive " + letter + ":"};
  }
  struct stat st;
  if (stat(drive_folder.c_str(), &st) != 0)
    return {Kind::Drive, !HostEnv().drive_folders[letter - 'A'].empty()
                             ? setting + " names " + drive_folder + ", which does not exist"
                             : "the folder of " + drive + ", " + drive_folder + ", could not be made" +
                                   WhyNoFolder(drive_folder) + "; " + setting + " names another"};
  if (!S_ISDIR(st.st_mode)) return {Kind::Drive, setting + " names " + drive_folder + ", which is no folder"};
  Walk walk = WalkDown(drive_folder, path);
  if (!walk.not_folder.empty()) return {Kind::Other, walk.not_folder + " is a file, not a folder"};
  if (!walk.missing.empty())
    return {Kind::Other, walk.missing + " does not exist on " + drive + " (" + drive_folder + ")"};
  if (ReadOnly(walk.deepest) && walk.deepest == drive_folder)
    return {Kind::Drive, drive + " (" + drive_folder + ") is read-only"};
  if (ReadOnly(walk.deepest)) return {Kind::Other, walk.deepest + " is on a read-only file system"};
  if (access(walk.deepest.c_str(), W_OK) != 0) return {Kind::Other, walk.deepest + " may not be written by you"};
  unsigned long long room = 0;
  if (RoomLeft(walk.deepest, room) && (findings.failed_status == DosDiskFull || room < NearlyFull)) {
    std::string full = "the disk is full (" + Size(room) + " left for you in " + walk.deepest;
    unsigned long long needed = StillToCopy(findings.files_written);
    return {Kind::DiskFull, full + (needed > room ? "; the files still to copy need " + Size(needed) : "") + ")"};
  }
  std::string in_the_way = Entry(walk.deepest, LastName(path));
  if (findings.failed_status == DosAccessDenied && !in_the_way.empty())
    return {Kind::Other, walk.deepest + "/" + in_the_way + " is in the way"};
  return {};
}

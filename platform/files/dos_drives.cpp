#include "platform/files/dos_drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/file_calls.h"

namespace dos {

namespace {

constexpr int LetterCount = 26;
constexpr int StartDrive = LetterCount;  // the starting directory, without a letter

struct Drive {
  bool mapped = false;
  bool made_when_needed = false;  // the default C:
  std::string folder;             // as mapped, made absolute
  std::string root;               // resolved; empty until the folder is found
  // Opened once, when the folder is first found; every step on the drive
  // starts from it, so a folder renamed or swapped for a link later on
  // does not move the drive.
  int root_fd = -1;
};

Drive drives[LetterCount + 1];
int current_drive = StartDrive;
Names current_names;

std::string DefaultFolderC() {
  const std::string& base = HostEnv().data_home;
  return base.empty() ? "" : base + "/hopping-hero/C";
}

// Creates the folder with its parents, private like the rest of a user's data.
void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);  // a failure shows when the folder is resolved
    if (slash == std::string::npos) break;
  }
}

bool Resolve(Drive& drive, bool make) {
  if (drive.root_fd >= 0) return true;
  if (!drive.mapped) return false;
  if (make && drive.made_when_needed) MakeFolders(drive.folder);
  // The mapping's own link is followed here, this once.
  drive.root_fd = OpenResolvedFolder(drive.folder.c_str(), drive.root);
  return drive.root_fd >= 0;
}

// The starting directory as it is, not by its name: that may be gone.
void ResolveStart(Drive& drive) {
  drive.root_fd = OpenFolderHandle(AT_FDCWD, ".", true);
  if (drive.root_fd >= 0) drive.root = drive.folder;
}

// A descriptor of the drive's root, for the caller to close, or the status negated.
int OpenRoot(int index) {
  Drive& drive = drives[index];
  if (!drive.mapped) return -DosInvalidDrive;
  if (!Resolve(drive, true)) return -DosNotReady;
  int fd = fcntl(drive.root_fd, F_DUPFD_CLOEXEC, 0);
  return fd >= 0 ? fd : -DosTooManyOpenFiles;
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  return EntryKind::Missing;
}

// What the entry is; a link counts, as the file it leads to, only when
// links are followed.
EntryKind KindOfEntry(int dir_fd, const FolderEntry& entry, Links links, bool& is_link) {
  is_link = false;
  if (entry.type == EntryType::File) return EntryKind::File;
  if (entry.type == EntryType::Directory) return EntryKind::Directory;
  if (entry.type != EntryType::Unknown && entry.type != EntryType::Link) return EntryKind::Missing;
  struct stat st;
  if (fstatat(dir_fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
  if (!S_ISLNK(st.st_mode)) return KindOf(st.st_mode);
  if (links != Links::FollowedToFiles || fstatat(dir_fd, entry.name, &st, 0) != 0 || !S_ISREG(st.st_mode))
    return EntryKind::Missing;
  is_link = true;
  return EntryKind::File;
}

// Looks for name in the folder without regard to case. Of entries that
// differ only in case the smallest spelling wins, the capitals' when present.
EntryKind Find(int folder_fd, const Name& name, char (&host_name)[256], Links links, bool& found_link) {
  host_name[0] = 0;
  found_link = false;
  int scan_fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) {
    // A folder that may be entered but not listed: only the exact spelling is found.
    char spelling[HostSpellingSize];
    HostSpelling(name, spelling);
    struct stat st;
    if (fstatat(folder_fd, spelling, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
    EntryKind kind = KindOf(st.st_mode);
    if (S_ISLNK(st.st_mode) && links == Links::FollowedToFiles && fstatat(folder_fd, spelling, &st, 0) == 0 &&
        S_ISREG(st.st_mode)) {
      kind = EntryKind::File;
      found_link = true;
    }
    if (kind != EntryKind::Missing) strcpy(host_name, spelling);
    return kind;
  }
  EntryKind found = EntryKind::Missing;
  FolderScan scan(scan_fd);
  for (FolderEntry entry; scan.Next(entry);) {
    Name seen;
    if (!NameFromHost(entry.name, seen) || seen.View() != name.View()) continue;
    bool is_link = false;
    EntryKind kind = KindOfEntry(scan_fd, entry, links, is_link);
    if (kind == EntryKind::Missing) continue;
    if (found == EntryKind::Missing || strcmp(entry.name, host_name) < 0) {
      strcpy(host_name, entry.name);  // NameFromHost took at most 36 bytes
      found = kind;
      found_link = is_link;
    }
  }
  close(scan_fd);
  return found;
}

// A handle on the directory host_name in the folder, or -1.
int OpenDirectory(int folder_fd, const char* host_name) {
  int fd = OpenFolderHandle(folder_fd, host_name, false);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// The directory a located path names, opened; -1 when it is none.
int OpenNamedDirectory(const Location& location) {
  if (!location.has_leaf) return fcntl(location.folder_fd, F_DUPFD_CLOEXEC, 0);
  if (location.kind != EntryKind::Directory) return -1;
  return OpenDirectory(location.folder_fd, location.host_name);
}

bool IsInside(const std::string& path, const std::string& root, std::string_view& rest) {
  if (root == "/") {
    rest = std::string_view(path).substr(1);
    return true;
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() > root.size() && path[root.size()] != '/') return false;
  rest = std::string_view(path).substr(root.size());
  return true;
}

bool NamesOfHostPath(std::string_view rest, Names& names) {
  names = Names{};
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view piece = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (piece.empty()) continue;
    if (names.count == MaxNames || !NameFromHost(piece, names.names[names.count])) return false;
    ++names.count;
  }
  return true;
}

bool SameFolder(int fd, const std::string& path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The start lies on a drive when it is inside the drive's folder with DOS
// names all the way down, and those names lead back to it (a twin differing
// in case could lead elsewhere).
void FindCurrentDrive(const std::string& start) {
  int best = -1;
  std::string_view best_rest;
  for (int i = 0; i < LetterCount; ++i) {
    std::string_view rest;
    if (drives[i].root.empty() || !IsInside(start, drives[i].root, rest)) continue;
    if (best < 0 || drives[i].root.size() > drives[best].root.size()) {
      best = i;
      best_rest = rest;
    }
  }
  if (best < 0 || !NamesOfHostPath(best_rest, current_names)) {
    current_names = Names{};
    return;
  }
  current_drive = best;
  Location here;
  int fd = Locate(".", here) == 0 ? OpenNamedDirectory(here) : -1;
  if (fd < 0 || !SameFolder(fd, start)) {
    current_drive = StartDrive;
    current_names = Names{};
  }
  if (fd >= 0) close(fd);
  ReleaseLocation(here);
}

// Links are read only where the kit lies: in the starting directory itself.
bool IsStartingDirectory(int fd) {
  struct stat a, b;
  int start_fd = drives[StartDrive].root_fd;
  return start_fd >= 0 && fstat(fd, &a) == 0 && fstat(start_fd, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

void StartDrives() {
  for (Drive& drive : drives) {
    if (drive.root_fd >= 0) close(drive.root_fd);
    drive = Drive{};
  }
  current_drive = StartDrive;
  current_names = Names{};
  char* cwd = getcwd(nullptr, 0);
  std::string start = cwd ? cwd : "";
  free(cwd);
  drives[StartDrive].mapped = true;
  drives[StartDrive].folder = start;
  ResolveStart(drives[StartDrive]);
  for (int i = 0; i < LetterCount; ++i) {
    Drive& drive = drives[i];
    std::string folder = HostEnv().drive_folders[i];
    if (folder.empty() && i == 'C' - 'A') {
      folder = DefaultFolderC();
      drive.made_when_needed = true;
    }
    if (folder.empty()) continue;
    if (folder[0] != '/' && !start.empty()) folder = start + "/" + folder;
    drive.mapped = true;
    drive.folder = folder;
    Resolve(drive, false);
  }
  FindCurrentDrive(start);
}

int Locate(std::string_view text, Location& out, Links leaf_links) {
  out = Location{};
  int index = 0;
  if (int status = ResolvePath(text, current_drive, current_names, &index, out.names); status != 0) return status;
  out.drive = index;
  int fd = OpenRoot(index);
  if (fd < 0) return -fd;
  for (int i = 0; i + 1 < out.names.count; ++i) {
    char host_name[256];
    bool is_link = false;
    EntryKind kind = Find(fd, out.names.names[i], host_name, Links::Hidden, is_link);
    int next = kind == EntryKind::Directory ? OpenDirectory(fd, host_name) : -1;
    close(fd);
    if (next < 0) return DosPathNotFound;
    fd = next;
  }
  out.folder_fd = fd;
  if (out.names.count > 0) {
    out.has_leaf = true;
    out.leaf = out.names.names[out.names.count - 1];
    if (leaf_links == Links::FollowedToFiles && !IsStartingDirectory(fd)) leaf_links = Links::Hidden;
    out.kind = Find(fd, out.leaf, out.host_name, leaf_links, out.leaf_is_link);
  }
  return 0;
}

void ReleaseLocation(Location& location) {
  if (location.folder_fd >= 0) close(location.folder_fd);
  location.folder_fd = -1;
}

int ChangeCurrentDirectory(std::string_view path) {
  Location location;
  int status = Locate(path, location);
  if (status == 0) {
    int fd = OpenNamedDirectory(location);
    if (fd < 0) {
      status = DosPathNotFound;
    } else if (fchdir(fd) != 0) {
      status = DosAccessDenied;
    } else {
      current_drive = location.drive;
      current_names = location.names;
    }
    if (fd >= 0) close(fd);
  }
  ReleaseLocation(location);
  return status;
}

std::string DriveFolder(char letter) {
  if (letter < 'A' || letter > 'Z') return "";
  const Drive& drive = drives[letter - 'A'];
  return drive.mapped ? drive.folder : "";
}

bool CurrentPlace(char& letter, std::string& drive_folder, std::string& dos_directory) {
  if (current_drive == StartDrive || drives[current_drive].root.empty()) return false;
  letter = static_cast<char>('A' + current_drive);
  drive_folder = drives[current_drive].root;
  DirectoryText(current_names, dos_directory);
  return true;
}

}  // namespace dos

/*
 * Opens the folders behind the drive letters on Windows and walks a DOS path down to a host entry,
 * holding a handle on each folder it passes. StartDrives fills the drive table and settles the
 * current drive and its names, the state that the later calls share. LocateOnHost resolves a path
 * against that state, opens the drive's root if needed and goes down name by name with Find and
 * OpenFolder. The handles gathered on the way keep the path text true until ReleaseHostLocation
 * closes them, so a location is released only after its last use.
 */
#include "platform/files/dos_drives_windows.h"

#include <windows.h>

#include <string>

#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/wide_text_windows.h"

namespace dos {

namespace {

constexpr int LetterCount = 26;
constexpr int StartDrive = LetterCount;  // the starting directory, without a letter

// Folders are held sharing no deletion: while a handle is open, nobody
// renames, removes or swaps the folder.
constexpr DWORD ShareHoldingPlace = FILE_SHARE_READ | FILE_SHARE_WRITE;
// For handles that only read an entry's attributes and are closed at once; they hold nothing in
// place.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// root_handle, not root, tells whether the drive is open: for a letter without a mapping Resolve
// writes root before it tries to open it.
struct Drive {
  bool mapped = false;  // by HERO_DRIVE_X; otherwise the machine's own letter
  std::wstring folder;  // as mapped, made absolute
  std::wstring root;    // "\\?\" form ending in '\'; empty until the drive is found
  HANDLE root_handle = INVALID_HANDLE_VALUE;
};

// Slots 0 to 25 are A to Z, slot 26 is the starting directory.
Drive drives[LetterCount + 1];
int current_drive = StartDrive;
Names current_names;

std::wstring WithSlash(std::wstring path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}

// The path a handle stands for, "\\?\" form, ending in '\'; empty when the system gives none.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return {};
    // On success the size leaves out the closing zero and so is below the buffer's. A buffer too
    // small yields the size needed instead, and the loop asks again with that much room.
    if (size < path.size()) {
      path.resize(size);
      return WithSlash(path);
    }
    path.resize(size + 1);
  }
}

bool InfoOf(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO& info) {
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) != 0;
}

// Symlinks and junctions are name surrogates. Other reparse points hold their own content and pass
// as plain files or folders. The tag means something only when the attribute is set.
bool StandsForAnotherName(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag);
}

// Opens a folder to go through and hold; a reparse point is opened itself,
// never followed, unless follow is true (a drive's mapped folder).
HANDLE OpenFolder(const std::wstring& path, bool follow) {
  // CreateFileW opens a directory only with backup semantics.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  // An open for attributes alone takes no part in Windows' sharing checks. The right to list, or
  // to traverse in the second try, is what makes the withheld delete sharing count.
  HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, ShareHoldingPlace, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  // A folder that may be gone through but not listed.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    handle = CreateFileW(path.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES, ShareHoldingPlace, nullptr, OPEN_EXISTING,
                         flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  FILE_ATTRIBUTE_TAG_INFO info;
  // The open also succeeds on a plain file and, with follow false, on a link itself. Asking the
  // handle rather than the path means the entry checked is the one held.
  if (!InfoOf(handle, info) || (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (!follow && StandsForAnotherName(info.FileAttributes, info.ReparseTag))) {
    CloseHandle(handle);
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// Success is kept, failure is not: a drive that could not be opened is tried again at the next
// call.
bool Resolve(Drive& drive, int index) {
  if (drive.root_handle != INVALID_HANDLE_VALUE) return true;
  if (drive.mapped) {
    // The mapping's own link is followed here, this once.
    drive.root_handle = OpenFolder(drive.folder, true);
    if (drive.root_handle == INVALID_HANDLE_VALUE) return false;
    drive.root = FinalPath(drive.root_handle);
  } else {
    // Index 2 gives "\\?\C:\".
    drive.root = std::wstring(L"\\\\?\\") + static_cast<wchar_t>(L'A' + index) + L":\\";
    drive.root_handle = OpenFolder(drive.root, true);
  }
  // The walk builds its paths as text from root, so a handle without a path is of no use and is
  // given up.
  if (drive.root.empty() && drive.root_handle != INVALID_HANDLE_VALUE) {
    CloseHandle(drive.root_handle);
    drive.root_handle = INVALID_HANDLE_VALUE;
  }
  return drive.root_handle != INVALID_HANDLE_VALUE;
}

// 0 when the drive's root is open, the status otherwise.
int OpenRoot(int index) {
  Drive& drive = drives[index];
  if (drive.root_handle != INVALID_HANDLE_VALUE) return 0;
  // The starting directory is opened by StartDrives alone; there is no second try here.
  if (index == StartDrive) return DosNotReady;
  if (!drive.mapped) {
    wchar_t root[] = {static_cast<wchar_t>(L'A' + index), L':', L'\\', 0};
    // Separates a letter the machine does not have (invalid drive) from one it has but cannot open
    // now, such as a drive without a disk (not ready).
    UINT type = GetDriveTypeW(root);
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return DosInvalidDrive;
  }
  return Resolve(drive, index) ? 0 : DosNotReady;
}

// What a listed entry is; a link counts, as the file it leads to, only when
// links are followed.
EntryKind KindOfListed(const std::wstring& folder, const WIN32_FIND_DATAW& data, Links links, bool& is_link) {
  is_link = false;
  DWORD attributes = data.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Missing;
  // dwReserved0 holds the reparse tag when the entry is a reparse point.
  if (!StandsForAnotherName(attributes, data.dwReserved0))
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory : EntryKind::File;
  if (links != Links::FollowedToFiles) return EntryKind::Missing;
  // Without backup semantics a link to a folder does not open.
  HANDLE target = CreateFileW((folder + data.cFileName).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (target == INVALID_HANDLE_VALUE) return EntryKind::Missing;
  FILE_ATTRIBUTE_TAG_INFO info;
  // A link may also lead to a device or a pipe; only a file on disk counts.
  bool file = GetFileType(target) == FILE_TYPE_DISK && InfoOf(target, info) &&
              (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(target);
  is_link = file;
  return file ? EntryKind::File : EntryKind::Missing;
}

// A folder that may be gone through but not listed: only the exact spelling is found.
EntryKind FindExactSpelling(const std::wstring& folder, const Name& name, std::wstring& host_name) {
  char spelling[HostSpellingSize];
  HostSpelling(name, spelling);
  std::wstring wide = WideOf(spelling);
  HANDLE handle = CreateFileW((folder + wide).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return EntryKind::Missing;
  FILE_ATTRIBUTE_TAG_INFO info;
  EntryKind kind = EntryKind::Missing;
  if (InfoOf(handle, info) && !StandsForAnotherName(info.FileAttributes, info.ReparseTag))
    kind = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory : EntryKind::File;
  CloseHandle(handle);
  if (kind != EntryKind::Missing) host_name = wide;
  return kind;
}

// Looks for name in the folder without regard to case. Of entries that
// differ only in case the smallest spelling wins, the capitals' when present.
EntryKind Find(const std::wstring& folder, const Name& name, std::wstring& host_name, Links links, bool& found_link) {
  host_name.clear();
  found_link = false;
  WIN32_FIND_DATAW data;
  HANDLE scan = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  // An empty drive's root lists not even ".", so the scan itself fails there; that is Missing like
  // other failures, and only a refused listing gets the second way.
  if (scan == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_ACCESS_DENIED ? FindExactSpelling(folder, name, host_name) : EntryKind::Missing;
  EntryKind found = EntryKind::Missing;
  std::string best;
  do {
    std::string spelling;
    Name seen;
    if (!Utf8Of(data.cFileName, spelling) || !NameFromHost(spelling, seen) || seen.View() != name.View()) continue;
    bool is_link = false;
    EntryKind kind = KindOfListed(folder, data, links, is_link);
    if (kind == EntryKind::Missing) continue;
    // Compared byte by byte, "DATA" comes before "Data" and "data", so the choice does not hang on
    // the order of the listing.
    if (found == EntryKind::Missing || spelling < best) {
      best = spelling;
      host_name = data.cFileName;
      found = kind;
      found_link = is_link;
    }
  } while (FindNextFileW(scan, &data));
  FindClose(scan);
  return found;
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
  // The ordinal comparison folds case without regard to language. It returns 0 on failure, which
  // counts as unequal.
  return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                      static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// root ends in '\'; so does path.
bool IsInside(const std::wstring& path, const std::wstring& root, std::wstring_view& rest) {
  // The closing backslashes make only whole names match: "C:\GAME\" is no prefix of "C:\GAMES\",
  // while "C:\GAME\DATA\" leaves "DATA\". rest points into path and must not outlive it.
  if (path.size() < root.size() || !EqualIgnoringCase(std::wstring_view(path).substr(0, root.size()), root))
    return false;
  rest = std::wstring_view(path).substr(root.size());
  return true;
}

// "DATA\MAPS\" gives two names, an empty rest none and still true. On false, names may hold the
// pieces read so far, so the caller has to clear it.
bool NamesOfHostPath(std::wstring_view rest, Names& names) {
  names = Names{};
  while (!rest.empty()) {
    size_t slash = rest.find(L'\\');
    std::wstring_view piece = rest.substr(0, slash);
    rest.remove_prefix(slash == std::wstring_view::npos ? rest.size() : slash + 1);
    if (piece.empty()) continue;
    std::string spelling;
    if (names.count == MaxNames || !Utf8Of(piece, spelling) || !NameFromHost(spelling, names.names[names.count]))
      return false;
    ++names.count;
  }
  return true;
}

// The folder a located path names, opened to be held; INVALID_HANDLE_VALUE when it is none.
HANDLE OpenNamedFolder(const HostLocation& location) {
  if (!location.has_leaf) {
    // A duplicate, so that the caller closes what it gets in either case without closing the
    // drive's root.
    HANDLE copy = INVALID_HANDLE_VALUE;
    HANDLE self = GetCurrentProcess();
    HANDLE folder = location.held.empty() ? drives[location.drive].root_handle : location.held.back();
    return DuplicateHandle(self, folder, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) ? copy : INVALID_HANDLE_VALUE;
  }
  if (location.kind != EntryKind::Directory) return INVALID_HANDLE_VALUE;
  return OpenFolder(location.Entry(), false);
}

// The start lies on a drive when it is inside the drive's root with DOS
// names all the way down, and those names lead back to it.
void FindCurrentDrive() {
  const std::wstring& start = drives[StartDrive].root;
  int best = -1;
  std::wstring_view best_rest;
  for (int i = 0; i < LetterCount; ++i) {
    std::wstring_view rest;
    Drive& drive = drives[i];
    // In "\\?\C:\GAMES\" the letter stands at index 4 and the colon at 5. A letter without a
    // mapping is opened only when the start lies on it, so other drives are not touched; a
    // "\\?\UNC\" path fits none.
    if (drive.mapped ? drive.root.empty() : !(start.size() > 6 && towupper(start[4]) == L'A' + i && start[5] == L':'))
      continue;
    if (!drive.mapped && OpenRoot(i) != 0) continue;
    if (!IsInside(start, drive.root, rest)) continue;
    // The deepest root wins: with D: mapped to C:\GAMES, a start in C:\GAMES\HERO is D:\HERO.
    // Between equal roots the earlier letter stays.
    if (best < 0 || drive.root.size() > drives[best].root.size()) {
      best = i;
      best_rest = rest;
    }
  }
  if (best < 0 || !NamesOfHostPath(best_rest, current_names)) {
    current_names = Names{};
    return;
  }
  // Set before the walk, because LocateOnHost resolves "." against the current drive and names. If
  // the walk ends elsewhere or fails, both are put back.
  current_drive = best;
  HostLocation here;
  HANDLE folder = LocateOnHost(".", here) == 0 ? OpenNamedFolder(here) : INVALID_HANDLE_VALUE;
  if (folder == INVALID_HANDLE_VALUE || !SameEntry(folder, drives[StartDrive].root_handle)) {
    current_drive = StartDrive;
    current_names = Names{};
  }
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  ReleaseHostLocation(here);
}

// The folder holding the leaf: the last one passed, or the drive's root when the leaf lies
// directly in it. The handle stays with its owner and is not for the caller to close.
HANDLE FolderOf(const HostLocation& location) {
  return location.held.empty() ? drives[location.drive].root_handle : location.held.back();
}

}  // namespace

// Compares volume and file index, so different spellings or links to one folder are equal. When
// either handle cannot be queried the answer is false.
bool SameEntry(void* a, void* b) {
  BY_HANDLE_FILE_INFORMATION x, y;
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

std::wstring PlainPath(const std::wstring& path) {
  // Tested first, since the shorter prefix fits these paths too. Cutting 7 characters keeps one
  // backslash: "\\?\UNC\host\share\" becomes "\\host\share\".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

void ReleaseDrives() {
  for (Drive& drive : drives) {
    if (drive.root_handle != INVALID_HANDLE_VALUE) CloseHandle(drive.root_handle);
    drive = Drive{};
  }
}

void StartDrives() {
  ReleaseDrives();
  current_drive = StartDrive;
  current_names = Names{};
  Drive& start = drives[StartDrive];
  start.mapped = true;
  // The starting directory as it is, not by its name.
  start.root_handle = OpenFolder(L".", true);
  if (start.root_handle != INVALID_HANDLE_VALUE) start.root = FinalPath(start.root_handle);
  for (int i = 0; i < LetterCount; ++i) {
    const std::string& folder = HostEnv().drive_folders[i];
    if (folder.empty()) continue;
    Drive& drive = drives[i];
    drive.mapped = true;
    std::wstring wide = WideOf(folder);
    wchar_t full[MAX_PATH * 4];
    // Made absolute now, while the starting directory is still current; a later change of
    // directory would give a relative folder another meaning. A result of 0 or one beyond the
    // buffer leaves the text as given.
    DWORD size = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    drive.folder = size > 0 && size < std::size(full) ? std::wstring(full, size) : wide;
    // A failure is no error here: the letter stays mapped, and OpenRoot tries again when it is
    // used. It has to come before FindCurrentDrive, which passes over mapped drives without a
    // root.
    Resolve(drive, i);
  }
  FindCurrentDrive();
}

int LocateOnHost(std::string_view text, HostLocation& out, Links leaf_links) {
  // Closes what an earlier walk left in out, so one location can serve again.
  ReleaseHostLocation(out);
  out = HostLocation{};
  int index = 0;
  if (int status = ResolvePath(text, current_drive, current_names, &index, out.names); status != 0) return status;
  out.drive = index;
  if (int status = OpenRoot(index); status != 0) return status;
  out.folder = drives[index].root;
  // Goes through all names but the last: for \DATA\MAPS\E1 it opens DATA and MAPS, and E1 becomes
  // the leaf.
  for (int i = 0; i + 1 < out.names.count; ++i) {
    std::wstring host_name;
    bool is_link = false;
    EntryKind kind = Find(out.folder, out.names.names[i], host_name, Links::Hidden, is_link);
    HANDLE next = kind == EntryKind::Directory ? OpenFolder(out.folder + host_name, false) : INVALID_HANDLE_VALUE;
    if (next == INVALID_HANDLE_VALUE) {
      ReleaseHostLocation(out);
      return DosPathNotFound;
    }
    // Kept open until release: the next name is opened by its full path text, which stays true
    // only while no folder above it can be renamed or swapped.
    out.held.push_back(next);
    out.folder += host_name + L"\\";
  }
  if (out.names.count > 0) {
    out.has_leaf = true;
    out.leaf = out.names.names[out.names.count - 1];
    // Links are read only where the kit lies: in the starting directory itself.
    if (leaf_links == Links::FollowedToFiles && !SameEntry(FolderOf(out), drives[StartDrive].root_handle))
      leaf_links = Links::Hidden;
    // A leaf that does not exist is not an error: the status is 0 and kind is Missing.
    out.kind = Find(out.folder, out.leaf, out.host_name, leaf_links, out.leaf_is_link);
  }
  return 0;
}

// Closes the folders passed, not the drive's root, which belongs to the drive table. A second call
// finds the list empty and does nothing.
void ReleaseHostLocation(HostLocation& location) {
  for (void* handle : location.held) CloseHandle(handle);
  location.held.clear();
}

int ChangeCurrentDirectory(std::string_view path) {
  HostLocation location;
  int status = LocateOnHost(path, location);
  if (status == 0) {
    std::wstring target = location.has_leaf ? location.Entry() : location.folder;
    // Held across the change of directory, which goes by path, so the folder checked is still the
    // one at that path.
    HANDLE held = OpenNamedFolder(location);
    if (held == INVALID_HANDLE_VALUE) {
      status = DosPathNotFound;
    } else if (!SetCurrentDirectoryW(PlainPath(target).c_str())) {
      status = DosAccessDenied;
    } else {
      // Set only once Windows has taken the directory, so after a failure the DOS and host
      // directories still agree.
      current_drive = location.drive;
      current_names = location.names;
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  }
  ReleaseHostLocation(location);
  return status;
}

bool CurrentPlace(char& letter, std::string& drive_folder, std::string& dos_directory) {
  // On false the three results are left untouched.
  if (current_drive == StartDrive || drives[current_drive].root.empty()) return false;
  letter = static_cast<char>('A' + current_drive);
  std::wstring root = PlainPath(drives[current_drive].root);
  if (root.size() > 3 && root.back() == L'\\') root.pop_back();  // "C:\" keeps its backslash
  drive_folder = Utf8Of(root);
  DirectoryText(current_names, dos_directory);
  return true;
}

}  // namespace dos

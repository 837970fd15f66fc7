// From an archive to the folder INSTALL runs in, on Windows: a ZIP (also
// behind a self-extracting stub) is read here, with zlib, entries stored
// or deflated, after the same listing checks, cap and private folder as on
// Linux; the kinds Windows has no unpacker for here, and PKZIP 1.x's
// methods, are refused by name with the advice to unpack them first.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/hopping-hero-install/archive_install.h"
#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/game_walk.h"
#include "commands/hopping-hero-install/listing_check.h"
#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/hopping-hero-install/zip_directory.h"
#include "commands/launch/launch.h"
#include "installer/game_files.h"
#include "platform/files/dos_drives.h"
#include "platform/files/wide_text_windows.h"

namespace unpack {

namespace {

constexpr uint64_t ZipDirectoryAtMostBytes = 64 * 1024 * 1024;
constexpr size_t LocalHeadBytes = 30;
constexpr uint16_t Stored = 0, Deflated = 8;

std::string unpack_folder;  // the private folder, while there is one
volatile LONG interrupted = 0;

BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&interrupted, 1);
  return TRUE;
}

bool ReadAt(HANDLE file, uint64_t at, size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  size_t got = 0;
  while (got < count) {
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at + got);
    where.OffsetHigh = static_cast<DWORD>((at + got) >> 32);
    DWORD moved = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - got, 1 << 20));
    if (!ReadFile(file, bytes.data() + got, chunk, &moved, &where) || moved == 0) break;
    got += moved;
  }
  bytes.resize(got);
  return got == count;
}

uint32_t Le(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// PKZIP 1.x's methods by the names its users knew them by.
const char* MethodName(uint16_t method) {
  if (method == 1) return "shrink";
  if (method >= 2 && method <= 5) return "reduce";
  if (method == 6) return "implode";
  return nullptr;
}

// A name Windows would read as something else: a stream (":"), a device,
// a character no file name holds, or a step ending in a dot or blank.
bool IsNoWindowsName(const std::string& name) {
  std::string_view rest = name;
  while (!rest.empty()) {
    size_t end = rest.find_first_of("/\\");
    std::string_view step = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (step.empty()) continue;
    if (step.back() == '.' || step.back() == ' ') return true;
    for (char c : step)
      if (static_cast<unsigned char>(c) < 0x20 || std::string_view(":*?\"<>|").find(c) != std::string_view::npos)
        return true;
    std::string base(step.substr(0, step.find('.')));
    for (char& c : base) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    for (const char* device : {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                               "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"})
      if (base == device) return true;
  }
  return false;
}

// The folders of path below root, made as needed.
std::string MakeFoldersFor(const std::string& root, const std::string& name, bool whole) {
  std::string path = root;
  std::string_view rest = name;
  while (!rest.empty()) {
    size_t end = rest.find_first_of("/\\");
    std::string step(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (step.empty()) continue;
    path = launch::JoinPath(path, step);
    if (rest.empty() && !whole) break;
    CreateDirectoryW(WideOf("\\\\?\\" + path).c_str(), nullptr);
  }
  return path;
}

enum class Unpacked { Whole, Damaged, OverCap, Interrupted, NotWritten };

// Writes one entry's bytes, inflating a deflated one, counting against the cap.
Unpacked UnpackEntry(HANDLE archive, const ZipEnd& end, const ZipEntry& entry, const std::string& path, uint64_t& total,
                     uint64_t cap_bytes) {
  std::string head;
  uint64_t local_at = entry.local_at + static_cast<uint64_t>(end.shift);
  if (!ReadAt(archive, local_at, LocalHeadBytes, head) || head.compare(0, 4, "PK\3\4") != 0) return Unpacked::Damaged;
  uint64_t data_at = local_at + LocalHeadBytes + Le(head, 26, 2) + Le(head, 28, 2);
  HANDLE out = CreateFileW(WideOf("\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_EXISTS ? Unpacked::Damaged : Unpacked::NotWritten;
  z_stream stream = {};
  bool inflating = entry.method == Deflated;
  if (inflating && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    CloseHandle(out);
    return Unpacked::NotWritten;
  }
  Unpacked result = Unpacked::Whole;
  uLong crc = crc32(0, nullptr, 0);
  uint64_t written = 0, read = 0;
  std::string packed;
  std::vector<Bytef> block(1 << 16);
  bool ended = false;
  while (result == Unpacked::Whole && !ended) {
    if (interrupted) {
      result = Unpacked::Interrupted;
      break;
    }
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(entry.packed_bytes - read, 1 << 16));
    if (chunk == 0 && !inflating) break;
    if (chunk > 0 && !ReadAt(archive, data_at + read, chunk, packed)) {
      result = Unpacked::Damaged;
      break;
    }
    read += chunk;
    std::string_view produced;
    if (!inflating) {
      produced = std::string_view(packed.data(), chunk);
      ended = read == entry.packed_bytes;
    }
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(inflating ? chunk : 0);
    do {
      if (inflating) {
        stream.next_out = block.data();
        stream.avail_out = static_cast<uInt>(block.size());
        int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) ended = true;
        if (status != Z_OK && status != Z_STREAM_END && !(status == Z_BUF_ERROR && chunk == 0)) {
          result = Unpacked::Damaged;
          break;
        }
        produced = std::string_view(reinterpret_cast<char*>(block.data()), block.size() - stream.avail_out);
        if (chunk == 0 && produced.empty() && !ended) {
          result = Unpacked::Damaged;  // the data ends before the stream does
          break;
        }
      }
      written += produced.size();
      total += produced.size();
      if (total > cap_bytes) {
        result = Unpacked::OverCap;
        break;
      }
      if (written > entry.size_bytes) {
        result = Unpacked::Damaged;
        break;
      }
      crc = crc32(crc, reinterpret_cast<const Bytef*>(produced.data()), static_cast<uInt>(produced.size()));
      DWORD moved = 0;
      if (!produced.empty() &&
          (!WriteFile(out, produced.data(), static_cast<DWORD>(produced.size()), &moved, nullptr) ||
           moved != produced.size())) {
        result = Unpacked::NotWritten;
        break;
      }
    } while (inflating && !ended && stream.avail_out == 0);
  }
  if (inflating) inflateEnd(&stream);
  if (!CloseHandle(out) && result == Unpacked::Whole) result = Unpacked::NotWritten;
  if (result == Unpacked::Whole && (written != entry.size_bytes || crc != entry.crc)) result = Unpacked::Damaged;
  return result;
}

// Removes a tree, read-only files too; false when something stayed.
bool RemoveTreeAt(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE scan = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (scan != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring entry = path + L"\\" + name;
      SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
      bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                    (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      if (folder) {
        RemoveTreeAt(entry);
      } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveDirectoryW(entry.c_str());  // a junction goes, never what it leads to
      } else {
        DeleteFileW(entry.c_str());
      }
    } while (FindNextFileW(scan, &data));
    FindClose(scan);
  }
  return RemoveDirectoryW(path.c_str()) != 0;
}

bool MakePrivateFolder(std::string& folder) {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return false;
  std::string parent = Utf8Of(std::wstring_view(temp, length));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    folder = launch::JoinPath(parent, "hopping-hero-install." + std::to_string(GetCurrentProcessId()) + "-" +
                                          std::to_string(GetTickCount() + attempt));
    if (CreateDirectoryW(WideOf(folder).c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

void CollectFiles(const std::string& folder, const std::string& relative, int depth, GameWalk& walk) {
  std::vector<std::string> files, folders;
  WIN32_FIND_DATAW data;
  HANDLE scan = FindFirstFileExW(WideOf("\\\\?\\" + launch::JoinPath(folder, "*")).c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, 0);
  if (scan == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = Utf8Of(data.cFileName);
    if (name == "." || name == "..") continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (walk.sets.odd.empty()) walk.sets.odd = relative + name;
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      folders.push_back(name);
    } else {
      files.push_back(name);
    }
  } while (FindNextFileW(scan, &data));
  FindClose(scan);
  TallyFolder(files, relative, walk);
  for (const std::string& sub : folders)
    if (depth < GameFolderDepthAtMost)
      CollectFiles(launch::JoinPath(folder, sub), relative + sub + "/", depth + 1, walk);
}

std::string Where(const std::string& relative) { return relative.empty() ? "its top folder" : relative; }

// Reads the ZIP's directory, checks it, unpacks it into folder; 0, or Refuse's 1.
int UnpackZip(std::string_view command, const std::string& given, HANDLE archive, const std::string& tail,
              uint64_t size_bytes, const std::string& folder) {
  ZipEnd end;
  std::string directory;
  std::vector<ZipEntry> entries;
  if (!FindZipEnd(tail, size_bytes, end) || end.directory_bytes > ZipDirectoryAtMostBytes ||
      !ReadAt(archive, end.directory_at, static_cast<size_t>(end.directory_bytes), directory) ||
      !ReadZipDirectory(directory, entries))
    return Refuse(command,
                  given + " is damaged, a ZIP archive whose list of files cannot be read; nothing is installed");
  Listing listing;
  listing.status = ListingStatus::Listed;
  listing.sizes_known = true;
  for (const ZipEntry& entry : entries) {
    listing.entries.push_back({entry.name, entry.size_bytes, entry.link});
    if (const char* method = MethodName(entry.method)) {
      return Refuse(command, given + ": " + entry.name + " is packed with PKZIP's \"" + method +
                                 "\" method, which hopping-hero-install does not unpack; unpack it with PKUNZIP "
                                 "(under DOSBox) and install from that folder");
    }
    if (entry.method != Stored && entry.method != Deflated) {
      return Refuse(command, given + ": " + entry.name + " is packed with a method (" + std::to_string(entry.method) +
                                 ") hopping-hero-install does not unpack; unpack it with another tool (7-Zip) and "
                                 "install from that folder");
    }
    if ((entry.flags & 1) != 0)
      return Refuse(command, given + ": " + entry.name + " is encrypted; unpack it with its password first");
  }
  uint64_t cap_bytes = UnpackCapBytes(size_bytes);
  if (int refused = CheckListing(command, given, listing, cap_bytes)) return refused;
  for (const ZipEntry& entry : entries) {
    if (IsNoWindowsName(entry.name))
      return Refuse(command, given + ": its entry " + entry.name +
                                 " is no file name Windows can hold; unpack it with another tool and install from "
                                 "that folder");
  }
  uint64_t total = 0;
  for (const ZipEntry& entry : entries) {
    bool is_folder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');
    std::string path = MakeFoldersFor(folder, entry.name, is_folder);
    if (is_folder || path == folder) continue;
    switch (UnpackEntry(archive, end, entry, path, total, cap_bytes)) {
      case Unpacked::Whole:
        break;
      case Unpacked::Damaged:
        return Refuse(command, given + " is damaged or incomplete (" + entry.name + "); nothing is installed");
      case Unpacked::OverCap:
        return Refuse(command, given + " unpacks to more than the " + SizeText(cap_bytes) +
                                   " hopping-hero-install unpacks from it (200 times its size, at least 64 MiB, at "
                                   "most 1 GiB); nothing is installed");
      case Unpacked::Interrupted:
        RemoveUnpackFolder();
        return 130;
      case Unpacked::NotWritten:
        return Refuse(command, "cannot unpack " + given + " into " + folder + "; nothing is installed");
    }
  }
  return 0;
}

bool SameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Two spellings of one name meet only in a folder Windows keeps case-sensitive.
FolderGameFiles LookInFolder(const std::string& folder) {
  FolderGameFiles files;
  std::vector<std::string> entries = launch::FolderEntries(folder);
  for (std::string_view wanted : GameFileList) {
    std::vector<std::string> spelled;
    for (const std::string& entry : entries)
      if (SameInAnyCase(entry, wanted)) spelled.push_back(entry);
    if (spelled.empty()) files.missing.push_back(wanted);
    if (spelled.size() >= 2 && files.doubled.empty()) {
      std::sort(spelled.begin(), spelled.end());
      files.doubled = wanted;
      files.spellings[0] = spelled[0];
      files.spellings[1] = spelled[1];
    }
  }
  return files;
}

int UnpackGameArchive(std::string_view command, const std::string& given, const std::string& absolute,
                      std::string& game_folder) {
  HANDLE file = CreateFileW(WideOf(absolute).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size = {};
  if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    launch::Complain(command, "cannot read " + given);
    return 1;
  }
  auto size_bytes = static_cast<uint64_t>(size.QuadPart);
  size_t head_bytes = size_bytes < ArchiveHeadBytes ? static_cast<size_t>(size_bytes) : ArchiveHeadBytes;
  size_t tail_bytes = size_bytes < ArchiveTailBytes ? static_cast<size_t>(size_bytes) : ArchiveTailBytes;
  std::string head, tail;
  ArchiveKind kind = ArchiveKind::Unknown;
  if (ReadAt(file, 0, head_bytes, head) && ReadAt(file, size_bytes - tail_bytes, tail_bytes, tail))
    kind = RecognizeArchive(head, tail, size_bytes);
  if (kind == ArchiveKind::Unknown) {
    CloseHandle(file);
    launch::Complain(command, given + " is not an archive or disk image that hopping-hero-install can read");
    return 1;
  }
  if (kind != ArchiveKind::Zip && kind != ArchiveKind::ZipBehindStub) {
    CloseHandle(file);
    launch::Complain(command, given + " is " + KindName(kind) +
                                  ", which hopping-hero-install does not unpack on Windows; unpack it first "
                                  "(with 7-Zip, for example) and run hopping-hero-install in the folder of the "
                                  "game's ten files");
    return 1;
  }
  std::string root;
  if (!MakePrivateFolder(root)) {
    CloseHandle(file);
    launch::Complain(command, "cannot make a private folder to unpack " + given + " into (TMP names where it goes)");
    return 1;
  }
  unpack_folder = root;
  SetConsoleCtrlHandler(NoteInterrupt, TRUE);
  int refused = UnpackZip(command, given, file, tail, size_bytes, root);
  CloseHandle(file);
  if (refused != 0) return refused;

  GameWalk walk;
  CollectFiles(root, "", 0, walk);
  GameSets sets = FinishWalk(walk);
  if (!sets.odd.empty()) {
    return Refuse(command, given + ": " + sets.odd +
                               " came out as a link or a special file, which hopping-hero-install does not use; "
                               "nothing is installed");
  }
  if (sets.full.size() >= 2) {
    return Refuse(command, given + " holds the game's files twice, in " + Where(sets.full[0]) + " and in " +
                               Where(sets.full[1]) +
                               "; unpack it and run hopping-hero-install in the folder of the one to install");
  }
  if (sets.full.empty()) {
    std::string list;
    for (std::string_view missing : sets.missing) list += (list.empty() ? "" : ", ") + std::string(missing);
    return Refuse(command, given + " lacks game files INSTALL copies: " + list +
                               ".\nGive the archive that holds the game's ten files, "
                               "or install the demo: hopping-hero-install --demo");
  }
  game_folder = sets.full[0].empty() ? root : launch::JoinPath(root, sets.full[0]);
  return 0;
}

// Ctrl-C and Ctrl-Break during the unpacking end it there (UnpackZip), not after.
void EndOnPendingSignal() {}

void RemoveUnpackFolder() {
  if (unpack_folder.empty()) return;
  SetConsoleCtrlHandler(NoteInterrupt, FALSE);
  // Windows removes no folder that is a process's current directory, and
  // INSTALL ran in this one; nor one the file layer holds open as the
  // drive it started on, which it lets go when it starts again elsewhere.
  std::wstring folder = WideOf(unpack_folder);
  SetCurrentDirectoryW(folder.substr(0, folder.find_last_of(L'\\') + 1).c_str());
  dos::StartDrives();
  RemoveTreeAt(L"\\\\?\\" + folder);
  unpack_folder.clear();
}

}  // namespace unpack

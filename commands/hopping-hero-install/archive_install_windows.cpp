// From an archive to the folder INSTALL runs in, on Windows: the file's
// kind told by its content as on Linux. A ZIP is read here, stored and
// deflated entries unpacked into the private folder after the same checks
// of its directory as on Linux; other kinds and methods are refused by
// name, with the advice to unpack them first.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "commands/hopping-hero-install/archive_install.h"
#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/entry_names.h"
#include "commands/hopping-hero-install/game_set_finder.h"
#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/hopping-hero-install/zip_directory.h"
#include "commands/hopping-hero-install/zip_inflate.h"
#include "commands/launch/launch.h"
#include "platform/files/wide_text_windows.h"

namespace unpack {

namespace {

constexpr size_t LocalHeadBytes = 30;
constexpr char UnpackFirst[] =
    "; unpack it first (7-Zip reads it) and run hopping-hero-install in the folder of the game's ten files";
constexpr char CapWords[] =
    " hopping-hero-install unpacks from it (200 times its size, at least 64 MiB, at most 1 GiB); nothing is "
    "installed";

bool ReadAt(HANDLE file, uint64_t at, size_t count, char* bytes, size_t& got) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD moved = 0;
  got = 0;
  if (count == 0) return true;
  if (!ReadFile(file, bytes, static_cast<DWORD>(count), &moved, &where)) return GetLastError() == ERROR_HANDLE_EOF;
  got = moved;
  return true;
}

bool ReadAt(HANDLE file, uint64_t at, size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  size_t got = 0;
  if (!ReadAt(file, at, count, bytes.data(), got)) return false;
  bytes.resize(got);
  return true;
}

std::string Size(uint64_t bytes) {
  constexpr uint64_t MiB = 1024 * 1024;
  if (bytes >= 1024 * MiB && bytes % (1024 * MiB) == 0) return std::to_string(bytes / (1024 * MiB)) + " GiB";
  if (bytes >= MiB) return std::to_string((bytes + MiB - 1) / MiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string Where(const std::string& relative) { return relative.empty() ? "its top folder" : relative; }

int Refuse(std::string_view command, const std::string& text) {
  RemoveUnpackFolder();
  launch::Complain(command, text);
  return 1;
}

int NoRoom(std::string_view command, const std::string& given, const std::string& root, const std::string& needs) {
  return Refuse(command, "there is no room to unpack " + given + " in " + root.substr(0, root.rfind('\\')) + needs +
                             "; make room, or name a folder with more in TEMP; nothing is installed");
}

std::string WindowsPath(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// What the directory forbids, before anything is written: names that climb
// out or that Windows would write elsewhere, links, locked entries, methods
// not read here, and more than the cap.
int CheckDirectory(std::string_view command, const std::string& given, const std::vector<ZipEntry>& entries,
                   uint64_t cap_bytes, uint64_t& total) {
  total = 0;
  for (const ZipEntry& entry : entries) {
    std::string named = given + ": its entry " + entry.name;
    if (Climbs(entry.name))
      return Refuse(command, named + " would be written outside the folder it is unpacked into; nothing is installed");
    if (UnfitOnWindows(entry.name))
      return Refuse(command, named + " has a name Windows cannot give a file; nothing is installed");
    if (entry.link) {
      return Refuse(command,
                    named + " is a symbolic link, which hopping-hero-install does not unpack; nothing is installed");
    }
    if (entry.encrypted)
      return Refuse(command, named + " is encrypted, which hopping-hero-install does not unpack" + UnpackFirst);
    if (entry.method != ZipStored && entry.method != ZipDeflated) {
      return Refuse(command, named + " is packed with " + MethodName(entry.method) +
                                 ", which hopping-hero-install does not unpack on Windows" + UnpackFirst);
    }
    if (entry.size_bytes == Zip64Marker || entry.packed_bytes == Zip64Marker || entry.local_at == Zip64Marker)
      return Refuse(command, named + " is too large for hopping-hero-install to unpack" + UnpackFirst);
    total += entry.size_bytes;
  }
  if (total > cap_bytes)
    return Refuse(command, given + " would unpack to " + Size(total) + ", more than the " + Size(cap_bytes) + CapWords);
  return 0;
}

// Makes the folders on the way to name below root; false when one is a file.
bool MakeFolders(const std::string& root, const std::string& name) {
  for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1)) {
    std::wstring folder = WideOf(root + "\\" + name.substr(0, at));
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  }
  return true;
}

// One entry from the archive into the folder, through InflateEntry.
InflateEnd UnpackEntry(HANDLE archive, const ZipEntry& entry, int64_t off_by, HANDLE out, uint64_t& budget_bytes) {
  std::string head;
  uint64_t local_at = static_cast<uint64_t>(static_cast<int64_t>(entry.local_at) + off_by);
  if (!ReadAt(archive, local_at, LocalHeadBytes, head)) return InflateEnd::ReadFailed;
  if (head.size() < LocalHeadBytes || head.compare(0, 4, "PK\3\4") != 0) return InflateEnd::Damaged;
  auto le16 = [&](size_t at) {
    return static_cast<uint64_t>(static_cast<uint8_t>(head[at]) | static_cast<uint8_t>(head[at + 1]) << 8);
  };
  uint64_t at = local_at + LocalHeadBytes + le16(26) + le16(28);
  PackedEntry packed{entry.method, entry.packed_bytes, entry.size_bytes, entry.crc32};
  ReadBytes read = [&](char* buffer, size_t most, size_t& got) {
    EndOnPendingSignal();
    if (!ReadAt(archive, at, most, buffer, got)) return false;
    at += got;
    return true;
  };
  WriteBytes write = [&](const char* bytes, size_t count) {
    DWORD written = 0;
    return WriteFile(out, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count;
  };
  return InflateEntry(packed, read, write, budget_bytes);
}

int UnpackZip(std::string_view command, const std::string& given, HANDLE archive, uint64_t size_bytes,
              const std::string& tail, std::string& game_folder) {
  ZipEnd end;
  std::string directory;
  std::vector<ZipEntry> entries;
  if (!FindZipEnd(tail, size_bytes, end) || !ReadAt(archive, end.directory_at, end.directory_bytes, directory) ||
      directory.size() != end.directory_bytes || !ReadZipDirectory(directory, entries)) {
    return Refuse(command,
                  given + " is damaged, a ZIP archive whose list of files cannot be read; nothing is installed");
  }
  int64_t off_by = ZipOffsetsOffBy(tail, size_bytes, end);
  uint64_t cap_bytes = UnpackCapBytes(size_bytes);
  uint64_t listed_bytes = 0;
  if (int refused = CheckDirectory(command, given, entries, cap_bytes, listed_bytes)) return refused;
  std::string root;
  if (!MakeUnpackFolder(root)) {
    return Refuse(command, "cannot make a private folder to unpack " + given + " into: " + strerror(errno) +
                               " (TEMP names where it goes)");
  }
  std::string folder = root + "\\files";
  if (!CreateDirectoryW(WideOf(folder).c_str(), nullptr))
    return Refuse(command, "cannot make a private folder to unpack " + given + " into");
  ULARGE_INTEGER free_bytes = {};
  if (GetDiskFreeSpaceExW(WideOf(root).c_str(), &free_bytes, nullptr, nullptr) && listed_bytes > free_bytes.QuadPart) {
    return NoRoom(command, given, root,
                  ": it needs " + Size(listed_bytes) + ", and " + Size(free_bytes.QuadPart) + " are free there");
  }
  uint64_t budget_bytes = cap_bytes;
  for (const ZipEntry& entry : entries) {
    std::string name = WindowsPath(entry.name);
    bool is_folder = !name.empty() && name.back() == '\\';
    std::string cannot = "cannot unpack " + entry.name + " from " + given + " into " + root + "; nothing is installed";
    if (!MakeFolders(folder, name)) return Refuse(command, cannot);
    if (is_folder) continue;
    HANDLE out = CreateFileW(WideOf(folder + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        return Refuse(command, given + " holds " + entry.name +
                                   " twice, in spellings Windows takes for one name; unpack it, keep the one to "
                                   "install, and run hopping-hero-install in its folder");
      }
      if (error == ERROR_DISK_FULL) return NoRoom(command, given, root, "");
      return Refuse(command, cannot);
    }
    InflateEnd result = UnpackEntry(archive, entry, off_by, out, budget_bytes);
    bool closed = CloseHandle(out);
    switch (result) {
      case InflateEnd::Whole:
        if (!closed) return Refuse(command, cannot);
        break;
      case InflateEnd::OverCap:
        return Refuse(command, given + " unpacks to more than the " + Size(cap_bytes) + CapWords);
      case InflateEnd::WriteFailed:
        if (GetLastError() == ERROR_DISK_FULL) return NoRoom(command, given, root, "");
        return Refuse(command, cannot);
      case InflateEnd::ReadFailed:
        return Refuse(command, "cannot read " + given + "; nothing is installed");
      case InflateEnd::WrongCrc:
        return Refuse(command, given + " is damaged or incomplete: " + entry.name +
                                   " does not come out as it went in (its CRC differs); nothing is installed");
      case InflateEnd::WrongSize:
        return Refuse(command, given + " is damaged or incomplete: " + entry.name +
                                   " does not come out at the size its directory gives; nothing is installed");
      case InflateEnd::Damaged:
      case InflateEnd::UnknownMethod:
        return Refuse(command, given + " is damaged or incomplete: " + entry.name +
                                   " cannot be unpacked from it; nothing is installed");
    }
  }

  GameSets sets = FindGameSets(folder);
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
    for (std::string_view file : sets.missing) list += (list.empty() ? "" : ", ") + std::string(file);
    return Refuse(command, given + " lacks game files INSTALL copies: " + list +
                               ".\nGive the archive that holds the game's ten files, "
                               "or install the demo: hopping-hero-install --demo");
  }
  game_folder = sets.full[0].empty() ? folder : folder + "\\" + sets.full[0];
  return 0;
}

}  // namespace

int UnpackGameArchive(std::string_view command, const std::string& given, const std::string& absolute,
                      std::string& game_folder) {
  HANDLE file = CreateFileW(WideOf(absolute).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size = {};
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    launch::Complain(command, "cannot read " + given);
    return 1;
  }
  auto size_bytes = static_cast<uint64_t>(size.QuadPart);
  size_t head_bytes = size_bytes < ArchiveHeadBytes ? static_cast<size_t>(size_bytes) : ArchiveHeadBytes;
  size_t tail_bytes = size_bytes < ArchiveTailBytes ? static_cast<size_t>(size_bytes) : ArchiveTailBytes;
  std::string head, tail;
  ArchiveKind kind = ArchiveKind::Unknown;
  // Only a file on a disk is read: a pipe or a device named as the archive is none.
  if (GetFileType(file) == FILE_TYPE_DISK && ReadAt(file, 0, head_bytes, head) &&
      ReadAt(file, size_bytes - tail_bytes, tail_bytes, tail))
    kind = RecognizeArchive(head, tail, size_bytes);
  if (kind == ArchiveKind::Zip || kind == ArchiveKind::ZipBehindStub) {
    int status = UnpackZip(command, given, file, size_bytes, tail, game_folder);
    CloseHandle(file);
    return status;
  }
  CloseHandle(file);
  if (kind == ArchiveKind::Unknown) {
    launch::Complain(command, given + " is not an archive or disk image that hopping-hero-install can read");
    return 1;
  }
  launch::Complain(command, given + " is " + KindName(kind) +
                                ", which hopping-hero-install does not unpack on Windows; unpack it first "
                                "(7-Zip reads it) and run hopping-hero-install in the folder of the game's ten files");
  return 1;
}

}  // namespace unpack

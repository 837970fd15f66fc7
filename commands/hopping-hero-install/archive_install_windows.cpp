// From an archive to the folder INSTALL runs in, on Windows: the file's
// kind told by its content as on Linux. A ZIP (also behind a
// self-extractor's stub) is read here: its directory passes the same
// listing checks and cap as on Linux, and the names Windows would write
// elsewhere are refused; stored and deflated entries are unpacked into the
// private folder through InflateEntry. Other kinds, and the methods PKZIP
// 1.x and later tools added, are refused by name with the advice to unpack
// them first.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "commands/hopping-hero-install/archive_install.h"
#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/entry_names.h"
#include "commands/hopping-hero-install/game_walk.h"
#include "commands/hopping-hero-install/listing_check.h"
#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/hopping-hero-install/zip_directory.h"
#include "commands/hopping-hero-install/zip_inflate.h"
#include "commands/launch/launch.h"
#include "platform/files/wide_text_windows.h"

namespace unpack {

namespace {

// The directory's size is a number taken from the archive itself; UnpackZip holds it against this
// limit before setting aside memory for it.
constexpr uint64_t ZipDirectoryAtMostBytes = 64 * 1024 * 1024;
// The fixed part of a ZIP local header. The entry's name and extra field follow it, with their
// lengths at offsets 26 and 28.
constexpr size_t LocalHeadBytes = 30;
constexpr char UnpackFirst[] =
    "; unpack it first (7-Zip reads it) and run hopping-hero-install in the folder of the game's ten files";

// Reads up to count bytes from a given place, without relying on the handle's file pointer.
// Reaching the end of the file is a success with got below count; false means a real read error.
bool ReadAt(HANDLE file, uint64_t at, size_t count, char* bytes, size_t& got) {
  got = 0;
  while (got < count) {
    // The 64-bit place is split into two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    // It is worked out anew for each piece, as got grows.
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at + got);
    where.OffsetHigh = static_cast<DWORD>((at + got) >> 32);
    DWORD moved = 0;
    // Pieces of at most 1 MiB keep the count within a DWORD, however large a size_t the caller
    // asks for.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - got, 1 << 20));
    // With an OVERLAPPED given, a read that starts at the end of the file fails with
    // ERROR_HANDLE_EOF instead of returning 0 bytes, so that error is taken as the end.
    if (!ReadFile(file, bytes + got, chunk, &moved, &where)) return GetLastError() == ERROR_HANDLE_EOF;
    if (moved == 0) break;
    got += moved;
  }
  return true;
}

// False unless all count bytes were read.
bool ReadAt(HANDLE file, uint64_t at, size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  size_t got = 0;
  bool read = ReadAt(file, at, count, bytes.data(), got);
  bytes.resize(got);
  return read && got == count;
}

// needs is put straight after the folder's name, so it brings its own ": " or is empty. The last
// step of root is cut off to name the folder the user can make room in, not the private one inside
// it.
int NoRoom(std::string_view command, const std::string& given, const std::string& root, const std::string& needs) {
  return Refuse(command, "there is no room to unpack " + given + " in " + root.substr(0, root.rfind('\\')) + needs +
                             "; make room, or name a folder with more in TEMP; nothing is installed");
}

// What the directory forbids, before anything is written: locked entries
// and methods not read here, then what the listing forbids on every
// system, then names that Windows would write elsewhere.
int CheckDirectory(std::string_view command, const std::string& given, const std::vector<ZipEntry>& entries,
                   uint64_t cap_bytes, uint64_t& listed_bytes) {
  // The ZIP's directory is put into the form of a tool's listing, so that CheckListing can judge
  // it by the same rules as on Linux.
  Listing listing;
  listing.status = ListingStatus::Listed;
  listing.sizes_known = true;
  listed_bytes = 0;
  for (const ZipEntry& entry : entries) {
    std::string named = given + ": its entry " + entry.name;
    // Bit 0 of an entry's flags marks it as encrypted in the ZIP format.
    if ((entry.flags & 1) != 0)
      return Refuse(command, named + " is encrypted, which hopping-hero-install does not unpack" + UnpackFirst);
    if (entry.method != ZipStored && entry.method != ZipDeflated) {
      return Refuse(command, named + " is packed with " + MethodName(entry.method) +
                                 ", which hopping-hero-install does not unpack on Windows" + UnpackFirst);
    }
    listing.entries.push_back({entry.name, entry.size_bytes, entry.link});
    // The sum goes back to UnpackZip, which compares it with the free space.
    listed_bytes += entry.size_bytes;
  }
  if (int refused = CheckListing(command, given, listing, cap_bytes)) return refused;
  for (const ZipEntry& entry : entries) {
    if (UnfitOnWindows(entry.name)) {
      return Refuse(command, given + ": its entry " + entry.name + " is no file name Windows can hold" + UnpackFirst +
                                 "; nothing is installed");
    }
  }
  return 0;
}

// Makes the folders on the way to name (its '\' steps) below root; false
// when one is a file.
bool MakeFolders(const std::string& root, const std::string& name) {
  // Stops at each separator and makes the path up to there. For "a\b\c.txt" that is "a", then
  // "a\b"; the last step is left to the caller. A name ending in '\' gets all its folders made.
  for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1)) {
    std::wstring folder = WideOf(root + "\\" + name.substr(0, at));
    // A folder that exists is expected, since entries share folders. The same error is given when
    // a file has that name, hence the look at the attributes.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  }
  return true;
}

// One entry from the archive into out, through InflateEntry; an event
// that ends the command is acted on between two pieces.
InflateEnd UnpackEntry(HANDLE archive, const ZipEnd& end, const ZipEntry& entry, HANDLE out, uint64_t& budget_bytes) {
  std::string head;
  // The directory's offsets count from where the archive believes it starts; end.shift turns them
  // into places in this file.
  uint64_t local_at = entry.local_at + static_cast<uint64_t>(end.shift);
  // This ReadAt succeeds only with all 30 bytes, which is what lets le16 index head below without
  // a check of its own.
  if (!ReadAt(archive, local_at, LocalHeadBytes, head) || head.compare(0, 4, "PK\3\4") != 0) return InflateEnd::Damaged;
  // Two bytes, low one first: 0x34 0x12 gives 0x1234.
  auto le16 = [&](size_t at) {
    return static_cast<uint64_t>(static_cast<uint8_t>(head[at]) | static_cast<uint8_t>(head[at + 1]) << 8);
  };
  // The packed data follow the name and extra field. With a name of 8 bytes and no extra field
  // they begin at local_at + 38.
  uint64_t at = local_at + LocalHeadBytes + le16(26) + le16(28);
  // Each call goes on where the last one ended, because at is captured by reference. At the end of
  // the file it returns true with got 0.
  ReadBytes read = [&](char* buffer, size_t most, size_t& got) {
    EndOnPendingSignal();
    if (!ReadAt(archive, at, most, buffer, got)) return false;
    at += got;
    return true;
  };
  // A write that took fewer bytes than asked counts as failed, even where WriteFile itself reports
  // success.
  WriteBytes write = [&](const char* bytes, size_t count) {
    DWORD written = 0;
    return WriteFile(out, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count;
  };
  // Method, sizes and CRC are the directory's, the values CheckDirectory has judged; the local
  // header serves only to find the data.
  return InflateEntry({entry.method, entry.packed_bytes, entry.size_bytes, entry.crc}, read, write, budget_bytes);
}

// What one entry's end tells the user; 0 when it came out whole.
int TellEntryEnd(std::string_view command, const std::string& given, const std::string& root, const ZipEntry& entry,
                 InflateEnd end, uint64_t cap_bytes) {
  std::string cannot = "cannot unpack " + entry.name + " from " + given + " into " + root + "; nothing is installed";
  std::string damaged = given + " is damaged or incomplete: " + entry.name;
  switch (end) {
    case InflateEnd::Whole:
      return 0;
    case InflateEnd::OverCap:
      return Refuse(command, given + " unpacks to more than the " + SizeText(cap_bytes) +
                                 " hopping-hero-install unpacks from it (200 times its size, at least 64 MiB, at "
                                 "most 1 GiB); nothing is installed");
    case InflateEnd::WriteFailed:
      return GetLastError() == ERROR_DISK_FULL ? NoRoom(command, given, root, "") : Refuse(command, cannot);
    case InflateEnd::ReadFailed:
      return Refuse(command, "cannot read " + given + "; nothing is installed");
    case InflateEnd::WrongCrc:
      return Refuse(command, damaged + " does not come out as it went in (its CRC differs); nothing is installed");
    case InflateEnd::WrongSize:
      return Refuse(command, damaged + " does not come out at the size its directory gives; nothing is installed");
    // Both ends share the general message after the switch.
    case InflateEnd::Damaged:
    case InflateEnd::UnknownMethod:
      break;
  }
  return Refuse(command, damaged + " cannot be unpacked from it; nothing is installed");
}

// The entries into folder, made below root; 0, or Refuse's 1.
int UnpackEntries(std::string_view command, const std::string& given, HANDLE archive, const ZipEnd& end,
                  const std::vector<ZipEntry>& entries, const std::string& root, const std::string& folder,
                  uint64_t cap_bytes) {
  // One budget for the whole archive, handed by reference from entry to entry, so the cap applies
  // to their sum and not to each file alone.
  uint64_t budget_bytes = cap_bytes;
  for (const ZipEntry& entry : entries) {
    std::string name = entry.name;
    // ZIP names separate folders with '/'; MakeFolders and the test for a folder entry below look
    // for '\'.
    for (char& c : name) c = c == '/' ? '\\' : c;
    if (!MakeFolders(folder, name))
      return Refuse(command,
                    "cannot unpack " + entry.name + " from " + given + " into " + root + "; nothing is installed");
    // An entry such as "levels/" is a folder: MakeFolders has made it and there is no file to
    // write.
    if (name.empty() || name.back() == '\\') continue;
    // CREATE_NEW refuses a name that is already there. Entries "GAME.DAT" and "game.dat" are two
    // files in the archive but one on Windows, and the second must not silently replace the first.
    HANDLE out = CreateFileW(WideOf(folder + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL) return NoRoom(command, given, root, "");
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED)
        return Refuse(command,
                      "cannot unpack " + entry.name + " from " + given + " into " + root + "; nothing is installed");
      return Refuse(command, given + " holds " + entry.name +
                                 " twice, in spellings Windows takes for one name; unpack it, keep the one to "
                                 "install, and run hopping-hero-install in its folder");
    }
    InflateEnd result = UnpackEntry(archive, end, entry, out, budget_bytes);
    // CloseHandle stands first in the condition so that it runs whatever the result was. A failure
    // to close counts as a failed write, but does not hide an earlier error.
    if (!CloseHandle(out) && result == InflateEnd::Whole) result = InflateEnd::WriteFailed;
    if (int refused = TellEntryEnd(command, given, root, entry, result, cap_bytes)) return refused;
  }
  return 0;
}

// Goes through the unpacked tree and hands each folder's files to TallyFolder, gathering
// everything in walk. relative is empty at the top and otherwise ends in '/', as in "cd/game/".
void CollectFiles(const std::string& folder, const std::string& relative, int depth, GameWalk& walk) {
  std::vector<std::string> files, folders;
  WIN32_FIND_DATAW data;
  // The "\\?\" prefix lifts the usual limit on path length, which deep folders below the private
  // one could exceed.
  HANDLE scan = FindFirstFileExW(WideOf("\\\\?\\" + launch::JoinPath(folder, "*")).c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, 0);
  if (scan == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = Utf8Of(data.cFileName);
    if (name == "." || name == "..") continue;
    // Tested before the folder attribute, since a junction carries both and would otherwise be
    // walked into. Only the first such name is kept.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (walk.sets.odd.empty()) walk.sets.odd = relative + name;
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      folders.push_back(name);
    } else {
      files.push_back(name);
    }
  } while (FindNextFileW(scan, &data));
  // Closed before going into the subfolders, so that the recursion holds no more than one search
  // open at a time.
  FindClose(scan);
  TallyFolder(files, relative, walk);
  for (const std::string& sub : folders)
    if (depth < GameFolderDepthAtMost)
      CollectFiles(launch::JoinPath(folder, sub), relative + sub + "/", depth + 1, walk);
}

// Reads the ZIP's directory, checks it, unpacks it and finds the game's
// files there; 0 with the folder that holds them, or Refuse's 1.
int UnpackZip(std::string_view command, const std::string& given, HANDLE archive, const std::string& tail,
              uint64_t size_bytes, std::string& game_folder) {
  ZipEnd end;
  std::string directory;
  std::vector<ZipEntry> entries;
  // The order matters: FindZipEnd fills in end, its size is checked against the limit, and only
  // then does ReadAt allocate that much.
  if (!FindZipEnd(tail, size_bytes, end) || end.directory_bytes > ZipDirectoryAtMostBytes ||
      !ReadAt(archive, end.directory_at, static_cast<size_t>(end.directory_bytes), directory) ||
      !ReadZipDirectory(directory, entries))
    return Refuse(command,
                  given + " is damaged, a ZIP archive whose list of files cannot be read; nothing is installed");
  uint64_t cap_bytes = UnpackCapBytes(size_bytes), listed_bytes = 0;
  // Done before the private folder is made, so an archive refused for its directory has put
  // nothing on the disk.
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
  // This is the room the user may fill, quotas included. When it cannot be told, unpacking goes
  // ahead and a full disk is met at the write.
  if (GetDiskFreeSpaceExW(WideOf(root).c_str(), &free_bytes, nullptr, nullptr) && listed_bytes > free_bytes.QuadPart) {
    return NoRoom(
        command, given, root,
        ": it needs " + SizeText(listed_bytes) + ", and " + SizeText(free_bytes.QuadPart) + " are free there");
  }
  if (int refused = UnpackEntries(command, given, archive, end, entries, root, folder, cap_bytes)) return refused;

  GameWalk walk;
  CollectFiles(folder, "", 0, walk);
  GameSets sets = FinishWalk(walk);
  if (int refused = CheckGameSets(command, given, sets)) return refused;
  // An empty first set name means the game's files lie at the top of the archive. It is looked at
  // only after CheckGameSets has accepted the sets.
  game_folder = sets.full[0].empty() ? folder : launch::JoinPath(folder, sets.full[0]);
  return 0;
}

}  // namespace

int UnpackGameArchive(std::string_view command, const std::string& given, const std::string& absolute,
                      std::string& game_folder) {
  // Sharing for reading only keeps other programs from writing to the archive while its directory
  // and its data are read one after the other.
  HANDLE file = CreateFileW(WideOf(absolute).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size = {};
  // Only a file on a disk is read: a pipe or a device named as the archive is none.
  if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    launch::Complain(command, "cannot read " + given);
    return 1;
  }
  auto size_bytes = static_cast<uint64_t>(size.QuadPart);
  size_t head_bytes = size_bytes < ArchiveHeadBytes ? static_cast<size_t>(size_bytes) : ArchiveHeadBytes;
  // Cut to the file's size, so that for a short file size_bytes - tail_bytes is 0 and does not
  // wrap around; head and tail then overlap.
  size_t tail_bytes = size_bytes < ArchiveTailBytes ? static_cast<size_t>(size_bytes) : ArchiveTailBytes;
  std::string head, tail;
  ArchiveKind kind = ArchiveKind::Unknown;
  // If either end cannot be read, kind stays Unknown and the file is refused as no archive.
  if (ReadAt(file, 0, head_bytes, head) && ReadAt(file, size_bytes - tail_bytes, tail_bytes, tail))
    kind = RecognizeArchive(head, tail, size_bytes);
  if (kind == ArchiveKind::Zip || kind == ArchiveKind::ZipBehindStub) {
    // UnpackZip borrows the open handle and returns from many places; closing it here covers them
    // all.
    int status = UnpackZip(command, given, file, tail, size_bytes, game_folder);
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
                                "(with 7-Zip, for example) and run hopping-hero-install in the folder of the "
                                "game's ten files");
  return 1;
}

}  // namespace unpack

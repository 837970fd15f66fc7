// From an archive to the folder INSTALL runs in, on Windows: the file's
// kind told by its content as on Linux; the kinds Windows has no unpacker
// for here are refused by name, with the advice to unpack them first.
#include <windows.h>

#include <string>

#include "commands/hopping-hero-install/archive_install.h"
#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/launch/launch.h"
#include "platform/files/wide_text_windows.h"

namespace unpack {

namespace {

bool ReadAt(HANDLE file, uint64_t at, size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD moved = 0;
  if (count > 0 && !ReadFile(file, bytes.data(), static_cast<DWORD>(count), &moved, &where)) return false;
  bytes.resize(moved);
  return true;
}

}  // namespace

int UnpackGameArchive(std::string_view command, const std::string& given, const std::string& absolute,
                      std::string& game_folder) {
  (void)game_folder;
  HANDLE file = CreateFileW(WideOf(absolute).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  if (ReadAt(file, 0, head_bytes, head) && ReadAt(file, size_bytes - tail_bytes, tail_bytes, tail))
    kind = RecognizeArchive(head, tail, size_bytes);
  CloseHandle(file);
  if (kind == ArchiveKind::Unknown) {
    launch::Complain(command, given + " is not an archive or disk image that hopping-hero-install can read");
    return 1;
  }
  launch::Complain(command, given + " is " + KindName(kind) +
                                ", which hopping-hero-install does not unpack on Windows; unpack it first "
                                "(Explorer opens ZIP archives, 7-Zip the others) and run hopping-hero-install "
                                "in the folder of the game's ten files");
  return 1;
}

// Nothing is unpacked here, so there is no folder to remove.
void RemoveUnpackFolder() {}

}  // namespace unpack

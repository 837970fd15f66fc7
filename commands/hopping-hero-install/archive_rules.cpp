// What holds for every archive on every system: the kinds' names, the
// names that climb out of their folder, and the cap on what one unpacks to.
#include "commands/hopping-hero-install/archive_unpack.h"

namespace unpack {

namespace {

constexpr uint64_t MiB = 1024 * 1024;
constexpr uint64_t CapFloorBytes = 64 * MiB, CapCeilingBytes = 1024 * MiB;
constexpr uint64_t CapTimesArchive = 200;

}  // namespace

const char* KindName(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip:
      return "a ZIP archive";
    case ArchiveKind::ZipBehindStub:
      return "a self-extracting ZIP archive";
    case ArchiveKind::Lzh:
      return "an LZH archive";
    case ArchiveKind::Arj:
      return "an ARJ archive";
    case ArchiveKind::DiskImage:
      return "a disk image";
    case ArchiveKind::CdImage:
      return "a CD image";
    case ArchiveKind::Unknown:
      break;
  }
  return "a file";
}

bool Climbs(const std::string& name) {
  if (name.empty()) return false;
  // A tool of C strings reads the name only up to a NUL: "..\0x" is "..".
  if (name.find('\0') != std::string::npos) return true;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

uint64_t UnpackCapBytes(uint64_t archive_bytes) {
  uint64_t cap = archive_bytes > CapCeilingBytes / CapTimesArchive ? CapCeilingBytes : archive_bytes * CapTimesArchive;
  return cap < CapFloorBytes ? CapFloorBytes : cap;
}

}  // namespace unpack

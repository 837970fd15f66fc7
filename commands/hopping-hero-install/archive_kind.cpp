#include "commands/hopping-hero-install/archive_kind.h"

#include "commands/hopping-hero-install/zip_directory.h"

namespace unpack {

namespace {

uint32_t Le(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// "-lh5-", "-lz4-", "-lhd-" and the like at offset 2 of the first header.
bool IsLzh(std::string_view head) {
  if (head.size() < 22) return false;
  return head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') && head[6] == '-';
}

// The main header's marker and a size an ARJ header can have.
bool IsArj(std::string_view head) {
  if (head.size() < 4 || static_cast<uint8_t>(head[0]) != 0x60 || static_cast<uint8_t>(head[1]) != 0xEA) return false;
  uint32_t header_bytes = Le(head, 2, 2);
  return header_bytes > 0 && header_bytes <= 2600;
}

// A DOS boot sector: a jump, then a BIOS parameter block a FAT12 or FAT16
// volume has (FAT32 keeps no sector count per FAT here).
bool IsFatImage(std::string_view head) {
  if (head.size() < 512) return false;
  uint8_t jump = static_cast<uint8_t>(head[0]);
  if (jump != 0xEB && jump != 0xE9) return false;
  uint32_t sector_bytes = Le(head, 11, 2);
  uint32_t cluster_sectors = Le(head, 13, 1);
  uint32_t fats = Le(head, 16, 1);
  bool sector_ok = sector_bytes == 512 || sector_bytes == 1024 || sector_bytes == 2048 || sector_bytes == 4096;
  bool cluster_ok = cluster_sectors != 0 && (cluster_sectors & (cluster_sectors - 1)) == 0;
  return sector_ok && cluster_ok && Le(head, 14, 2) >= 1 && (fats == 1 || fats == 2) && Le(head, 17, 2) != 0 &&
         Le(head, 22, 2) != 0;
}

bool IsCdImage(std::string_view head) { return head.size() >= 32774 && head.compare(32769, 5, "CD001") == 0; }

}  // namespace

ArchiveKind RecognizeArchive(std::string_view head, std::string_view tail, uint64_t size_bytes) {
  if (head.compare(0, 4, "PK\3\4") == 0 || head.compare(0, 4, "PK\5\6") == 0) return ArchiveKind::Zip;
  if (IsLzh(head)) return ArchiveKind::Lzh;
  if (IsArj(head)) return ArchiveKind::Arj;
  // A CD image may begin with a boot sector of its own.
  if (IsCdImage(head)) return ArchiveKind::CdImage;
  if (IsFatImage(head)) return ArchiveKind::DiskImage;
  ZipEnd end;
  if (FindZipEnd(tail, size_bytes, end)) return ArchiveKind::ZipBehindStub;
  return ArchiveKind::Unknown;
}

}  // namespace unpack

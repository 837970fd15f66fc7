// Telling an archive by its content, the names that climb out of the
// folder they are unpacked into, and the cap on what an archive unpacks to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/lzh_headers.h"
#include "commands/hopping-hero-install/zip_directory.h"
#include "tests/commands/archive_writers.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"

namespace {

using unpack::ArchiveKind;

// Overwrites in place, so the result keeps exactly `size` bytes as long as offset plus
// bytes.size() fits within it; past that the string would grow. A literal passed as `bytes` ends
// at its first NUL: of "\x60\xEA\x22\x00" three bytes are copied, and the zero fill supplies the
// fourth.
std::string At(size_t offset, const std::string& bytes, size_t size) {
  std::string out(size, '\0');
  out.replace(offset, bytes.size(), bytes);
  return out;
}

// Numbers go in low byte first: a sector size of 512 (0x0200) becomes 0x00 at 11 and 0x02 at 12.
// Only the low byte of fat_sectors is written, so it has to stay below 256. The fields left at
// zero keep each case down to the few values it varies.
std::string BootSector(uint8_t jump, uint16_t sector_bytes, uint8_t cluster_sectors, uint16_t fat_sectors) {
  std::string boot(512, '\0');
  boot[0] = static_cast<char>(jump);
  boot[11] = static_cast<char>(sector_bytes & 0xFF);
  boot[12] = static_cast<char>(sector_bytes >> 8);
  boot[13] = static_cast<char>(cluster_sectors);
  boot[14] = 1;                       // reserved sectors
  boot[16] = 2;                       // FATs
  boot[17] = static_cast<char>(224);  // root entries
  boot[22] = static_cast<char>(fat_sectors);
  boot[510] = 0x55;
  boot[511] = static_cast<char>(0xAA);
  return boot;
}

TEST(ArchiveKind, ToldByContentAlone) {
  std::string zip = writers::Zip({{"HHDEMO/HH.EXE", "game", 0, false}});
  std::string stub = "MZ" + std::string(510, '\x90');
  std::string commented = zip;
  // The last two bytes of a ZIP without a comment are its comment length, low byte first, so this
  // changes the 0 there to 5.
  commented[commented.size() - 2] = 5;  // a comment of 5 bytes, which is not there
  struct Case {
    const char* what;
    std::string file;
    ArchiveKind kind;
  };
  // Strings holding NULs are built with an explicit length: the empty ZIP is 4 signature bytes
  // plus 18 zeros, the 22 bytes of an end record alone. The ISO mark belongs at 32769, one byte
  // into sector 16 (16 * 2048 + 1); behind a 512-byte boot sector the offset shrinks by 512 so
  // that the mark still lands there.
  const Case cases[] = {
      {"ZIP", zip, ArchiveKind::Zip},
      {"empty ZIP", std::string("PK\5\6", 4) + std::string(18, '\0'), ArchiveKind::Zip},
      {"ZIP behind a DOS stub", stub + zip, ArchiveKind::ZipBehindStub},
      {"ZIP behind a stub, end record that does not reach the end", stub + commented, ArchiveKind::Unknown},
      {"DOS program without a ZIP", stub, ArchiveKind::Unknown},
      {"LZH -lh5-", At(2, "-lh5-", 64), ArchiveKind::Lzh},
      {"LZH -lz4-", At(2, "-lz4-", 64), ArchiveKind::Lzh},
      {"LZH of level 0 stored entries", writers::Lzh({{"HH.EXE", "game"}}), ArchiveKind::Lzh},
      {"ARJ", At(0, "\x60\xEA\x22\x00", 64), ArchiveKind::Arj},
      {"ARJ mark with an impossible header size", At(0, "\x60\xEA\xFF\xFF", 64), ArchiveKind::Unknown},
      {"FAT12 floppy", BootSector(0xEB, 512, 1, 9) + std::string(4096, '\0'), ArchiveKind::DiskImage},
      {"FAT16 volume", BootSector(0xE9, 512, 4, 127), ArchiveKind::DiskImage},
      {"FAT32 volume (no sectors per FAT in the old field)", BootSector(0xEB, 512, 8, 0), ArchiveKind::Unknown},
      {"boot sector of odd sector size", BootSector(0xEB, 500, 1, 9), ArchiveKind::Unknown},
      {"boot sector of 3 sectors a cluster", BootSector(0xEB, 512, 3, 9), ArchiveKind::Unknown},
      {"ISO 9660", At(32769, "CD001", 40000), ArchiveKind::CdImage},
      {"ISO 9660 with a boot sector in front", BootSector(0xEB, 512, 1, 9) + At(32769 - 512, "CD001", 40000),
       ArchiveKind::CdImage},
      {"ISO 9660 cut short before its descriptor", At(32769, "CD0", 32772), ArchiveKind::Unknown},
      {"text", "HOPPING HERO demo\r\n", ArchiveKind::Unknown},
      {"text that begins with PK", "PKZIP 2.04g readme\r\n", ArchiveKind::Unknown},
      {"empty file", "", ArchiveKind::Unknown},
  };
  for (const Case& c : cases) {
    std::string head = c.file.substr(0, unpack::ArchiveHeadBytes);
    // A file shorter than the tail window is passed whole; without the test the unsigned
    // subtraction would wrap and substr would throw. Head and tail may therefore overlap or be
    // equal, and the true size goes along separately.
    std::string tail =
        c.file.size() > unpack::ArchiveTailBytes ? c.file.substr(c.file.size() - unpack::ArchiveTailBytes) : c.file;
    EXPECT_EQ(unpack::RecognizeArchive(head, tail, c.file.size()), c.kind) << c.what;
  }
}

TEST(ArchiveKind, ZipDirectoryBehindAStubAndItsMethods) {
  // Method 3 is one the writer has no packer for, so the bytes are stored under that number; only
  // the directory is read here.
  std::string zip = writers::Zip({{"README.DOC", "text", 3, false}, {"HHDEMO/LINK", "/etc", 0, true}});
  std::string file = "MZ" + std::string(100, '\0') + zip;
  unpack::ZipEnd end;
  ASSERT_TRUE(unpack::FindZipEnd(file, file.size(), end));
  // The stub is 2 + 100 = 102 bytes. The archive's own offsets count from the start of the ZIP, so
  // the position found must be shifted by the stub to serve as an index into the whole file.
  EXPECT_EQ(end.directory_at, 102 + zip.find("PK\1\2"));
  std::vector<unpack::ZipEntry> entries;
  ASSERT_TRUE(unpack::ReadZipDirectory(file.substr(end.directory_at, end.directory_bytes), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "README.DOC");
  EXPECT_TRUE(unpack::IsReduced(entries[0].method));
  EXPECT_FALSE(entries[0].link);
  EXPECT_EQ(entries[1].name, "HHDEMO/LINK");
  EXPECT_TRUE(entries[1].link);
  // A directory cut inside an entry is no directory.
  EXPECT_FALSE(unpack::ReadZipDirectory(file.substr(end.directory_at, end.directory_bytes - 3), entries));
}

TEST(ArchiveKind, NamesThatClimbOut) {
  struct Case {
    const char* name;
    bool climbs;
  };
  // A folder counts as a climb only when the whole component is "..", so "..HH" and "HH..EXE"
  // pass. Both slashes separate components. "HHDEMO\.." is refused although it ends where it
  // began, and so is a drive letter even without a slash after it.
  const Case cases[] = {
      {"HHDEMO/HH.EXE", false},   {"HHDEMO\\HH.EXE", false}, {"..HH/HH.EXE", false},
      {"HH..EXE", false},         {"./HH.EXE", false},       {"", false},
      {"../HH.EXE", true},        {"..\\HH.EXE", true},      {"HHDEMO/../../x", true},
      {"HHDEMO\\..", true},       {"/etc/passwd", true},     {"\\DOS\\x", true},
      {"C:\\HERO\\HH.EXE", true}, {"C:HH.EXE", true},
  };
  for (const Case& c : cases) EXPECT_EQ(unpack::Climbs(c.name), c.climbs) << c.name;
}

// A tool of C strings would read "..\0x" as "..".
TEST(ArchiveKind, NamesHoldingANulClimbOut) {
  // The explicit lengths keep the NUL in the string; built from the bare literal it would end
  // before it. The last name has no ".." at all, so the NUL alone must be enough to refuse it.
  EXPECT_TRUE(unpack::Climbs(std::string("..\0x", 4)));
  EXPECT_TRUE(unpack::Climbs(std::string("HHDEMO/..\0", 10)));
  EXPECT_TRUE(unpack::Climbs(std::string("HH.EXE\0", 7)));
}

// A level-0 header whose size byte leaves no room for the name's length.
TEST(ArchiveKind, LzhHeaderTooShortForItsNameIsRefused) {
  std::string lzh = writers::Lzh({{"HH.EXE", "game"}});
  lzh.pop_back();  // the end mark
  // The size byte says 1, while the name's length sits at offset 21. All 24 bytes are present, so
  // the refusal has to come from the header's stated size and not from the end of the file.
  std::string short_header = std::string("\x01\x00-lh0-", 7) + std::string(17, '\0');
  // Tried as the first header and again after a valid entry. For the second, the end mark had to
  // go, or the broken header would stand behind the archive's end.
  for (std::string file : {short_header, lzh + short_header}) {
    int fd = memfd_create("lzh", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    std::vector<unpack::ArchiveEntry> entries;
    EXPECT_FALSE(unpack::ReadLzhHeaders(fd, file.size(), entries));
    close(fd);
  }
}

// arj lists a name on a line of its own, the sizes on the next: a name
// holding a newline would shift them. Its headers are read instead.
TEST(ArchiveKind, ArjNamesHoldingANewlineKeepTheirSizes) {
  if (access("/usr/bin/arj", X_OK) != 0) GTEST_SKIP() << "arj is not installed (./dev test installs it)";
  scenario::TempDir temp;
  std::string from = temp.Sub("D");
  const std::string odd = "N\n002) ZZ";
  scenario::WriteFile(from + "/F.TXT", "abc");
  scenario::WriteFile(from + "/" + odd, std::string(70000, 'x'));
  // Running in the temporary folder with the relative "D" makes the stored names begin with "D/",
  // which the comparisons below count on.
  spawn::Process arj = spawn::Spawn({.program = "/usr/bin/arj",
                                     .arguments = {"a", "-r", "-y", temp.path + "/T.ARJ", "D"},
                                     .cwd = temp.path,
                                     .in = spawn::Null(),
                                     .out = spawn::Null(),
                                     .err = spawn::Null()});
  ASSERT_EQ(arj.Wait(), 0);
  std::string archive = temp.path + "/T.ARJ";
  // Opened for writing too, because the same descriptor later damages the archive in place.
  int fd = open(archive.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  uint64_t size = std::filesystem::file_size(archive);
  unpack::Listing listing = unpack::ListArchive(ArchiveKind::Arj, "/usr/bin/arj", archive, fd, size);
  ASSERT_EQ(listing.status, unpack::ListingStatus::Listed);
  EXPECT_TRUE(listing.sizes_known);
  std::vector<std::pair<std::string, uint64_t>> got;
  for (const unpack::ArchiveEntry& entry : listing.entries) got.emplace_back(entry.name, entry.size_bytes);
  // Sorted because the order in which arj stores the folder's files is not fixed; "D/F.TXT" comes
  // before "D/N...".
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, uint64_t>>{{"D/F.TXT", 3}, {"D/" + odd, 70000}}));
  // A header that fails its CRC is no listing.
  std::string bytes = scenario::ReadFile(archive);
  size_t name_at = bytes.find("D/F.TXT");
  ASSERT_NE(name_at, std::string::npos);
  // Flipping the lowest bit turns the 'D' of the first stored name into 'E'. The length stays the
  // same, so `size` still holds and the header can be faulted only by its checksum.
  char flipped = static_cast<char>(bytes[name_at] ^ 1);
  ASSERT_EQ(pwrite(fd, &flipped, 1, static_cast<off_t>(name_at)), 1);
  EXPECT_EQ(unpack::ListArchive(ArchiveKind::Arj, "/usr/bin/arj", archive, fd, size).status,
            unpack::ListingStatus::Unreadable);
  close(fd);
}

// The expected values fit 200 times the archive's size, held between 64 and 1024 MiB: 300 KiB
// would give about 59 MiB and is raised to 64, 700 MiB would give 140000 and is cut to 1024. For
// UINT64_MAX / 2 a plain multiplication would wrap, so the limit must be applied without it.
TEST(ArchiveKind, CapOnWhatAnArchiveUnpacksTo) {
  constexpr uint64_t MiB = 1024 * 1024;
  EXPECT_EQ(unpack::UnpackCapBytes(0), 64 * MiB);
  EXPECT_EQ(unpack::UnpackCapBytes(300 * 1024), 64 * MiB);  // a floppy's worth: the floor
  EXPECT_EQ(unpack::UnpackCapBytes(1 * MiB), 200 * MiB);
  EXPECT_EQ(unpack::UnpackCapBytes(700 * MiB), 1024 * MiB);       // a CD: the ceiling
  EXPECT_EQ(unpack::UnpackCapBytes(UINT64_MAX / 2), 1024 * MiB);  // no overflow
}

}  // namespace

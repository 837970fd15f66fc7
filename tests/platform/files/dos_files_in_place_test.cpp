// Created files that take their names only when complete, block copies in
// the kernel and through the buffer, sources that are links, and drive
// roots held from their first use.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kit/files.h"
#include "platform/files/dos_files.h"
#include "tests/platform/files/drive_fixture.h"
#include "tests/platform/files/host_files.h"

namespace fs = std::filesystem;

namespace {

std::string Pattern(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 253) & 0xFF);
  return out;
}

class InPlaceTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    WriteHost(outside / "VICTIM.TXT", "victim");
  }
};

TEST_F(InPlaceTest, ACreatedFileTakesItsNameOnlyWhenClosedComplete) {
  WriteHost(c / "OLD.TXT", "old contents");
  chmod((c / "OLD.TXT").c_str(), 0640);
  FileHandle f = CreateFile("C:\\OLD.TXT");
  ASSERT_NE(f, NoFile);
  ASSERT_TRUE(WriteBlock(f, "new", 3));
  EXPECT_EQ(ReadHost(c / "OLD.TXT"), "old contents");
  ASSERT_TRUE(CloseFile(f));
  EXPECT_EQ(TakeIoStatus(), 0);
  EXPECT_EQ(ReadHost(c / "OLD.TXT"), "new");
  EXPECT_EQ(fs::status(c / "OLD.TXT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Listing(c), std::set<std::string>{"OLD.TXT"});
}

TEST_F(InPlaceTest, ADiscardedFileLeavesTheOldOneAndNothingBeside) {
  WriteHost(c / "OLD.TXT", "old contents");
  FileHandle replacing = CreateFile("C:\\OLD.TXT");
  FileHandle fresh = CreateFile("C:\\NEW.TXT");
  ASSERT_NE(replacing, NoFile);
  ASSERT_NE(fresh, NoFile);
  ASSERT_TRUE(WriteBlock(replacing, "new", 3));
  EXPECT_TRUE(DiscardFile(replacing));
  EXPECT_TRUE(DiscardFile(fresh));
  EXPECT_EQ(TakeIoStatus(), 0);
  EXPECT_EQ(ReadHost(c / "OLD.TXT"), "old contents");
  EXPECT_EQ(Listing(c), std::set<std::string>{"OLD.TXT"});
}

TEST_F(InPlaceTest, HardLinksInTheTargetAreReplacedNotWrittenThrough) {
  fs::create_hard_link(outside / "VICTIM.TXT", c / "README.DOC");
  FileHandle f = CreateFile("C:\\README.DOC");
  ASSERT_NE(f, NoFile);
  ASSERT_TRUE(WriteBlock(f, "readme", 6));
  ASSERT_TRUE(CloseFile(f));
  EXPECT_EQ(ReadHost(c / "README.DOC"), "readme");
  EXPECT_EQ(ReadHost(outside / "VICTIM.TXT"), "victim");
  EXPECT_EQ(fs::hard_link_count(outside / "VICTIM.TXT"), 1u);
}

// In a child: a write beyond RLIMIT_FSIZE fails, and closing the file
// then keeps the old one and reports the failure.
[[noreturn]] void FailedWriteKeepsTheOldFile() {
  ResetFilesForTest();
  FileHandle f = CreateFile("C:\\OLD.TXT");
  struct rlimit limit = {1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  static char block[2000];
  bool written = WriteBlock(f, block, sizeof block);
  TakeIoStatus();
  bool closed = CloseFile(f);
  int status = TakeIoStatus();
  std::exit(f != NoFile && !written && !closed && status != 0 ? 0 : 1);
}

TEST_F(InPlaceTest, AFailedWriteNeverTakesTheName) {
  WriteHost(c / "OLD.TXT", "old contents");
  EXPECT_EXIT(FailedWriteKeepsTheOldFile(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadHost(c / "OLD.TXT"), "old contents");
  EXPECT_EQ(Listing(c), std::set<std::string>{"OLD.TXT"});
}

// A block copy tells a source that ended (read) from a destination that
// cannot take it (write), whether the kernel moves the block or the buffer does.
TEST_F(InPlaceTest, CopyBlockTellsWhichSideFailed) {
  for (bool kernel : {true, false}) {
    SCOPED_TRACE(kernel ? "kernel copy" : "kernel copy refused");
    ResetFilesForTest();
    if (!kernel) RefuseKernelCopyForTest();
    const std::string source_bytes = Pattern(25000);
    WriteHost(start / "SOURCE.BIN", source_bytes);
    static char buffer[10000];
    FileHandle source = OpenForReading("SOURCE.BIN");
    FileHandle destination = CreateFile("C:\\COPY.BIN");
    ASSERT_NE(source, NoFile);
    ASSERT_NE(destination, NoFile);
    EXPECT_EQ(CopyBlock(source, destination, buffer, 10000), BlockCopy::Done);
    EXPECT_EQ(CopyBlock(source, destination, buffer, 10000), BlockCopy::Done);
    EXPECT_EQ(CopyBlock(source, destination, buffer, 0), BlockCopy::Done);
    // 5000 are left: a block of 10000 is short, a read failure.
    EXPECT_EQ(CopyBlock(source, destination, buffer, 10000), BlockCopy::ReadFailed);
    EXPECT_EQ(TakeIoStatus(), DosReadFault);
    // The wrong way round: neither handle allows it.
    EXPECT_EQ(CopyBlock(destination, source, buffer, 10), BlockCopy::ReadFailed);
    EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
    FileHandle other = OpenForReading("SOURCE.BIN");
    EXPECT_EQ(CopyBlock(source, other, buffer, 10), BlockCopy::WriteFailed);
    EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
    ASSERT_TRUE(CloseFile(other));
    ASSERT_TRUE(CloseFile(source));
    ASSERT_TRUE(CloseFile(destination));
    // What the short block moved, if anything, is no concern: the copier discards such a file.
    EXPECT_TRUE(ReadHost(c / "COPY.BIN").substr(0, 20000) == source_bytes.substr(0, 20000));
  }
}

// In a child: the destination passes RLIMIT_FSIZE in the second block.
[[noreturn]] void CopyPastASizeLimit(bool kernel) {
  ResetFilesForTest();
  if (!kernel) RefuseKernelCopyForTest();
  struct rlimit limit = {15000, 15000};
  setrlimit(RLIMIT_FSIZE, &limit);
  static char buffer[10000];
  FileHandle source = OpenForReading("SOURCE.BIN");
  FileHandle destination = CreateFile("C:\\COPY.BIN");
  bool first = CopyBlock(source, destination, buffer, 10000) == BlockCopy::Done;
  bool second = CopyBlock(source, destination, buffer, 10000) == BlockCopy::WriteFailed;
  std::exit(first && second && TakeIoStatus() == DosDiskFull ? 0 : 1);
}

TEST_F(InPlaceTest, CopyBlockReportsAFullDestinationAsAWriteFailure) {
  WriteHost(start / "SOURCE.BIN", Pattern(25000));
  EXPECT_EXIT(CopyPastASizeLimit(true), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(CopyPastASizeLimit(false), testing::ExitedWithCode(0), "");
  EXPECT_EQ(Listing(c), std::set<std::string>{}) << "the half copy went with the program";
}

// Reading in the starting directory may go through the user's own link to
// a file; nothing else does.
TEST_F(InPlaceTest, OnlyReadingFollowsALinkToAFile) {
  WriteHost(outside / "OWN.BIN", "own file");
  fs::create_symlink(outside / "OWN.BIN", start / "TUNES.BIN");
  fs::create_symlink(outside, start / "FOLDER");
  fs::create_symlink(top / "missing", start / "DANGLING.BIN");
  FileHandle f = OpenForReading("TUNES.BIN");
  ASSERT_NE(f, NoFile);
  char buffer[8];
  EXPECT_TRUE(ReadBlock(f, buffer, 8));
  EXPECT_EQ(std::string(buffer, 8), "own file");
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(OpenExisting("TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosFileNotFound);
  EXPECT_FALSE(FindEntry("TUNES.BIN"));
  EXPECT_EQ(CreateFile("TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_EQ(OpenForReading("FOLDER\\VICTIM.TXT"), NoFile);
  EXPECT_EQ(OpenForReading("DANGLING.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosFileNotFound);
  // Elsewhere, on a drive, a link is not seen even for reading.
  fs::create_symlink(outside / "OWN.BIN", c / "LINK.BIN");
  EXPECT_EQ(OpenForReading("C:\\LINK.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosFileNotFound);
  EXPECT_EQ(ReadHost(outside / "OWN.BIN"), "own file");
}

TEST_F(InPlaceTest, ADriveStaysWhereItWasFirstFound) {
  ASSERT_TRUE(MakeDirectory("C:\\HERO"));
  fs::rename(c, top / "c.moved");
  fs::create_directory_symlink(outside, c);
  FileHandle f = CreateFile("C:\\HERO\\TUNES.BIN");
  ASSERT_NE(f, NoFile);
  ASSERT_TRUE(CloseFile(f));
  EXPECT_TRUE(fs::exists(top / "c.moved" / "HERO" / "TUNES.BIN"));
  EXPECT_EQ(Listing(outside), std::set<std::string>{"VICTIM.TXT"});
  EXPECT_TRUE(ChangeDirectory("C:\\HERO"));
  EXPECT_EQ(fs::current_path(), top / "c.moved" / "HERO");
}

}  // namespace

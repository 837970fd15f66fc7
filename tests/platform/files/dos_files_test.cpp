// The file system on the host: drives mapped onto a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "kit/files.h"
#include "platform/files/dos_files.h"
#include "tests/platform/files/drive_fixture.h"
#include "tests/platform/files/host_files.h"

namespace fs = std::filesystem;

namespace {

// The fixture runs canonical() on its top folder, so this string compares equal to a fixture path
// even where the temporary directory is reached through a symlink.
std::string HostCwd() { return fs::current_path().string(); }

// In a child: exits with 0 when a write beyond RLIMIT_FSIZE failed with disk full.
[[noreturn]] void WriteUnderASizeLimit() {
  // The default action of SIGXFSZ ends the process. Restoring it before the reset means the child
  // can reach its own exit only if the file code itself turns the signal off on its next use.
  signal(SIGXFSZ, SIG_DFL);  // the first use must ignore it
  ResetFilesForTest();
  // Soft and hard limit in bytes. The block written below has 2000 bytes, so it crosses the limit
  // halfway and part of it may already be on disk when the failure shows. The limit binds the
  // child alone, because the test runs this function through EXPECT_EXIT.
  struct rlimit limit = {1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  FileHandle file = CreateFile("C:\\LIMIT.BIN");
  static char block[2000];
  bool written = WriteBlock(file, block, sizeof block);
  // Taken right after the write, before another operation could put a different status in its
  // place. The file is left open on purpose: the parent then checks what an exit without a close
  // leaves in the folder.
  int status = TakeIoStatus();
  std::exit(file != NoFile && !written && status == DosDiskFull ? 0 : 1);  // as a program ends
}

// Adds a file outside the drives whose content and folder can be compared afterwards, so a test
// can prove that a path neither read nor changed anything there.
class FilesTest : public DriveTest {
 protected:
  void SetUp() override {
    // Must come first: the base fills in outside and makes that folder.
    DriveTest::SetUp();
    WriteHost(outside / "SECRET.TXT", "secret");
  }
};

// Follows one file through its life. Positions run 0, 5, 10, 11, 12, and the bytes 5 to 9 skipped
// by the seek must read back as zeros.
TEST_F(FilesTest, CreatesWritesSeeksAndReadsBack) {
  FileHandle f = CreateFile("C:\\hero.dat");
  ASSERT_NE(f, NoFile);
  EXPECT_FALSE(fs::exists(c / "HERO.DAT"));  // the name comes with the close
  EXPECT_TRUE(WriteBlock(f, "hello", 5));
  EXPECT_TRUE(SeekTo(f, 10));  // past the end
  EXPECT_TRUE(WriteBlock(f, "!", 1));
  // Five bytes, a gap of five and one more byte give 11. If asking for the length moved the
  // position to the start or left it elsewhere, the next write would not bring it to 12.
  EXPECT_EQ(FileLength(f), 11);
  EXPECT_TRUE(WriteBlock(f, "?", 1));  // the length left the position alone
  EXPECT_EQ(FileLength(f), 12);
  // A count of zero succeeds and adds nothing: the content compared below still has 12 bytes.
  EXPECT_TRUE(WriteBlock(f, "", 0));
  EXPECT_TRUE(FlushFile(f));
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(TakeIoStatus(), 0);
  // The explicit 12 is needed because the text holds zero bytes; a plain literal would end at the
  // first one and compare five bytes.
  EXPECT_EQ(ReadHost(c / "HERO.DAT"), std::string("hello\0\0\0\0\0!?", 12));

  f = OpenForReading("c:/Hero.Dat");
  ASSERT_NE(f, NoFile);
  char buffer[16] = {};
  EXPECT_TRUE(ReadBlock(f, buffer, 0));
  EXPECT_TRUE(SeekTo(f, 5));
  // Reads positions 5 to 11, exactly to the end of the file, which still counts as a full read.
  EXPECT_TRUE(ReadBlock(f, buffer, 7));
  EXPECT_EQ(std::string(buffer, 7), std::string("\0\0\0\0\0!?", 7));
  EXPECT_TRUE(SeekTo(f, 0));
  // A read that cannot deliver the whole count is a failure, not a short success: 13 bytes are
  // asked for and 12 exist.
  EXPECT_FALSE(ReadBlock(f, buffer, 13));  // one more than there is
  EXPECT_EQ(TakeIoStatus(), DosReadFault);
  EXPECT_TRUE(CloseFile(f));
}

// Each way of opening fixes the directions allowed: CreateFile gives writing, OpenForReading
// reading, OpenExisting both. The same file may be open through two handles here, since neither
// opening empties it.
TEST_F(FilesTest, RefusesTransfersAgainstTheOpeningAndBadCounts) {
  WriteHost(c / "DATA.BIN", "0123456789");
  FileHandle w = CreateFile("C:\\OUT.BIN");
  FileHandle r = OpenForReading("C:\\DATA.BIN");
  FileHandle rw = OpenExisting("C:\\DATA.BIN");
  ASSERT_NE(w, NoFile);
  ASSERT_NE(r, NoFile);
  ASSERT_NE(rw, NoFile);
  char buffer[4];
  EXPECT_FALSE(ReadBlock(w, buffer, 1));
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_FALSE(WriteBlock(r, "x", 1));
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_FALSE(ReadBlock(r, buffer, -1));
  // For a negative count or position the test asks for some failure status, not a particular one,
  // so the exact code may change without breaking it.
  EXPECT_GT(TakeIoStatus(), 0);
  EXPECT_FALSE(WriteBlock(w, "x", -1));
  EXPECT_GT(TakeIoStatus(), 0);
  EXPECT_FALSE(SeekTo(rw, -1));
  EXPECT_GT(TakeIoStatus(), 0);
  // The refused seek must have left the position at 0. This read takes "0123" and moves to 4, so
  // the write replaces "45" and the file becomes "0123ab6789".
  EXPECT_TRUE(ReadBlock(rw, buffer, 4));
  EXPECT_TRUE(WriteBlock(rw, "ab", 2));
  EXPECT_TRUE(CloseFile(rw));
  EXPECT_EQ(ReadHost(c / "DATA.BIN"), "0123ab6789");
  // Successful operations set no status, and the earlier failures were each taken, so nothing is
  // left over.
  EXPECT_EQ(TakeIoStatus(), 0);
}

// The status works like a single slot: a failure fills it, a success leaves it as it is, and
// taking it empties it. A caller may therefore run several operations and ask once.
TEST_F(FilesTest, KeepsAFailureUntilTakenAndOverwritesIt) {
  EXPECT_EQ(OpenForReading("C:\\MISSING.TXT"), NoFile);
  FileHandle f = CreateFile("C:\\NEW.TXT");  // a success clears nothing
  ASSERT_NE(f, NoFile);
  EXPECT_TRUE(CloseFile(f));
  // The slot still holds the failure of the missing file. The missing parent NO gives a different
  // code, which shows that the last failure wins and not the first.
  EXPECT_FALSE(MakeDirectory("C:\\NO\\SUB"));  // a later failure overwrites
  EXPECT_EQ(TakeIoStatus(), DosPathNotFound);
  EXPECT_EQ(TakeIoStatus(), 0);
}

// No file is open while the loop runs, so each value must be refused: negative ones, small ones,
// the number just given back, its neighbour and numbers far out of range. A lookup without a range
// check would read outside its table for INT_MIN or 1000.
TEST_F(FilesTest, InvalidHandlesFailWithStatus6) {
  FileHandle closed = CreateFile("C:\\X.TXT");
  ASSERT_TRUE(CloseFile(closed));
  for (FileHandle f : {NoFile, 0, 4, closed, closed + 1, 25, 1000, INT_MIN}) {
    char buffer[1];
    EXPECT_FALSE(ReadBlock(f, buffer, 1)) << f;
    EXPECT_EQ(TakeIoStatus(), DosInvalidHandle) << f;
    EXPECT_FALSE(WriteBlock(f, "x", 1)) << f;
    EXPECT_EQ(TakeIoStatus(), DosInvalidHandle) << f;
    EXPECT_FALSE(SeekTo(f, 0)) << f;
    EXPECT_EQ(TakeIoStatus(), DosInvalidHandle) << f;
    // A length of 0 is also right for an empty file, so a caller can tell the two apart only
    // through the status.
    EXPECT_EQ(FileLength(f), 0) << f;
    EXPECT_EQ(TakeIoStatus(), DosInvalidHandle) << f;
    EXPECT_FALSE(FlushFile(f)) << f;
    EXPECT_EQ(TakeIoStatus(), DosInvalidHandle) << f;
    EXPECT_FALSE(CloseFile(f)) << f;
    EXPECT_EQ(TakeIoStatus(), DosInvalidHandle) << f;
  }
}

// The limit counts openings, not different files: the same file opened twenty times uses up all
// the handles.
TEST_F(FilesTest, HasTwentyHandles) {
  WriteHost(c / "A.TXT", "a");
  FileHandle handles[20];
  for (FileHandle& f : handles) {
    f = OpenForReading("C:\\A.TXT");
    ASSERT_NE(f, NoFile);
  }
  EXPECT_EQ(OpenForReading("C:\\A.TXT"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosTooManyOpenFiles);
  // Creating draws on the same twenty handles, and it must fail before anything appears in the
  // folder.
  EXPECT_EQ(CreateFile("C:\\B.TXT"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosTooManyOpenFiles);
  EXPECT_FALSE(fs::exists(c / "B.TXT"));
  // A handle from the middle is freed, so the next opening has to find a gap and cannot just count
  // upwards.
  ASSERT_TRUE(CloseFile(handles[7]));
  EXPECT_NE(OpenForReading("C:\\A.TXT"), NoFile);
}

// On the host, replacing a file needs write access to its folder, not to the file, so CreateFile
// has to look at the file's own mode to refuse. The test has no skip for root, whom the host would
// let write anyway.
TEST_F(FilesTest, AReadOnlyFileOpensOnlyForReading) {
  WriteHost(c / "RO.TXT", "keep");
  fs::permissions(c / "RO.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(OpenExisting("C:\\RO.TXT"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_EQ(CreateFile("C:\\RO.TXT"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_EQ(ReadHost(c / "RO.TXT"), "keep");
  FileHandle f = OpenForReading("C:\\RO.TXT");
  EXPECT_NE(f, NoFile);
  EXPECT_EQ(FileLength(f), 4);
}

// The file is opened by a relative name and created by a full path. The refusal must rest on both
// leading to the same file, not on equal text; otherwise a program copying a file onto itself
// would lose it.
TEST_F(FilesTest, DoesNotEmptyAFileThatIsOpen) {
  fs::create_directory(c / "HERO");
  WriteHost(c / "HERO" / "TUNES.BIN", "tunes");
  ASSERT_TRUE(ChangeDirectory("C:\\HERO"));
  FileHandle source = OpenExisting("TUNES.BIN");
  ASSERT_NE(source, NoFile);
  EXPECT_EQ(CreateFile("C:\\HERO\\TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_EQ(ReadHost(c / "HERO" / "TUNES.BIN"), "tunes");
  ASSERT_TRUE(CloseFile(source));
  // The same call succeeds once the other handle is closed, so the refusal ends with the opening
  // that caused it.
  FileHandle again = CreateFile("C:\\HERO\\TUNES.BIN");
  EXPECT_NE(again, NoFile);
  EXPECT_EQ(ReadHost(c / "HERO" / "TUNES.BIN"), "tunes");  // until the new one is closed
  ASSERT_TRUE(CloseFile(again));
  // Nothing was written to the new file, so its close replaces the five old bytes with an empty
  // file.
  EXPECT_EQ(ReadHost(c / "HERO" / "TUNES.BIN"), "");
}

TEST_F(FilesTest, HostPermissionsDenyAccess) {
  if (geteuid() == 0) GTEST_SKIP() << "root passes every permission";
  fs::create_directory(c / "LOCKED");
  WriteHost(c / "LOCKED" / "IN.TXT", "x");
  fs::create_directory(c / "HIDDEN");
  WriteHost(c / "HIDDEN" / "SEEN.TXT", "x");
  WriteHost(c / "HIDDEN" / "small.txt", "x");
  // Read and enter without write: files already inside still open, but no name can be added.
  fs::permissions(c / "LOCKED", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(c / "HIDDEN", fs::perms::owner_exec);  // entered, not listed
  EXPECT_EQ(CreateFile("C:\\LOCKED\\NEW.TXT"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_FALSE(MakeDirectory("C:\\LOCKED\\SUB"));
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_NE(OpenForReading("C:\\LOCKED\\IN.TXT"), NoFile);
  // The capital spelling can be tried directly, which needs no listing. The name small.txt differs
  // in case and can be found only by listing the folder, which the host refuses, so the entry
  // counts as absent.
  EXPECT_TRUE(FindEntry("C:\\HIDDEN\\SEEN.TXT"));
  EXPECT_FALSE(FindEntry("C:\\HIDDEN\\SMALL.TXT"));
  // Without these rights back, remove_all in TearDown could not empty the folders. The checks
  // above use EXPECT, so a failed one still gets here.
  fs::permissions(c / "LOCKED", fs::perms::owner_all);
  fs::permissions(c / "HIDDEN", fs::perms::owner_all);
}

TEST_F(FilesTest, OpeningFailsWithTheDosErrors) {
  fs::create_directory(c / "DIR");
  WriteHost(c / "FILE.TXT", "x");
  // The status depends on where the path breaks. A missing last name is file not found; a missing
  // folder, a file used as a folder or a wildcard is path not found; a directory, a root or a
  // device name is access denied; a letter without a folder is invalid drive.
  const struct {
    std::string_view name;
    int status;
  } cases[] = {
      {"C:\\MISSING.TXT", DosFileNotFound},
      {"C:\\NODIR\\X.TXT", DosPathNotFound},
      {"C:\\FILE.TXT\\X.TXT", DosPathNotFound},
      {"C:\\DIR", DosAccessDenied},
      {"C:\\", DosAccessDenied},
      {"C:", DosAccessDenied},
      {"C:\\A*.TXT", DosPathNotFound},
      {"C:\\CON", DosAccessDenied},
      {"E:\\X.TXT", DosInvalidDrive},
      {"", DosPathNotFound},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(OpenExisting(cs.name), NoFile) << cs.name;
    EXPECT_EQ(TakeIoStatus(), cs.status) << cs.name;
    EXPECT_EQ(OpenForReading(cs.name), NoFile) << cs.name;
    EXPECT_EQ(TakeIoStatus(), cs.status) << cs.name;
  }
  // A missing file is no failure when creating, so that row is gone; the other causes keep the
  // codes they have when opening.
  const struct {
    std::string_view name;
    int status;
  } creating[] = {
      {"C:\\NODIR\\X.TXT", DosPathNotFound}, {"C:\\DIR", DosAccessDenied},     {"C:\\", DosAccessDenied},
      {"C:\\A?.TXT", DosPathNotFound},       {"C:\\PRN.TXT", DosAccessDenied}, {"E:\\X.TXT", DosInvalidDrive},
  };
  for (const auto& cs : creating) {
    EXPECT_EQ(CreateFile(cs.name), NoFile) << cs.name;
    EXPECT_EQ(TakeIoStatus(), cs.status) << cs.name;
  }
  // Shows that no refused creation left a file behind, under its own name or a temporary one.
  EXPECT_EQ(Listing(c), (std::set<std::string>{"DIR", "FILE.TXT"}));
}

// A name is cut to eight characters and three of extension: "longfilename.text" becomes
// LONGFILE.TEX.
TEST_F(FilesTest, CreatesCapitalNamesCutTo83AndFindsThemInAnyCase) {
  FileHandle f = CreateFile("C:\\longfilename.text");
  ASSERT_NE(f, NoFile);
  EXPECT_TRUE(WriteBlock(f, "new", 3));
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(Listing(c), std::set<std::string>{"LONGFILE.TEX"});
  // An existing entry keeps its host spelling when it is emptied and rewritten.
  WriteHost(c / "readme.doc", "old text");
  f = CreateFile("C:\\README.DOC");
  ASSERT_NE(f, NoFile);
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(ReadHost(c / "readme.doc"), "");
  EXPECT_FALSE(fs::exists(c / "README.DOC"));
  // Of two entries differing in case, the capitals' one is taken.
  WriteHost(c / "twin.txt", "small");
  WriteHost(c / "TWIN.TXT", "capital");
  // Both entries match the name when case is ignored. The seven bytes read show which one was
  // opened, since "small" has only five and would fail the read.
  f = OpenForReading("C:\\Twin.txt");
  char buffer[7];
  ASSERT_TRUE(ReadBlock(f, buffer, 7));
  EXPECT_EQ(std::string(buffer, 7), "capital");
}

// Names arrive in the DOS code page. Code 84 is raised to its capital 8E, which is U+00C4 and goes
// to the host as the two bytes C3 84.
TEST_F(FilesTest, NamesWithUpperCodesGoToTheHostAsUtf8) {
  FileHandle f = CreateFile("C:\\\x84rger.txt");  // ärger
  ASSERT_NE(f, NoFile);
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(Listing(c), std::set<std::string>{"\xC3\x84RGER.TXT"});  // ÄRGER.TXT
  EXPECT_TRUE(FindEntry("C:\\\x8ERGER.TXT"));
  // The literal is split because b and e are hex digits and would be taken into the \xBC escape.
  // The host name holds the small letter and the lookup below the capital, so matching must fold
  // accented letters too.
  WriteHost(d / "\xC3\xBC"
                "ber",
            "");  // über
  EXPECT_TRUE(
      FindEntry("D:\\\x9A"
                "BER"));
}

TEST_F(FilesTest, GivesProgramsExecuteBits) {
  // The mask belongs to the whole process, so it is fixed for known results and put back
  // afterwards. With 022, a mode of 0777 becomes 0755 and 0666 becomes 0644.
  mode_t old_mask = umask(022);
  for (std::string_view name : {"C:\\HEROCFG.EXE", "C:\\GO.BAT", "C:\\RUN.COM", "C:\\SHAPES.BIN"}) {
    FileHandle f = CreateFile(name);
    ASSERT_NE(f, NoFile) << name;
    // The close comes before the mask is restored and gives the file its name, which the stat
    // below needs.
    CloseFile(f);
  }
  umask(old_mask);
  // A missing file yields 0, which matches none of the expected modes, so it shows up as a failed
  // comparison.
  auto mode = [&](const char* host) {
    struct stat st;
    return stat((c / host).c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  EXPECT_EQ(mode("HEROCFG.EXE"), 0755u);
  EXPECT_EQ(mode("GO.BAT"), 0755u);
  EXPECT_EQ(mode("RUN.COM"), 0755u);
  EXPECT_EQ(mode("SHAPES.BIN"), 0644u);
}

TEST_F(FilesTest, MakesOneDirectory) {
  WriteHost(c / "FILE.TXT", "");
  fs::create_directory(c / "hero");
  // F is mapped to a folder that does not exist, unlike E, which is not mapped at all. The two
  // must stay distinct: not ready for F, invalid drive for E.
  setenv("HERO_DRIVE_F", (top / "absent").c_str(), 1);
  // Changes to the environment after SetUp take effect through this reset.
  ResetFilesForTest();
  EXPECT_TRUE(MakeDirectory("C:\\games"));
  EXPECT_TRUE(MakeDirectory("c:/games/sub"));
  EXPECT_TRUE(fs::is_directory(c / "GAMES" / "SUB"));
  EXPECT_EQ(TakeIoStatus(), 0);
  const struct {
    std::string_view path;
    int status;
  } cases[] = {
      {"C:\\GAMES", DosAccessDenied},    {"C:\\HERO", DosAccessDenied},  // there as "hero"
      {"C:\\FILE.TXT", DosAccessDenied}, {"C:\\", DosAccessDenied},     {"C:\\NO\\SUB", DosPathNotFound},
      {"C:\\A|B", DosPathNotFound},      {"C:\\AUX", DosAccessDenied},  {"E:\\HERO", DosInvalidDrive},
      {"F:\\HERO", DosNotReady},
  };
  for (const auto& cs : cases) {
    EXPECT_FALSE(MakeDirectory(cs.path)) << cs.path;
    EXPECT_EQ(TakeIoStatus(), cs.status) << cs.path;
  }
  // The folder "hero" keeps its spelling and gets no HERO twin, and the refused calls added
  // nothing.
  EXPECT_EQ(Listing(c), (std::set<std::string>{"FILE.TXT", "GAMES", "hero"}));
}

// A miss is an answer here, not an error, so FindEntry must not disturb the status even for a bad
// name or a drive that is not there.
TEST_F(FilesTest, FindsFilesAndDirectoriesAndLeavesNoStatus) {
  WriteHost(c / "file.txt", "");
  fs::create_directory(c / "Hero");
  WriteHost(c / "longfilename.txt", "");
  // A pipe is neither a regular file nor a directory, so it must not be found although its name is
  // valid.
  mkfifo((c / "PIPE").c_str(), 0666);
  setenv("HERO_DRIVE_F", (top / "absent").c_str(), 1);
  ResetFilesForTest();
  const struct {
    std::string_view path;
    bool found;
  } cases[] = {
      {"C:\\FILE.TXT", true},
      {"c:\\hero", true},
      {"C:\\HERO\\", true},
      {"C:\\", true},
      {"C:", true},
      {"D:\\", true},
      {"C:\\MISSING", false},
      {"C:\\HERO\\MISSING", false},
      {"C:\\LONGFILENAME.TXT", false},  // cut to LONGFILE.TXT, which is not there
      {"C:\\PIPE", false},
      {"C:\\FILE.TXT\\X", false},
      {"C:\\*.*", false},
      {"C:\\NUL", false},
      {"E:\\", false},
      {"F:\\", false},
      {"", false},
  };
  for (const auto& cs : cases) EXPECT_EQ(FindEntry(cs.path), cs.found) << cs.path;
  // One check after the loop is enough: a status set by any row would still be waiting.
  EXPECT_EQ(TakeIoStatus(), 0);
}

// The start folder lies beside the drives, not in one. It serves as the root for paths without a
// letter, so ".." cannot climb above it, even in a path that would come straight back.
TEST_F(FilesTest, RelativePathsStartWhereTheProgramStarted) {
  WriteHost(start / "TUNES.BIN", "tunes");
  EXPECT_NE(OpenExisting("TUNES.BIN"), NoFile);
  EXPECT_NE(OpenExisting("tunes.bin"), NoFile);
  EXPECT_NE(OpenExisting("\\TUNES.BIN"), NoFile);  // the start acts as the root
  // With a letter the path goes to drive C, whose current directory is its root, and the file is
  // not there.
  EXPECT_EQ(OpenExisting("C:TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosFileNotFound);
  EXPECT_EQ(OpenExisting("..\\start\\TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosPathNotFound);
}

TEST_F(FilesTest, ChangesTheHostDirectoryAndTheCurrentDrive) {
  ASSERT_TRUE(MakeDirectory("C:\\GAMES"));
  fs::create_directory(d / "sub");
  WriteHost(c / "FILE.TXT", "");

  // Sets the host's working directory as well as the DOS one. The four files created next each
  // start from a different place: the current directory, the root of the drive, the parent, and
  // the drive's letter without a separator.
  EXPECT_TRUE(ChangeDirectory("c:\\games"));
  EXPECT_EQ(HostCwd(), (c / "GAMES").string());
  FileHandle f = CreateFile("HERE.TXT");
  CloseFile(f);
  f = CreateFile("\\ROOT.TXT");
  CloseFile(f);
  f = CreateFile("..\\UP.TXT");
  CloseFile(f);
  f = CreateFile("C:DRIVE.TXT");  // the current directory of the current drive
  CloseFile(f);
  EXPECT_EQ(Listing(c / "GAMES"), (std::set<std::string>{"HERE.TXT", "DRIVE.TXT"}));
  EXPECT_TRUE(fs::exists(c / "ROOT.TXT"));
  EXPECT_TRUE(fs::exists(c / "UP.TXT"));
  EXPECT_EQ(TakeIoStatus(), 0);

  EXPECT_TRUE(ChangeDirectory("D:SUB"));  // another drive starts at its root
  EXPECT_EQ(HostCwd(), (d / "sub").string());
  EXPECT_TRUE(ChangeDirectory(".."));
  EXPECT_EQ(HostCwd(), d.string());
  // Covers climbing above the root, a missing folder, a file, an unmapped drive and a wildcard. A
  // failed change must leave the host directory where it was.
  for (std::string_view bad : {"..", "\\MISSING", "C:\\FILE.TXT", "E:\\", "C:\\A*"}) {
    EXPECT_FALSE(ChangeDirectory(bad)) << bad;
    EXPECT_GT(TakeIoStatus(), 0) << bad;
    EXPECT_EQ(HostCwd(), d.string()) << bad;
  }
  EXPECT_TRUE(ChangeDirectory("C:\\"));
  EXPECT_EQ(HostCwd(), c.string());
}

// The start folder is inside the folder of C, so C becomes the current drive and the start its
// current directory. A leading backslash then means the root of C, not the start as it does
// outside the drives.
TEST_F(FilesTest, StartingInsideADriveMakesItCurrent) {
  fs::create_directories(c / "games" / "hero");
  StartIn(c / "games" / "hero");
  WriteHost(c / "games" / "hero" / "SHAPES.BIN", "x");
  EXPECT_NE(OpenExisting("SHAPES.BIN"), NoFile);
  EXPECT_NE(OpenExisting("\\GAMES\\HERO\\SHAPES.BIN"), NoFile);
  EXPECT_NE(OpenExisting("C:SHAPES.BIN"), NoFile);
  EXPECT_NE(OpenExisting("..\\HERO\\SHAPES.BIN"), NoFile);
  EXPECT_TRUE(FindEntry("\\GAMES"));
  // Two steps up from GAMES\HERO end exactly at the root, the highest place allowed.
  EXPECT_TRUE(ChangeDirectory("..\\.."));
  EXPECT_EQ(HostCwd(), c.string());
}

// The space keeps "My Games" from being a DOS name, so the place cannot be written as a path on C.
// It is treated like a start outside the drives: the backslash leads to the folder itself and ".."
// is refused.
TEST_F(FilesTest, AFolderWithoutADosNameInsideADriveActsAsTheStart) {
  fs::create_directories(c / "My Games");
  StartIn(c / "My Games");
  FileHandle f = CreateFile("\\X.TXT");
  ASSERT_NE(f, NoFile);
  CloseFile(f);
  EXPECT_TRUE(fs::exists(c / "My Games" / "X.TXT"));
  EXPECT_EQ(OpenForReading("..\\X.TXT"), NoFile);
}

TEST_F(FilesTest, DriveCDefaultsToTheUsersDataFolder) {
  unsetenv("HERO_DRIVE_C");
  const char* old_xdg = getenv("XDG_DATA_HOME");
  const char* old_home = getenv("HOME");
  // Copies are taken because setenv and unsetenv may invalidate the pointers from getenv.
  std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";

  setenv("XDG_DATA_HOME", (top / "xdg").c_str(), 1);
  ResetFilesForTest();
  // The folder top/xdg does not exist yet, so the default drive must make its whole chain of
  // folders.
  EXPECT_TRUE(MakeDirectory("C:\\HERO"));
  EXPECT_TRUE(fs::is_directory(top / "xdg" / "hopping-hero" / "C" / "HERO"));

  unsetenv("XDG_DATA_HOME");
  setenv("HOME", (top / "home").c_str(), 1);
  ResetFilesForTest();
  // Merely looking at the root is enough to create the default folder.
  EXPECT_TRUE(FindEntry("C:\\"));
  EXPECT_TRUE(fs::is_directory(top / "home" / ".local" / "share" / "hopping-hero" / "C"));

  // With neither variable there is no place for the default, and C fails like an unmapped letter.
  unsetenv("HOME");
  ResetFilesForTest();
  EXPECT_FALSE(MakeDirectory("C:\\HERO"));
  EXPECT_EQ(TakeIoStatus(), DosInvalidDrive);

  // A variable that was not set before is already unset at this point, so only the others need
  // restoring.
  if (old_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(FilesTest, ADriveFolderMayBeASymlinkOrRelative) {
  fs::create_directory_symlink(d, top / "dlink");
  setenv("HERO_DRIVE_D", (top / "dlink").c_str(), 1);
  // Taken from the start folder, where SetUp left the host, so "../d" is the same folder as D. VIA
  // made through D is then found through G.
  setenv("HERO_DRIVE_G", "../d", 1);
  ResetFilesForTest();
  EXPECT_TRUE(MakeDirectory("D:\\VIA"));
  EXPECT_TRUE(fs::is_directory(d / "VIA"));
  EXPECT_TRUE(FindEntry("G:\\VIA"));
  EXPECT_TRUE(ChangeDirectory("D:\\VIA"));
  // The host reports the real folder, not the link, so a comparison with the mapped spelling
  // top/dlink would fail.
  EXPECT_EQ(HostCwd(), (d / "VIA").string());
}

// Tries three ways out: symlinks inside a drive, ".." past a root, and host or network paths. A
// link is treated as if it were absent, so one in the middle gives path not found and one at the
// end file not found.
TEST_F(FilesTest, NoPathLeavesTheDrives) {
  fs::create_directory_symlink(outside, c / "OUT");
  fs::create_symlink(outside / "SECRET.TXT", c / "LINK.TXT");
  fs::create_directory(c / "GAMES");
  const struct {
    std::string_view path;
    int status;  // of OpenExisting
  } cases[] = {
      {"C:\\OUT\\SECRET.TXT", DosPathNotFound},         {"C:\\LINK.TXT", DosFileNotFound},
      {"C:\\..\\outside\\SECRET.TXT", DosPathNotFound}, {"C:\\GAMES\\..\\..\\outside\\SECRET.TXT", DosPathNotFound},
      {"..\\outside\\SECRET.TXT", DosPathNotFound},     {"\\..\\outside\\SECRET.TXT", DosPathNotFound},
      {"C:..\\outside\\SECRET.TXT", DosPathNotFound},   {"\\\\localhost\\outside\\SECRET.TXT", DosPathNotFound},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(OpenExisting(cs.path), NoFile) << cs.path;
    EXPECT_EQ(TakeIoStatus(), cs.status) << cs.path;
    EXPECT_EQ(CreateFile(cs.path), NoFile) << cs.path;
    // Creating may fail with another code than opening, so here any failure will do.
    EXPECT_GT(TakeIoStatus(), 0) << cs.path;
    EXPECT_FALSE(FindEntry(cs.path)) << cs.path;
  }
  std::string host_path = (outside / "SECRET.TXT").string();
  EXPECT_EQ(OpenForReading(host_path), NoFile);
  EXPECT_EQ(OpenForReading("C:" + host_path), NoFile);
  EXPECT_FALSE(FindEntry("C:\\OUT"));
  // The link cannot be found, yet its name is taken on the host, so the directory is refused as
  // already there.
  EXPECT_FALSE(MakeDirectory("C:\\OUT"));
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_FALSE(MakeDirectory("C:\\OUT\\NEW"));
  EXPECT_FALSE(ChangeDirectory("C:\\OUT"));
  EXPECT_EQ(HostCwd(), start.string());
  EXPECT_EQ(ReadHost(outside / "SECRET.TXT"), "secret");
  EXPECT_EQ(Listing(outside), std::set<std::string>{"SECRET.TXT"});
  // Catches anything created beside the drives, which the listing of outside would miss.
  EXPECT_EQ(Listing(top), (std::set<std::string>{"c", "d", "start", "outside"}));
}

TEST_F(FilesTest, NoControlCharacterReachesTheHost) {
  // Covers a newline, a tab, DEL and an escape sequence. The first literal is split because B
  // would be read as part of the hex escape.
  for (std::string_view bad : {"C:\\A\x01"
                               "B",
                               "C:\\A\nB", "C:\\TAB\tX", "C:\\X\x7F", "C:\\A\x1B[2J"}) {
    EXPECT_EQ(CreateFile(bad), NoFile);
    EXPECT_EQ(TakeIoStatus(), DosPathNotFound);
    EXPECT_FALSE(MakeDirectory(bad));
    EXPECT_EQ(TakeIoStatus(), DosPathNotFound);
  }
  EXPECT_TRUE(Listing(c).empty());
}

TEST_F(FilesTest, LengthsStayWithin31Bits) {
  { std::ofstream big(c / "BIG.BIN"); }
  // 2^31 is one more than the largest signed 32-bit number, so the length could not be reported
  // and the file is not opened. Resizing leaves a hole, so the test need not write two gigabytes.
  fs::resize_file(c / "BIG.BIN", 1ull << 31);
  EXPECT_EQ(OpenForReading("C:\\BIG.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);

  fs::resize_file(c / "BIG.BIN", INT32_MAX - 10);
  FileHandle f = OpenExisting("C:\\BIG.BIN");
  ASSERT_NE(f, NoFile);
  ASSERT_TRUE(SeekTo(f, INT32_MAX - 5));
  // From INT32_MAX - 5, ten bytes would end 5 past the limit. The write is refused whole, not cut
  // to fit, so the length stays; the five bytes below end exactly on the limit.
  EXPECT_FALSE(WriteBlock(f, "0123456789", 10));
  EXPECT_EQ(TakeIoStatus(), DosDiskFull);
  EXPECT_EQ(FileLength(f), INT32_MAX - 10);
  EXPECT_TRUE(WriteBlock(f, "01234", 5));
  EXPECT_EQ(FileLength(f), INT32_MAX);

  // A read moves the position the check counts from, as a seek does.
  char buffer[8];
  ASSERT_TRUE(SeekTo(f, INT32_MAX - 8));
  // Moves the position from INT32_MAX - 8 to INT32_MAX - 4. Five bytes would then pass the limit
  // by one, while four just fit. A check still counting from the seek would wrongly accept the
  // five.
  ASSERT_TRUE(ReadBlock(f, buffer, 4));
  EXPECT_FALSE(WriteBlock(f, "01234", 5));
  EXPECT_EQ(TakeIoStatus(), DosDiskFull);
  EXPECT_TRUE(WriteBlock(f, "0123", 4));
  EXPECT_EQ(FileLength(f), INT32_MAX);
}

TEST_F(FilesTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
  // Runs in a child process, so the lowered limit, the signal setting and the exit do not touch
  // the other tests.
  EXPECT_EXIT(WriteUnderASizeLimit(), testing::ExitedWithCode(0), "");
  // The file never took its name, and the half written one went with the program.
  EXPECT_EQ(Listing(c), std::set<std::string>{});
}

}  // namespace

// The file system on Windows: drives mapped onto a temporary folder, the
// machine's own letters, and what Windows adds (the read-only attribute,
// files other programs hold open, short names).
#include <windows.h>
#undef CreateFile

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kit/files.h"
#include "platform/files/dos_files.h"
#include "tests/platform/files/host_files.h"

namespace fs = std::filesystem;

namespace {

void SetEnv(const wchar_t* name, const fs::path& value) { SetEnvironmentVariableW(name, value.c_str()); }
// A null value deletes the variable, which is not the same as setting it to an empty string.
void UnsetEnv(const wchar_t* name) { SetEnvironmentVariableW(name, nullptr); }

// A letter no drive of this machine has.
char FreeLetter() {
  // Bit 0 of the mask stands for A, so Z is bit 25. The search runs from Z down to D; A, B and C
  // are never offered, even when the machine lacks them.
  DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter > 'C'; --letter)
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  // Every letter from D to Z is taken. The caller asserts against 0 before it builds a path from
  // the letter.
  return 0;
}

std::string HostCwd() { return fs::current_path().string(); }

// Drives C and D and a starting directory in a fresh temporary folder, with
// a folder outside all of them, as the Linux tests have them.
class WindowsFilesTest : public ::testing::Test {
 protected:
  // The folders are host paths below top. saved_cwd is the directory the test process had before
  // the fixture moved it, and TearDown goes back there.
  fs::path top, c, d, start, outside, saved_cwd;

  void SetUp() override {
    // Process id and test name together keep test programs running side by side apart: process
    // 1234 running HasTwentyHandles works in dosdrive1234-HasTwentyHandles.
    top = fs::temp_directory_path() / ("dosdrive" + std::to_string(GetCurrentProcessId()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are used again, so an earlier run that was cut short may have left a folder of
    // the same name.
    fs::remove_all(top);
    fs::create_directories(top);
    // canonical needs a folder that exists, so it follows the creation. Tests compare the current
    // directory with these paths as strings, which only works if both are spelled without links or
    // relative parts.
    top = fs::canonical(top);
    c = top / "c";
    d = top / "d";
    start = top / "start";
    outside = top / "outside";
    for (const auto& p : {c, d, start, outside}) fs::create_directory(p);
    WriteHost(outside / "SECRET.TXT", "secret");
    // Clears all 26 mappings first, so that settings inherited from the user's environment cannot
    // change what a test sees. Only then are C and D mapped.
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) UnsetEnv((std::wstring(L"HERO_DRIVE_") + letter).c_str());
    SetEnv(L"HERO_DRIVE_C", c);
    SetEnv(L"HERO_DRIVE_D", d);
    saved_cwd = fs::current_path();
    // Comes last because it resets the file layer, which must find the mappings already in place.
    // A test that changes a mapping later has to reset again itself.
    StartIn(start);
  }

  void TearDown() override {
    // Some tests end with handles still open, HasTwentyHandles with all twenty. Windows may refuse
    // to delete open files, so the reset has to come before the removal.
    ResetFilesForTest();
    // Windows does not remove a directory that is some process's current one, and the tests run
    // inside top.
    fs::current_path(saved_cwd);
    // Windows refuses to delete a file that has the read-only attribute, as RO.TXT does in one
    // test, so the attributes are cleared before the removal.
    for (const auto& entry : fs::recursive_directory_iterator(top))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(top);
  }

  // The directory changes before the reset, so that the file layer starts afresh with the new
  // folder as the place the program was started in.
  void StartIn(const fs::path& folder) {
    fs::current_path(folder);
    ResetFilesForTest();
  }
};

bool Replace(const char* name, const std::string& bytes) {
  FileHandle f = CreateFile(name);
  // Each step runs only if the one before it succeeded, so a failed creation is neither written
  // nor closed.
  bool done = f != NoFile && WriteBlock(f, bytes.data(), static_cast<int32_t>(bytes.size())) && CloseFile(f);
  // The status is taken first, whether or not the steps succeeded, so that an error from here does
  // not show up in the caller's next check.
  return TakeIoStatus() == 0 && done;
}

TEST_F(WindowsFilesTest, CreatesWritesSeeksAndReadsBack) {
  FileHandle f = CreateFile("C:\\hero.dat");
  ASSERT_NE(f, NoFile);
  EXPECT_FALSE(fs::exists(c / "HERO.DAT"));  // the name comes with the close
  EXPECT_TRUE(WriteBlock(f, "hello", 5));
  EXPECT_TRUE(SeekTo(f, 10));  // past the end
  EXPECT_TRUE(WriteBlock(f, "!", 1));
  EXPECT_EQ(FileLength(f), 11);
  EXPECT_TRUE(FlushFile(f));
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(TakeIoStatus(), 0);
  // Five bytes, a gap of five zeros from the seek to 10, and one byte make 11. The length is given
  // because a plain literal would end at the first zero.
  EXPECT_EQ(ReadHost(c / "HERO.DAT"), std::string("hello\0\0\0\0\0!", 11));
  EXPECT_EQ(Listing(c), std::set<std::string>{"HERO.DAT"});

  f = OpenForReading("c:/Hero.Dat");
  ASSERT_NE(f, NoFile);
  char buffer[16] = {};
  // Six bytes from position 5 reach exactly to the end at 11, so the read of a single further byte
  // must fail.
  EXPECT_TRUE(SeekTo(f, 5));
  EXPECT_TRUE(ReadBlock(f, buffer, 6));
  EXPECT_EQ(std::string(buffer, 6), std::string("\0\0\0\0\0!", 6));
  EXPECT_FALSE(ReadBlock(f, buffer, 1));  // at the end
  EXPECT_EQ(TakeIoStatus(), DosReadFault);
  EXPECT_FALSE(WriteBlock(f, "x", 1));
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_TRUE(CloseFile(f));
  // The first close gave the handle up, so a second one is an error of its own and not silently
  // accepted.
  EXPECT_FALSE(CloseFile(f));
  EXPECT_EQ(TakeIoStatus(), DosInvalidHandle);
}

TEST_F(WindowsFilesTest, FailsWithTheDosErrors) {
  const char free_letter = FreeLetter();
  ASSERT_NE(free_letter, 0);
  const std::string free_drive = std::string(1, free_letter) + ":\\X.TXT";
  // F is mapped, but to a folder that does not exist, which gives "not ready". The free letter has
  // neither a mapping nor a drive and gives "invalid drive".
  SetEnv(L"HERO_DRIVE_F", top / "absent");
  ResetFilesForTest();
  fs::create_directory(c / "DIR");
  WriteHost(c / "FILE.TXT", "x");
  const struct {
    std::string name;
    // The status expected from the two ways of opening, and from creating. A 0 for creating means
    // that creation is not tried, as for MISSING.TXT, where a missing file is no obstacle.
    int opening, creating;
  } cases[] = {
      {"C:\\MISSING.TXT", DosFileNotFound, 0},
      {"C:\\NODIR\\X.TXT", DosPathNotFound, DosPathNotFound},
      {"C:\\FILE.TXT\\X.TXT", DosPathNotFound, DosPathNotFound},
      {"C:\\DIR", DosAccessDenied, DosAccessDenied},
      {"C:\\", DosAccessDenied, DosAccessDenied},
      {"C:\\A*.TXT", DosPathNotFound, DosPathNotFound},
      {"C:\\A?.TXT", DosPathNotFound, DosPathNotFound},
      {"C:\\NUL", DosAccessDenied, DosAccessDenied},
      {"C:\\CON.TXT", DosAccessDenied, DosAccessDenied},
      {"C:\\AUX", DosAccessDenied, DosAccessDenied},
      {"C:\\PRN", DosAccessDenied, DosAccessDenied},
      {"C:\\COM1", DosAccessDenied, DosAccessDenied},
      {"C:\\LPT1.DAT", DosAccessDenied, DosAccessDenied},
      {"C:\\TAB\tX", DosPathNotFound, DosPathNotFound},
      {free_drive, DosInvalidDrive, DosInvalidDrive},
      {"F:\\X.TXT", DosNotReady, DosNotReady},
      {"", DosPathNotFound, DosPathNotFound},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(OpenExisting(cs.name), NoFile) << cs.name;
    EXPECT_EQ(TakeIoStatus(), cs.opening) << cs.name;
    EXPECT_EQ(OpenForReading(cs.name), NoFile) << cs.name;
    EXPECT_EQ(TakeIoStatus(), cs.opening) << cs.name;
    if (cs.creating == 0) continue;
    EXPECT_EQ(CreateFile(cs.name), NoFile) << cs.name;
    EXPECT_EQ(TakeIoStatus(), cs.creating) << cs.name;
    EXPECT_FALSE(MakeDirectory(cs.name)) << cs.name;
    // Making a directory must fail for these names too, but the test leaves open with which error.
    EXPECT_GT(TakeIoStatus(), 0) << cs.name;
  }
  // The refused creations left nothing behind, no hidden file either.
  EXPECT_EQ(Listing(c), (std::set<std::string>{"DIR", "FILE.TXT"}));
}

TEST_F(WindowsFilesTest, HasTwentyHandles) {
  WriteHost(c / "A.TXT", "a");
  FileHandle handles[20];
  for (FileHandle& f : handles) {
    f = OpenForReading("C:\\A.TXT");
    ASSERT_NE(f, NoFile);
  }
  // The limit counts handles, not files: all twenty are on the same A.TXT, and creating a
  // different file still fails.
  EXPECT_EQ(CreateFile("C:\\B.TXT"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosTooManyOpenFiles);
  ASSERT_TRUE(CloseFile(handles[7]));
  // The one closed handle is enough to open again, which brings the count back to twenty.
  EXPECT_NE(OpenForReading("C:\\A.TXT"), NoFile);
}

TEST_F(WindowsFilesTest, NamesAreCutTo83MadeCapitalsAndFoundInAnyCase) {
  FileHandle f = CreateFile("C:\\longfilename.text");
  ASSERT_NE(f, NoFile);
  EXPECT_TRUE(CloseFile(f));
  // An existing entry keeps its host spelling when it is replaced.
  WriteHost(c / "readme.doc", "old text");
  EXPECT_TRUE(Replace("C:\\README.DOC", "new"));
  EXPECT_EQ(ReadHost(c / "readme.doc"), "new");
  // Codes above 127 are their code page 437 glyphs on the host.
  f = CreateFile("C:\\\x84rger.txt");  // ärger
  ASSERT_NE(f, NoFile);
  EXPECT_TRUE(CloseFile(f));
  // In code page 437, 0x84 is the small a with two dots and 0x8E the capital, so the entry is
  // found from the other case beyond ASCII as well.
  EXPECT_TRUE(FindEntry("C:\\\x8ERGER.TXT"));
  WriteHost(d / fs::path(u8"\u00fcber"), "");
  // The literal is split because B and E are hexadecimal digits and would otherwise be read as
  // part of the \x9A escape.
  EXPECT_TRUE(
      FindEntry("D:\\\x9A"
                "BER"));
  // A name of more than 8.3 is not seen, not even by its short name.
  WriteHost(c / "Long File Name.txt", "");
  EXPECT_FALSE(FindEntry("C:\\LONGFI~1.TXT"));
  // Names are collected as UTF-8 whatever the machine's code page is, so the capital with two dots
  // can be expected as the bytes C3 84.
  std::set<std::string> listed;
  for (const auto& entry : fs::directory_iterator(c)) {
    std::u8string name = entry.path().filename().u8string();
    listed.insert(std::string(name.begin(), name.end()));
  }
  EXPECT_EQ(listed, (std::set<std::string>{"LONGFILE.TEX", "readme.doc", "\xC3\x84RGER.TXT", "Long File Name.txt"}));
}

TEST_F(WindowsFilesTest, TheReadOnlyAttributeAllowsOnlyReading) {
  WriteHost(c / "RO.TXT", "keep");
  SetFileAttributesW((c / "RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  // OpenExisting is refused where OpenForReading below succeeds, since it opens a file for writing
  // as well.
  EXPECT_EQ(OpenExisting("C:\\RO.TXT"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  // The refusal comes at the creation and not only at the close, before a program has written
  // anything.
  EXPECT_EQ(CreateFile("C:\\RO.TXT"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  FileHandle f = OpenForReading("C:\\RO.TXT");
  ASSERT_NE(f, NoFile);
  EXPECT_EQ(FileLength(f), 4);
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(ReadHost(c / "RO.TXT"), "keep");
  EXPECT_EQ(Listing(c), std::set<std::string>{"RO.TXT"});
}

// A file another program holds open without sharing is a DOS file in use.
TEST_F(WindowsFilesTest, AFileAnotherProgramHoldsIsAccessDenied) {
  WriteHost(c / "TUNES.BIN", "tunes");
  // A share mode of 0 makes Windows refuse every other opening of the file until this handle is
  // closed. This is the Windows call itself; the plain name CreateFile belongs to the kit once the
  // macro is undefined.
  HANDLE other = CreateFileW((c / "TUNES.BIN").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  for (auto open : {OpenExisting, OpenForReading, CreateFile}) {
    EXPECT_EQ(open("C:\\TUNES.BIN"), NoFile);
    EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  }
  CloseHandle(other);
  // One that shares reading and writing but not deletion: read, written, never replaced.
  other = CreateFileW((c / "TUNES.BIN").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  FileHandle f = OpenForReading("C:\\TUNES.BIN");
  EXPECT_NE(f, NoFile);
  EXPECT_TRUE(CloseFile(f));
  // Giving a file's name to another file needs deletion to be shared, which this holder does not
  // allow. The creation already fails, so the old contents stay.
  EXPECT_EQ(CreateFile("C:\\TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  CloseHandle(other);
  EXPECT_EQ(ReadHost(c / "TUNES.BIN"), "tunes");
  EXPECT_EQ(Listing(c), std::set<std::string>{"TUNES.BIN"});
}

TEST_F(WindowsFilesTest, DoesNotEmptyAFileThatIsOpenHere) {
  fs::create_directory(c / "HERO");
  WriteHost(c / "HERO" / "TUNES.BIN", "tunes");
  ASSERT_TRUE(ChangeDirectory("C:\\HERO"));
  FileHandle source = OpenExisting("TUNES.BIN");
  ASSERT_NE(source, NoFile);
  // The file is open under a relative name and created under its full one, so a file in use must
  // be recognised whichever way its path is written.
  EXPECT_EQ(CreateFile("C:\\HERO\\TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  ASSERT_TRUE(CloseFile(source));
  FileHandle again = CreateFile("C:\\HERO\\TUNES.BIN");
  ASSERT_NE(again, NoFile);
  EXPECT_EQ(ReadHost(c / "HERO" / "TUNES.BIN"), "tunes");  // until the new one is closed
  ASSERT_TRUE(CloseFile(again));
  // Nothing was written before the close, so the file is replaced by an empty one.
  EXPECT_EQ(ReadHost(c / "HERO" / "TUNES.BIN"), "");
}

TEST_F(WindowsFilesTest, ACreatedFileTakesItsNameOnlyWhenClosedComplete) {
  WriteHost(c / "OLD.TXT", "old contents");
  FileHandle replacing = CreateFile("C:\\OLD.TXT");
  FileHandle fresh = CreateFile("C:\\NEW.TXT");
  ASSERT_NE(replacing, NoFile);
  ASSERT_NE(fresh, NoFile);
  ASSERT_TRUE(WriteBlock(replacing, "new", 3));
  EXPECT_EQ(ReadHost(c / "OLD.TXT"), "old contents");
  // A name taken meanwhile by another program is not replaced.
  WriteHost(c / "NEW.TXT", "theirs");
  // NEW.TXT did not exist when fresh was created, so a file of that name at the close belongs to
  // someone else. OLD.TXT was there from the start and is replaced below.
  EXPECT_FALSE(CloseFile(fresh));
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  EXPECT_EQ(ReadHost(c / "NEW.TXT"), "theirs");
  ASSERT_TRUE(CloseFile(replacing));
  EXPECT_EQ(ReadHost(c / "OLD.TXT"), "new");
  EXPECT_EQ(Listing(c), (std::set<std::string>{"NEW.TXT", "OLD.TXT"}));

  replacing = CreateFile("C:\\OLD.TXT");
  ASSERT_TRUE(WriteBlock(replacing, "newer", 5));
  // Discarding gives the handle up without taking the name: the five new bytes are dropped and the
  // earlier contents remain.
  EXPECT_TRUE(DiscardFile(replacing));
  EXPECT_EQ(ReadHost(c / "OLD.TXT"), "new");
  EXPECT_EQ(Listing(c), (std::set<std::string>{"NEW.TXT", "OLD.TXT"}));
}

TEST_F(WindowsFilesTest, HardLinksInTheTargetAreReplacedNotWrittenThrough) {
  WriteHost(outside / "VICTIM.TXT", "victim");
  // Both names now lead to the same file, so writing into it in place would change VICTIM.TXT
  // outside the drives. Putting a new file under the name leaves the other link alone.
  fs::create_hard_link(outside / "VICTIM.TXT", c / "README.DOC");
  ASSERT_TRUE(Replace("C:\\README.DOC", "readme"));
  EXPECT_EQ(ReadHost(c / "README.DOC"), "readme");
  EXPECT_EQ(ReadHost(outside / "VICTIM.TXT"), "victim");
}

// The process id of a program that has ended.
DWORD EndedProcess() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Runs this test program again, only to list its tests, which ends by itself. The quotes keep a
  // path with spaces in one piece.
  std::wstring line = std::wstring(L"\"") + self + L"\" --gtest_list_tests";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line it is given, so it gets the string's own buffer
  // and not a literal.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process))
    return 0;
  // The id is only of use once the process has really ended.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

TEST_F(WindowsFilesTest, HiddenFilesOfProgramsThatEndedGoAtTheNextCreationInTheirFolder) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(GetCurrentProcessId());
  ASSERT_NE(ended, "0");
  fs::create_directory(c / "HERO");
  // Only the first name should go. The second belongs to a process still running, this one, and
  // the last two do not end in the number and ".new" of a writer's file.
  for (const std::string& name : {".hero-" + ended + "-0.new", ".hero-" + running + "-0.new",
                                  ".hero-" + ended + "-0.new.txt", ".hero-" + ended + "-0.old"})
    WriteHost(c / "HERO" / name, "half");
  ASSERT_TRUE(Replace("C:\\HERO\\TUNES.BIN", "tunes"));
  EXPECT_EQ(Listing(c / "HERO"), (std::set<std::string>{".hero-" + running + "-0.new", ".hero-" + ended + "-0.new.txt",
                                                        ".hero-" + ended + "-0.old", "TUNES.BIN"}));
}

TEST_F(WindowsFilesTest, MakesDirectoriesAndFindsEntries) {
  WriteHost(c / "file.txt", "");
  fs::create_directory(c / "Hero");
  EXPECT_TRUE(MakeDirectory("C:\\games"));
  EXPECT_TRUE(MakeDirectory("c:/games/sub"));
  EXPECT_TRUE(fs::is_directory(c / "GAMES" / "SUB"));
  EXPECT_FALSE(MakeDirectory("C:\\HERO"));  // there as "Hero"
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  // A missing parent is an error; it is not made along the way.
  EXPECT_FALSE(MakeDirectory("C:\\NO\\SUB"));
  EXPECT_EQ(TakeIoStatus(), DosPathNotFound);
  const struct {
    std::string_view path;
    bool found;
  } cases[] = {
      {"C:\\FILE.TXT", true}, {"c:\\hero", true}, {"C:\\HERO\\", true},     {"C:\\", true},
      {"C:", true},           {"D:\\", true},     {"C:\\MISSING", false},   {"C:\\FILE.TXT\\X", false},
      {"C:\\*.*", false},     {"C:\\NUL", false}, {"C:\\GAMES\\SUB", true}, {"", false},
  };
  for (const auto& cs : cases) EXPECT_EQ(FindEntry(cs.path), cs.found) << cs.path;
  // Looking for an entry that is missing, or for a name that cannot exist, is an answer and not an
  // error, so no status is left behind.
  EXPECT_EQ(TakeIoStatus(), 0);
}

TEST_F(WindowsFilesTest, ChangesTheHostDirectoryAndTheCurrentDrive) {
  ASSERT_TRUE(MakeDirectory("C:\\GAMES"));
  fs::create_directory(d / "sub");
  EXPECT_TRUE(ChangeDirectory("c:\\games"));
  // The change reaches the process's real current directory, not just a record kept by the file
  // layer.
  EXPECT_EQ(HostCwd(), (c / "GAMES").string());
  FileHandle f = CreateFile("HERE.TXT");
  CloseFile(f);
  f = CreateFile("..\\UP.TXT");
  CloseFile(f);
  EXPECT_EQ(Listing(c / "GAMES"), std::set<std::string>{"HERE.TXT"});
  EXPECT_TRUE(fs::exists(c / "UP.TXT"));
  EXPECT_TRUE(ChangeDirectory("D:SUB"));  // another drive starts at its root
  EXPECT_EQ(HostCwd(), (d / "sub").string());
  // From D:\SUB the first climbs above the root, the second does not exist and the third is a
  // file. Each must leave the current directory as it was.
  for (std::string_view bad : {"..\\..", "\\MISSING", "C:\\UP.TXT"}) {
    EXPECT_FALSE(ChangeDirectory(bad)) << bad;
    EXPECT_GT(TakeIoStatus(), 0) << bad;
    EXPECT_EQ(HostCwd(), (d / "sub").string()) << bad;
  }
}

TEST_F(WindowsFilesTest, WhereTheProgramStartsDecidesTheCurrentDrive) {
  WriteHost(start / "TUNES.BIN", "tunes");
  EXPECT_NE(OpenExisting("\\TUNES.BIN"), NoFile);  // the start acts as the root
  // With the start as root there is nothing above it, even though the path would lead back to the
  // same file.
  EXPECT_EQ(OpenExisting("..\\start\\TUNES.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosPathNotFound);

  fs::create_directories(c / "games" / "hero");
  WriteHost(c / "games" / "hero" / "SHAPES.BIN", "x");
  // This start lies inside the folder mapped as C, so C becomes the current drive, with c as its
  // root and GAMES\HERO as its current directory.
  StartIn(c / "games" / "hero");
  EXPECT_NE(OpenExisting("\\GAMES\\HERO\\SHAPES.BIN"), NoFile);
  EXPECT_NE(OpenExisting("C:SHAPES.BIN"), NoFile);
  EXPECT_TRUE(ChangeDirectory("..\\.."));
  EXPECT_EQ(HostCwd(), c.string());

  fs::create_directories(c / "My Games");
  // My Games also lies below c, yet here the start itself acts as the root: \X.TXT lands in My
  // Games and not in c.
  StartIn(c / "My Games");
  FileHandle f = CreateFile("\\X.TXT");
  ASSERT_NE(f, NoFile);
  CloseFile(f);
  EXPECT_TRUE(fs::exists(c / "My Games" / "X.TXT"));
}

// Without a mapping a letter is the machine's own drive.
TEST_F(WindowsFilesTest, AnUnmappedLetterIsTheMachinesDrive) {
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal plus a string.
  std::string name = std::to_string(GetCurrentProcessId() % 10000000);
  // At most seven digits and the H make eight characters, so the name is not cut: process 12345678
  // gives H2345678.
  name.insert(name.begin(), 'H');
  fs::path folder = fs::path(L"C:\\") / name;
  UnsetEnv(L"HERO_DRIVE_C");
  SetEnv(L"HERO_DRIVE_G", "..\\d");  // relative to the start
  ResetFilesForTest();
  ASSERT_TRUE(MakeDirectory("C:\\" + name));
  FileHandle f = CreateFile("C:\\" + name + "\\HERO.TXT");
  ASSERT_NE(f, NoFile);
  ASSERT_TRUE(WriteBlock(f, "hero", 4));
  ASSERT_TRUE(CloseFile(f));
  EXPECT_EQ(ReadHost(folder / "HERO.TXT"), "hero");
  EXPECT_TRUE(MakeDirectory("G:\\VIA"));
  EXPECT_TRUE(fs::is_directory(d / "VIA"));
  ResetFilesForTest();
  // This folder is on the machine's real drive C, outside top, so TearDown would not remove it.
  fs::remove_all(folder);
}

TEST_F(WindowsFilesTest, NoPathLeavesTheDrives) {
  fs::create_directory(c / "GAMES");
  // The full host path of a file that does exist, so that a refusal below cannot be put down to a
  // missing file.
  const std::string host_path = (outside / "SECRET.TXT").string();
  const std::string paths[] = {"C:\\..\\outside\\SECRET.TXT",
                               "C:\\GAMES\\..\\..\\outside\\SECRET.TXT",
                               "..\\outside\\SECRET.TXT",
                               "\\..\\outside\\SECRET.TXT",
                               "C:..\\outside\\SECRET.TXT",
                               "\\\\localhost\\outside\\SECRET.TXT",
                               "\\\\?\\" + host_path,
                               "\\\\.\\" + host_path,
                               host_path,
                               "C:" + host_path.substr(2)};
  for (const std::string& path : paths) {
    EXPECT_EQ(OpenExisting(path), NoFile) << path;
    EXPECT_GT(TakeIoStatus(), 0) << path;
    EXPECT_EQ(CreateFile(path), NoFile) << path;
    EXPECT_GT(TakeIoStatus(), 0) << path;
    EXPECT_FALSE(FindEntry(path)) << path;
    EXPECT_FALSE(MakeDirectory(path)) << path;
    EXPECT_FALSE(ChangeDirectory(path)) << path;
  }
  EXPECT_EQ(HostCwd(), start.string());
  // Neither the creations nor the new directories left anything outside the drives, and the file
  // there is still the only one.
  EXPECT_EQ(Listing(outside), std::set<std::string>{"SECRET.TXT"});
  EXPECT_EQ(Listing(top), (std::set<std::string>{"c", "d", "start", "outside"}));
}

TEST_F(WindowsFilesTest, LengthsStayWithin31Bits) {
  { std::ofstream big(c / "BIG.BIN"); }
  // 2^31 is 2147483648, one more than INT32_MAX, so this is the smallest length that cannot be
  // given as a 32-bit signed number.
  fs::resize_file(c / "BIG.BIN", 1ull << 31);
  EXPECT_EQ(OpenForReading("C:\\BIG.BIN"), NoFile);
  EXPECT_EQ(TakeIoStatus(), DosAccessDenied);
  fs::resize_file(c / "BIG.BIN", INT32_MAX - 10);
  FileHandle f = OpenExisting("C:\\BIG.BIN");
  ASSERT_NE(f, NoFile);
  ASSERT_TRUE(SeekTo(f, INT32_MAX - 5));
  // Ten bytes from INT32_MAX - 5 would end five past the limit. The write is refused as a whole
  // and leaves the position alone, as the next five bytes show by ending exactly at INT32_MAX.
  EXPECT_FALSE(WriteBlock(f, "0123456789", 10));
  EXPECT_EQ(TakeIoStatus(), DosDiskFull);
  EXPECT_TRUE(WriteBlock(f, "01234", 5));
  EXPECT_EQ(FileLength(f), INT32_MAX);
  EXPECT_TRUE(CloseFile(f));
}

}  // namespace

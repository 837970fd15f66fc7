// hopping-hero-install FILE: each kind of archive and disk image installs
// the ten files byte for byte and leaves no unpacked copy in $TMPDIR; each
// refusal says why, exits with 1 and installs nothing; a signal while it
// unpacks or while INSTALL copies removes the unpacked copy.
// HERO_TEST_COMMANDS_DIR tests an unpacked package's command.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/game_files.h"
#include "tests/commands/archive_writers.h"
#include "tests/commands/command_run.h"
#include "tests/support/scenario.h"
#include "tests/support/small_disk.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;
using scenario::ReadFile;
using scenario::TempDir;
using scenario::WriteFile;

// The keystrokes each scripted run is given: Enter three times, then a space.
const std::string DefaultInstall = "\r\r\r ";

// Looks in /usr/bin alone, where Tool starts its programs: a tool installed elsewhere on the PATH
// counts as missing.
bool HaveTool(const std::string& program) { return access(("/usr/bin/" + program).c_str(), X_OK) == 0; }

// Runs a fixture maker; its exit code.
int Tool(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  // The environment is built from nothing, so the caller's locale or tool settings cannot change a
  // fixture. Output is dropped: the exit code is all a test learns.
  spawn::Options options = {.program = "/usr/bin/" + program,
                            .arguments = args,
                            .cwd = cwd,
                            .clean = true,
                            .set = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}},
                            .in = spawn::Null(),
                            .out = spawn::Null(),
                            .err = spawn::Null()};
  spawn::Process child = spawn::Spawn(options);
  // -1 stands for a program that could not be started, so it cannot pass for success.
  return child.started() ? child.Wait() : -1;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, which a plain char above 7Fh can be;
  // hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The ten files of the kit, as large as this build made them.
uintmax_t KitBytes() {
  uintmax_t bytes = 0;
  for (std::string_view name : GameFileList) bytes += fs::file_size(std::string(DEMO_DIR) + "/" + std::string(name));
  return bytes;
}

// A size as the command tells it, rounded up.
std::string Told(uintmax_t bytes) {
  constexpr uintmax_t MiB = 1024 * 1024;
  // Adding one less than the unit before dividing rounds up: 1025 bytes become 2 KiB, exactly 70
  // MiB stay 70 MiB, and one byte more makes 71 MiB.
  return bytes >= MiB ? std::to_string((bytes + MiB - 1) / MiB) + " MiB"
                      : std::to_string((bytes + 1023) / 1024) + " KiB";
}

// The folders of one test, all below its own temp: the command stands in here, unpacks below tmp
// and installs into game. The initialisers use the members above them, so temp has to stay first
// and driveC ahead of game. The tests take a missing game folder as proof that nothing was
// installed.
struct ArchiveInstall : ::testing::Test {
  TempDir temp;
  std::string tmp = temp.Sub("tmp");  // the command's TMPDIR
  std::string here = temp.Sub("here");
  std::string driveC = temp.Sub("c");
  std::string game = driveC + "/HERO";

  // The demo kit's ten files in here/src/folder.
  std::string Lay(const std::string& folder, bool lower = false, std::string_view without = "") {
    std::string at = here + "/src/" + folder;
    fs::create_directories(at);
    for (std::string_view name : GameFileList) {
      if (name == without) continue;
      std::string file(name);
      // Without overwrite_existing copy_file throws when the target is there, and a folder could
      // not be laid twice.
      fs::copy_file(std::string(DEMO_DIR) + "/" + file, at + "/" + (lower ? Lower(file) : file),
                    fs::copy_options::overwrite_existing);
    }
    return at;
  }

  // The folder is put before each name as it stands, so the caller supplies the separator:
  // "HHDEMO/", "HHDEMO\\" or nothing for files at the top. The entries keep GameFileList's order,
  // which the refusal cases count on when they drop the last entry or change one by index. The
  // method is the ZIP format's number: 0 stored, 1 shrunk, 3 reduced, 8 deflated.
  std::vector<writers::ZipFile> ZipFiles(const std::string& folder, uint16_t method, bool lower = false) {
    std::vector<writers::ZipFile> files;
    for (std::string_view name : GameFileList) {
      std::string file(name);
      files.push_back({folder + (lower ? Lower(file) : file), ReadFile(std::string(DEMO_DIR) + "/" + file), method});
    }
    return files;
  }

  scenario::Run Install(const std::vector<std::string>& args, Env env = {}) {
    scenario::RunOptions options;
    options.program = Command("hopping-hero-install");
    options.args = args;
    options.keys = DefaultInstall;
    options.cwd = here;
    options.env = {{"HERO_DRIVE_C", driveC}, {"TMPDIR", tmp}};
    AddKit(options.env);
    // The test's own entries go last, so a TMPDIR of its own follows the default it is meant to
    // replace.
    options.env.insert(options.env.end(), env.begin(), env.end());
    return scenario::RunProgram(options);
  }

  // is_empty throws when the folder does not exist, so a command that removed TMPDIR itself would
  // fail the test too.
  bool TmpEmpty() const { return fs::is_empty(tmp); }
};

// Each kind of file, made by the Debian tool that writes it or by our own
// writer, named so that its name tells nothing.
TEST_F(ArchiveInstall, EachKindInstallsTheTenFilesByteForByte) {
  // The tool is the program in /usr/bin that the case cannot be made without. The loop empties
  // here before it calls make, so each maker has to lay its own sources.
  struct Case {
    const char* what;
    const char* tool;                           // nullptr: our own writer
    std::function<void(ArchiveInstall&)> make;  // makes here/GAME
  };
  const Case cases[] = {
      {"ZIP, deflated by zip", "zip",
       [](ArchiveInstall& t) {
         t.Lay("HHDEMO");
         // Run inside src, so that the entries begin with HHDEMO/ and not with the path of the
         // temporary folder.
         Tool("zip", {"-qr", t.here + "/GAME.ZIP", "HHDEMO"}, t.here + "/src");
         // zip adds an extension to an archive name that has none, so the archive gets one first
         // and loses it here.
         fs::rename(t.here + "/GAME.ZIP", t.here + "/GAME");
       }},
      {"ZIP, shrunk as by PKZIP 1.x, names in lower case", nullptr,
       [](ArchiveInstall& t) { WriteFile(t.here + "/GAME", writers::Zip(t.ZipFiles("hhdemo/", 1, true))); }},
      {"self-extractor: a DOS stub with a ZIP behind it", nullptr,
       [](ArchiveInstall& t) {
         // 2 + 1022 bytes put the ZIP at offset 1024. The file starts like a DOS program, so its
         // first bytes do not show the archive behind them.
         std::string stub = "MZ" + std::string(1022, '\x90');
         WriteFile(t.here + "/GAME", stub + writers::Zip(t.ZipFiles("", 1)));
       }},
      {"LZH of level-0 headers, stored", nullptr,
       [](ArchiveInstall& t) {
         std::vector<writers::LzhFile> files;
         // The names use the backslash of DOS as separator, so the command has to see the folder
         // in them all the same. Just name and bytes are taken over; the ZIP method has no meaning
         // here.
         for (const writers::ZipFile& file : t.ZipFiles("HHDEMO\\", 0)) files.push_back({file.name, file.bytes});
         WriteFile(t.here + "/GAME", writers::Lzh(files));
       }},
      {"ARJ", "arj",
       [](ArchiveInstall& t) {
         t.Lay("HHDEMO");
         Tool("arj", {"a", "-r", "-y", t.here + "/GAME.ARJ", "HHDEMO"}, t.here + "/src");
         fs::rename(t.here + "/GAME.ARJ", t.here + "/GAME");
       }},
      {"FAT12 floppy image", "mformat",
       [](ArchiveInstall& t) {
         std::string image = t.here + "/GAME", from = t.Lay("HHDEMO");
         // A 1.44 MB floppy where the kit fits (a sanitizer build's programs
         // do not): else a FAT12 volume of 10 MB in 8 KiB clusters.
         uintmax_t kit_bytes = 0;
         for (const fs::directory_entry& entry : fs::directory_iterator(from)) kit_bytes += entry.file_size();
         // The limit leaves 40 of the floppy's 1440 KiB for the boot sector, the FATs, the
         // directories and the unused ends of clusters.
         if (kit_bytes < 1400 * 1024) {
           Tool("mformat", {"-C", "-f", "1440", "-i", image, "::"}, t.here);
         } else {
           // 20480 sectors of 512 bytes are 10 MiB; 16 sectors to a cluster make about 1280
           // clusters, well below the 4085 from which a volume counts as FAT16.
           Tool("mformat", {"-C", "-T", "20480", "-h", "2", "-s", "32", "-c", "16", "-i", image, "::"}, t.here);
         }
         Tool("mmd", {"-i", image, "::/HHDEMO"}, t.here);
         for (std::string_view name : GameFileList) {
           Tool("mcopy", {"-i", image, from + "/" + std::string(name), "::/HHDEMO/"}, t.here);
         }
       }},
      {"FAT16 disk image, files at the top", "mformat",
       [](ArchiveInstall& t) {
         std::string image = t.here + "/GAME", from = t.Lay("TOP");
         // 32768 sectors of 512 bytes are 16 MiB. No cluster size is given, so mformat picks it.
         // The files go into the root directory, so the set has no folder name here.
         Tool("mformat", {"-C", "-T", "32768", "-h", "2", "-s", "32", "-i", image, "::"}, t.here);
         for (std::string_view name : GameFileList)
           Tool("mcopy", {"-i", image, from + "/" + std::string(name), "::/"}, t.here);
       }},
      {"ISO 9660 CD image", "bsdtar",
       [](ArchiveInstall& t) {
         t.Lay("HHDEMO");
         Tool("bsdtar", {"--format", "iso9660", "-cf", t.here + "/GAME", "-C", t.here + "/src", "HHDEMO"}, t.here);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // GTEST_SKIP returns from the whole test body: the cases before this one have been checked,
    // those after it do not run.
    if (c.tool && !HaveTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed (./dev test installs it)";
    // Both go, so that neither a GAME nor an installed file of the case before can make this one
    // pass.
    fs::remove_all(here);
    fs::remove_all(game);
    fs::create_directory(here);
    c.make(*this);
    // The makers drop the exit codes of their tools; a fixture that could not be made shows up
    // here.
    ASSERT_TRUE(fs::exists(here + "/GAME"));
    scenario::Run run = Install({"GAME"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.FinalScreen().Row(1), "Please run HEROCFG.EXE before playing the game ...");
    for (std::string_view name : GameFileList) {
      std::string file(name);
      // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both binary files when they
      // differ; the name is enough.
      EXPECT_TRUE(ReadFile(game + "/" + file) == ReadFile(std::string(DEMO_DIR) + "/" + file)) << file;
    }
    EXPECT_NE(run.err.find("the game is in " + game + "\n"), std::string::npos) << run.err;
    EXPECT_TRUE(TmpEmpty());
  }
}

// Makes the file named so (as "NAME;1" in the primary directory) of an
// ISO 9660 image say it holds bytes, both ways round, and the volume
// descriptors say the volume is that much larger, as bsdtar asks.
void ClaimSize(std::string& iso, const std::string& name, uint32_t bytes) {
  // ISO 9660 stores such a number twice in 8 bytes, low byte first and then high byte first. Byte
  // i of the value goes to at + i and to at + 7 - i: 60000000h, which is 1.5 GiB, becomes 00 00 00
  // 60 60 00 00 00.
  auto both_ways = [&iso](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      iso[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
      iso[at + 7 - static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
  };
  std::string id = name + ";1";
  // In a directory record the name follows a byte with its length. Searching for both, 9 and
  // "BIG.BIN;1" for instance, keeps the match from starting inside a longer name.
  size_t at = iso.find(static_cast<char>(id.size()) + id);
  ASSERT_NE(at, std::string::npos) << name;
  // The match begins at the length byte, so at + 1 is the name, which sits 33 bytes into its
  // record. Going back 33 gives the record's start, and the size of the file's data is at offset
  // 10 from there.
  both_ways(at + 1 - 33 + 10, bytes);
  // The volume descriptors start at sector 16, one to a sector of 2048 bytes, each with "CD001"
  // after its type byte.
  for (size_t descriptor = 16 * 2048; iso.compare(descriptor + 1, 5, "CD001") == 0; descriptor += 2048) {
    uint8_t type = static_cast<uint8_t>(iso[descriptor]);
    // Type 255 ends the list. Types 1 and 2, the primary and the supplementary descriptor, both
    // carry a volume size, and both have to grow.
    if (type == 255) break;
    if (type != 1 && type != 2) continue;
    uint32_t blocks = 0;
    // Reads the low-byte-first half of the volume size at offset 80, from its highest byte down.
    for (int i = 3; i >= 0; --i)
      blocks = blocks << 8 | static_cast<uint8_t>(iso[descriptor + 80 + static_cast<size_t>(i)]);
    // The volume size counts blocks of 2048 bytes, so 1.5 GiB adds 786432 of them.
    both_ways(descriptor + 80, blocks + bytes / 2048);
  }
}

// A CD image holds much besides the game: the folder of the set is all
// that is unpacked and counted against the cap. Here the rest says it
// holds 1.5 GiB, past the cap's ceiling.
TEST_F(ArchiveInstall, ACdImageUnpacksOnlyTheFolderOfTheSet) {
  if (!HaveTool("bsdtar")) GTEST_SKIP() << "bsdtar is not installed (./dev test installs it)";
  Lay("HHDEMO");
  // Last in the image, where bsdtar looks for its data only after the set's.
  fs::create_directories(here + "/src/ZZ");
  // Just 4096 bytes are really there; ClaimSize changes the size on record, so the test needs no
  // huge file.
  WriteFile(here + "/src/ZZ/BIG.BIN", std::string(4096, 'x'));
  ASSERT_EQ(Tool("bsdtar", {"--format", "iso9660", "-cf", here + "/CD", "-C", here + "/src", "HHDEMO", "ZZ"}, here), 0);
  std::string iso = ReadFile(here + "/CD");
  ClaimSize(iso, "BIG.BIN", 1536u << 20);
  // The changed image goes into GAME, the name the command is given; CD stays as bsdtar made it.
  WriteFile(here + "/GAME", iso);
  scenario::Run run = Install({"GAME"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadFile(game + "/HH.EXE") == ReadFile(std::string(DEMO_DIR) + "/HH.EXE"));
  EXPECT_TRUE(TmpEmpty());
  // The cap still holds for the folder of the set, with all below it.
  fs::remove_all(game);
  // Now the big file lies below the folder of the set, so its claimed size counts.
  fs::rename(here + "/src/ZZ", here + "/src/HHDEMO/ZZ");
  ASSERT_EQ(Tool("bsdtar", {"--format", "iso9660", "-cf", here + "/CD", "-C", here + "/src", "HHDEMO"}, here), 0);
  iso = ReadFile(here + "/CD");
  ClaimSize(iso, "BIG.BIN", 1536u << 20);
  WriteFile(here + "/GAME", iso);
  run = Install({"GAME"});
  // The text is compared up to the cap's figure, which depends on the size of the image and so on
  // the size of this build's programs. The first sum is rounded up: any kit of less than 1 MiB
  // beside the 1536 MiB is told as 1537 MiB.
  EXPECT_EQ(run.exitCode, 1);
  // bsdtar lists each folder as 2048 bytes: HHDEMO and HHDEMO/ZZ.
  EXPECT_NE(run.err.find("hopping-hero-install: GAME would unpack to " + Told(KitBytes() + (1536u << 20) + 2 * 2048) +
                         ", more than the "),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(game));
  EXPECT_TRUE(TmpEmpty());
}

// The folder is installed complete first, then again without STAGES.SET. The game of the first run
// is still there, so the second run is judged by its exit code and its message, not by a missing
// game folder.
TEST_F(ArchiveInstall, AFolderArgumentInstallsAsTheCurrentFolderDoes) {
  Lay("HHDEMO");
  scenario::Run run = Install({"src/HHDEMO"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadFile(game + "/HH.EXE") == ReadFile(std::string(DEMO_DIR) + "/HH.EXE"));
  fs::remove(here + "/src/HHDEMO/STAGES.SET");
  run = Install({"src/HHDEMO"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("src/HHDEMO lacks game files INSTALL copies: STAGES.SET."), std::string::npos) << run.err;
}

// TMPDIR relative to where the user stands, as the unpacker and INSTALL,
// which run elsewhere, must see it too.
TEST_F(ArchiveInstall, ARelativeTmpdirIsWhereTheUserStands) {
  WriteFile(here + "/GAME", writers::Zip(ZipFiles("HHDEMO/", 0)));
  // Seen from here, ../tmp is the fixture's own tmp, so TmpEmpty below still looks at the folder
  // the command used.
  scenario::Run run = Install({"GAME"}, {{"TMPDIR", "../tmp"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadFile(game + "/HH.EXE") == ReadFile(std::string(DEMO_DIR) + "/HH.EXE"));
  EXPECT_NE(run.err.find("the game is in " + game + "\n"), std::string::npos) << run.err;
  EXPECT_TRUE(TmpEmpty());
}

// A TMPDIR without room for the files is told as such, with the room
// needed: up front where the listing gives the sizes, once the unpacker
// failed where it does not (a disk image).
TEST_F(ArchiveInstall, AFullTmpdirIsToldAsNoRoom) {
  if (!scenario::MountSmallDisk(tmp, "256k"))
    GTEST_SKIP() << "no tmpfs can be mounted here (needs root or user namespaces)";
  // The destructor unmounts on each way out of the test, a skip or a failed assertion included,
  // and it runs before the fixture's members are destroyed, temp among them.
  struct Unmount {
    std::string folder;
    ~Unmount() { scenario::UnmountSmallDisk(folder); }
  } unmount{tmp};
  // Stored entries of known size, in a folder outside the small disk: the command can add them up
  // from the listing before it unpacks.
  WriteFile(here + "/GAME", writers::Zip(ZipFiles("HHDEMO/", 0)));
  scenario::Run run = Install({"GAME"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("hopping-hero-install: there is no room to unpack GAME in " + tmp + ": it needs " +
                         Told(KitBytes()) + ", and "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" are free there; make room, or name a folder with more in TMPDIR; nothing is installed\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(TmpEmpty());
  if (!HaveTool("mformat")) GTEST_SKIP() << "mformat is not installed (./dev test installs it)";
  std::string image = here + "/GAME", from = Lay("TOP");
  // The ZIP has the same name; it goes so that mformat creates its image as a new file.
  fs::remove(image);
  Tool("mformat", {"-C", "-T", "32768", "-h", "2", "-s", "32", "-i", image, "::"}, here);
  for (std::string_view name : GameFileList) Tool("mcopy", {"-i", image, from + "/" + std::string(name), "::/"}, here);
  run = Install({"GAME"});
  EXPECT_EQ(run.exitCode, 1);
  // This message gives no total for the files, just what was free, because the shortage showed
  // while mcopy was at work.
  EXPECT_NE(
      run.err.find("hopping-hero-install: there is no room to unpack GAME in " + tmp + ": it needs more than the "),
      std::string::npos)
      << run.err;
  // An empty trace means that INSTALL was not started.
  EXPECT_EQ(run.trace.size(), 0u);
  EXPECT_FALSE(fs::exists(game));
  EXPECT_TRUE(TmpEmpty());
}

// DOS sees one of HH.EXE and hh.exe, by their spelling alone: in a folder
// or in an archive, the command names both and installs neither.
TEST_F(ArchiveInstall, TwoSpellingsOfAGameFileAreRefusedNamingBoth) {
  std::string at = Lay("HHDEMO");
  // Needs a file system that tells upper from lower case; otherwise this would overwrite HH.EXE
  // and leave one file.
  WriteFile(at + "/hh.exe", "another game");
  scenario::Run run = Install({"src/HHDEMO"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("hopping-hero-install: src/HHDEMO holds HH.EXE twice, as HH.EXE and hh.exe, and INSTALL "
                         "would copy one of them by chance; keep the one to install\n"),
            std::string::npos)
      << run.err;
  std::vector<writers::ZipFile> files = ZipFiles("HHDEMO/", 0);
  // The same pair inside an archive. The advice in the message differs, since the user has to
  // unpack the archive before one of the two can be dropped.
  files.push_back({"HHDEMO/hh.exe", "another game", 0});
  WriteFile(here + "/GAME", writers::Zip(files));
  run = Install({"GAME"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("hopping-hero-install: GAME holds HH.EXE twice, as HHDEMO/HH.EXE and HHDEMO/hh.exe, and "
                         "INSTALL would copy one of them by chance; unpack it, keep the one to install, and run "
                         "hopping-hero-install in its folder\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.trace.size(), 0u);
  // Nothing removed game between the two runs, so this holds for the folder as well as for the
  // archive.
  EXPECT_FALSE(fs::exists(game));
  EXPECT_TRUE(TmpEmpty());
}

// Each case makes a GAME the command has to turn down. The loop then demands the same of all: exit
// code 1, the reason in the case's own words, no run of INSTALL, no game folder, an empty tmp and
// no file outside it.
TEST_F(ArchiveInstall, RefusalsSayWhyAndInstallNothing) {
  struct Case {
    const char* what;
    const char* tool;
    std::function<void(ArchiveInstall&)> make;  // makes here/GAME
    // Has to follow the command's name and colon directly, so it is the start of the message. It
    // may stop early where the rest does not matter to the case or comes from another program.
    std::string says;
    // Added to the environment of the run; the cases for a missing unpacker use it to point PATH
    // at a folder that does not exist.
    Env env;
  };
  auto zip_of = [](std::vector<writers::ZipFile> files) {
    // The inner lambda runs long after zip_of has returned, so it keeps its own copy of the files.
    return [files](ArchiveInstall& t) { WriteFile(t.here + "/GAME", writers::Zip(files)); };
  };
  auto game_zip = [](ArchiveInstall& t) { WriteFile(t.here + "/GAME", writers::Zip(t.ZipFiles("HHDEMO/", 0))); };
  const Case cases[] = {
      {"not an archive", nullptr, [](ArchiveInstall& t) { WriteFile(t.here + "/GAME", "HOPPING HERO\r\n"); },
       "GAME is not an archive or disk image that hopping-hero-install can read\n"},
      {"a file missing", nullptr,
       [](ArchiveInstall& t) {
         std::vector<writers::ZipFile> files = t.ZipFiles("HHDEMO/", 0);
         // Drops the last name of GameFileList, HH.EXE, which the message has to name.
         files.pop_back();
         WriteFile(t.here + "/GAME", writers::Zip(files));
       },
       "GAME lacks game files INSTALL copies: HH.EXE.\n"},
      {"two full sets", nullptr,
       [](ArchiveInstall& t) {
         // Both sets are complete and differ in folder and packing method, so there is no ground
         // to prefer one of them.
         std::vector<writers::ZipFile> files = t.ZipFiles("HHDEMO/", 0), copy = t.ZipFiles("OLD/", 1);
         files.insert(files.end(), copy.begin(), copy.end());
         WriteFile(t.here + "/GAME", writers::Zip(files));
       },
       "GAME holds the game's files twice, in HHDEMO and in OLD;"},
      {"a bad CRC", nullptr,
       [](ArchiveInstall& t) {
         std::string zip = writers::Zip(t.ZipFiles("HHDEMO/", 0));
         // The first match is in the file's local header, ahead of the list at the archive's end.
         // The name has 18 characters, so 100 bytes on is past it, in the stored data. XOR with a
         // value other than 0 always changes the byte, and a CRC-32 notices any single changed
         // byte.
         zip[zip.find("HHDEMO/PALETTE.DAT") + 100] ^= 0x55;
         WriteFile(t.here + "/GAME", zip);
       },
       "GAME is damaged or incomplete; nothing is installed. unzip said:\n  HHDEMO/PALETTE.DAT"},
      {"a ZIP cut short", nullptr,
       [](ArchiveInstall& t) {
         std::string zip = writers::Zip(t.ZipFiles("HHDEMO/", 0));
         // A ZIP keeps its list of files at the end, so the first half still starts like a ZIP but
         // has lost the list.
         WriteFile(t.here + "/GAME", zip.substr(0, zip.size() / 2));
       },
       "GAME is damaged or incomplete; nothing is installed. unzip said:\n  End-of-central-directory signature not "
       "found.  Either this file is not a zipfile, or it constitutes one disk of a multi-part archive.\n"},
      {"an LZH cut short", "lhasa",
       [](ArchiveInstall& t) {
         std::vector<writers::LzhFile> files;
         for (const writers::ZipFile& file : t.ZipFiles("", 0)) files.push_back({file.name, file.bytes});
         std::string lzh = writers::Lzh(files);
         // An LZH has a header before each file and no list at the end, so the archive still looks
         // whole from its start. What lhasa says about it is left open in the expected text.
         WriteFile(t.here + "/GAME", lzh.substr(0, lzh.size() - 1000));
       },
       "GAME is damaged or incomplete; nothing is installed. lhasa said:\n  "},
      {"an entry climbing out", nullptr,
       [](ArchiveInstall& t) {
         std::vector<writers::ZipFile> files = t.ZipFiles("", 0);
         // The ten files are all there and good: one entry that leads outside is enough to refuse
         // the whole archive.
         files.push_back({"../ESCAPED.TXT", "out", 0});
         WriteFile(t.here + "/GAME", writers::Zip(files));
       },
       "GAME: its entry ../ESCAPED.TXT would be written outside the folder it is unpacked into; nothing is "
       "installed\n"},
      {"an entry whose name would drive the terminal", nullptr, zip_of({{"../\x1b]0;owned\x07.TXT", "out", 0}}),
       "GAME: its entry ../\\x1B]0;owned\\x07.TXT would be written outside"},
      {"an LZH entry climbing out, DOS style", nullptr,
       [](ArchiveInstall& t) {
         // The same climb with backslashes, which are ordinary characters in a Linux file name;
         // the command has to read them as separators.
         WriteFile(t.here + "/GAME", writers::Lzh({{"..\\..\\ESCAPED.TXT", "out"}}));
       },
       "GAME: its entry ..\\..\\ESCAPED.TXT would be written outside"},
      {"a link", nullptr, zip_of({{"HHDEMO/LINK", "/etc", 0, true}, {"HHDEMO/LINK/ESCAPED.TXT", "out", 0}}),
       "GAME: its entry HHDEMO/LINK is a symbolic link, which hopping-hero-install does not unpack; nothing is "
       "installed\n"},
      {"a link in a CD image", "bsdtar",
       [](ArchiveInstall& t) {
         std::string from = t.Lay("HHDEMO");
         // Plain ISO 9660 knows no symbolic links; bsdtar records this one in the Rock Ridge
         // fields of the entry.
         fs::create_symlink("/etc/passwd", from + "/PASSWD");
         Tool("bsdtar", {"--format", "iso9660", "-cf", t.here + "/GAME", "-C", t.here + "/src", "HHDEMO"}, t.here);
       },
       "GAME: its entry HHDEMO/PASSWD is a symbolic link"},
      {"a bomb", "zip",
       [](ArchiveInstall& t) {
         {
           // The inner block closes the stream, and so writes out its last bytes, before zip reads
           // the file.
           std::ofstream zeros(t.here + "/src/ZEROS.BIN", std::ios::binary);
           std::string mib(1 << 20, '\0');
           for (int i = 0; i < 70; ++i) zeros.write(mib.data(), static_cast<std::streamsize>(mib.size()));
         }
         // 70 MiB of zeros deflate to well under 100 KiB. 200 times that is less than 64 MiB, so
         // the lower bound of the cap decides.
         Tool("zip", {"-q", t.here + "/GAME.ZIP", "ZEROS.BIN"}, t.here + "/src");
         fs::rename(t.here + "/GAME.ZIP", t.here + "/GAME");
       },
       "GAME would unpack to 70 MiB, more than the 64 MiB hopping-hero-install unpacks from it (200 times its "
       "size, at least 64 MiB, at most 1 GiB); nothing is installed\n"},
      {"a directory that says 10 bytes for an entry of 65 MiB", nullptr,
       zip_of({{"HHDEMO/ZEROS.BIN", std::string(65 << 20, '\0'), 8, false, 10}}),
       "GAME unpacks to more than the 64 MiB hopping-hero-install unpacks from it (200 times its size, at least "
       "64 MiB, at most 1 GiB); nothing is installed\n"},
      // unzip reads the last end record, even one whose comment stops short
      // of the end: here one in the comment of the first.
      {"a second directory in the comment, the one unzip reads", nullptr,
       [](ArchiveInstall& t) {
         std::string zip = writers::Zip(t.ZipFiles("HHDEMO/", 0));
         // The second argument is where this archive will start in the joined file, so the offsets
         // in its list are counted from there. The X behind it makes its end record stop one byte
         // before the end of the file.
         std::string hidden = writers::Zip({{"HHDEMO/LINK", "/etc", 0, true}}, static_cast<uint32_t>(zip.size())) + "X";
         // A ZIP without a comment ends with the comment's length, two bytes, low byte first.
         // Setting it to the size of the hidden archive makes that archive the comment: 300 bytes
         // would be 2Ch, 01h.
         zip[zip.size() - 2] = static_cast<char>(hidden.size() & 0xFF);
         zip[zip.size() - 1] = static_cast<char>(hidden.size() >> 8);
         WriteFile(t.here + "/GAME", zip + hidden);
       },
       "GAME is damaged, a ZIP archive whose list of files cannot be read; nothing is installed\n"},
      {"a FIFO", nullptr, [](ArchiveInstall& t) { mkfifo((t.here + "/GAME").c_str(), 0600); },
       "GAME is not an archive or disk image that hopping-hero-install can read\n"},
      {"PKZIP's reduce", nullptr,
       [](ArchiveInstall& t) {
         std::vector<writers::ZipFile> files = t.ZipFiles("", 0);
         // Index 6 is README.DOC in GameFileList's order, the name the message has to give; a
         // change to that list may move it.
         files[6].method = 3;
         WriteFile(t.here + "/GAME", writers::Zip(files));
       },
       "GAME: README.DOC is packed with PKZIP's \"reduce\" method, which Debian's unzip cannot unpack;"},
      {"no unzip",
       nullptr,
       game_zip,
       "GAME is a ZIP archive; unpacking it needs unzip, which is not installed (apt install unzip)\n",
       {{"PATH", "/nonexistent"}}},
      {"no lhasa",
       nullptr,
       [](ArchiveInstall& t) {
         // One file of one byte is enough: the missing unpacker has to be told before the command
         // asks whether the set is complete.
         WriteFile(t.here + "/GAME", writers::Lzh({{"HH.EXE", "x"}}));
       },
       "GAME is an LZH archive; unpacking it needs lhasa, which is not installed (apt install lhasa)\n",
       {{"PATH", "/nonexistent"}}},
      {"no arj",
       nullptr,
       [](ArchiveInstall& t) { WriteFile(t.here + "/GAME", std::string("\x60\xEA\x22\x00", 4)); },
       "GAME is an ARJ archive; unpacking it needs arj, which is not installed (apt install arj)\n",
       {{"PATH", "/nonexistent"}}},
      {"no mtools",
       "mformat",
       [](ArchiveInstall& t) {
         // An empty floppy will do, since the command has to stop before it looks for files on it.
         Tool("mformat", {"-C", "-f", "1440", "-i", t.here + "/GAME", "::"}, t.here);
       },
       "GAME is a disk image; unpacking it needs mcopy, which is not installed (apt install mtools)\n",
       {{"PATH", "/nonexistent"}}},
      {"no bsdtar",
       "bsdtar",
       [](ArchiveInstall& t) {
         t.Lay("HHDEMO");
         Tool("bsdtar", {"--format", "iso9660", "-cf", t.here + "/GAME", "-C", t.here + "/src", "HHDEMO"}, t.here);
       },
       "GAME is a CD image; unpacking it needs bsdtar, which is not installed (apt install libarchive-tools)\n",
       {{"PATH", "/nonexistent"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tool && !HaveTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed (./dev test installs it)";
    fs::remove_all(here);
    // Some makers write into src without calling Lay, which would create it, so the folder is made
    // here.
    fs::create_directories(here + "/src");
    c.make(*this);
    scenario::Run run = Install({"GAME"}, c.env);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("hopping-hero-install: " + c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.trace.size(), 0u);  // INSTALL never ran
    EXPECT_FALSE(fs::exists(game));
    EXPECT_TRUE(TmpEmpty());
    // The places an entry could reach: up from the folder it is unpacked into, beside GAME, or
    // through the link into /etc.
    EXPECT_FALSE(fs::exists(temp.path + "/ESCAPED.TXT") || fs::exists(here + "/ESCAPED.TXT") ||
                 fs::exists(tmp + "/ESCAPED.TXT") || fs::exists("/etc/ESCAPED.TXT"));
  }
}

// Ctrl-C reaches INSTALL from the terminal (the command lets it finish on
// its own: Ctrl-Break, 255); SIGTERM and SIGHUP are passed on to it. Either
// way the unpacked copy goes.
TEST_F(ArchiveInstall, SignalsDuringTheCopyRemoveTheUnpackedCopy) {
  WriteFile(here + "/GAME", writers::Zip(ZipFiles("HHDEMO/", 0)));
  struct Case {
    int signo;
    bool to_install_too;  // as the terminal sends Ctrl-C to the whole foreground group
    // The exit code the command has to end with: INSTALL's own 255 after Ctrl-C, otherwise 128
    // plus the signal, such as 143 for SIGTERM.
    int status;
  };
  for (const Case& c :
       {Case{SIGINT, true, 255}, Case{SIGTERM, false, 128 + SIGTERM}, Case{SIGHUP, false, 128 + SIGHUP}}) {
    SCOPED_TRACE(strsignal(c.signo));
    // A copy cut short may leave some files behind, and the next case should start without them.
    fs::remove_all(game);
    scenario::RunOptions options;
    options.program = Command("hopping-hero-install");
    options.args = {"GAME"};
    options.keys = DefaultInstall;
    options.cwd = here;
    options.env = {{"HERO_DRIVE_C", driveC}, {"TMPDIR", tmp}};
    AddKit(options.env);
    options.holdAtPause = 4;
    options.atPause = [&](pid_t launcher) {
      // Shows that the unpacked copy was there when the signal came; without this, an empty tmp at
      // the end would prove nothing.
      EXPECT_FALSE(TmpEmpty());
      // Linux lists the process ids of a thread's children in this file, separated by spaces. atoi
      // stops at the first space and so gives the first child, INSTALL.
      std::string children =
          ReadFile("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) + "/children");
      if (c.to_install_too) kill(std::atoi(children.c_str()), c.signo);
      kill(launcher, c.signo);
    };
    scenario::Run run = scenario::RunProgram(options);
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    EXPECT_TRUE(TmpEmpty());
  }
}

// The command on here/GAME with an unzip that tells it has started (its
// pid in the file mark) and then waits: a command caught while it unpacks.
struct Held {
  spawn::Process command;
  // Stays -1 when the unzip has not reported in time. Callers must check for a value above 0
  // before they use it: kill with -1 would signal every process the user may signal.
  pid_t unpacker = -1;
};

Held HoldWhileUnpacking(ArchiveInstall& t, const std::string& mark) {
  std::string bin = t.temp.path + "/bin";
  if (!fs::exists(bin + "/unzip")) {
    fs::create_directories(bin);
    // The pid is written under another name and then moved into place, so whoever sees the mark
    // finds the whole number in it. exec keeps the shell's pid for sleep, so the number in the
    // mark is that of the waiting process. After 60 seconds it ends by itself.
    WriteFile(bin + "/unzip",
              "#!/bin/sh\necho $$ > \"$HELD_MARK.new\" && mv \"$HELD_MARK.new\" \"$HELD_MARK\"\nexec sleep 60\n");
    fs::permissions(bin + "/unzip", fs::perms::owner_all);
  }
  spawn::Options options = {.program = Command("hopping-hero-install"),
                            .arguments = {"GAME"},
                            .cwd = t.here,
                            .clean = true,
                            .set = {{"PATH", bin + ":/usr/bin:/bin"},
                                    {"TMPDIR", t.tmp},
                                    {"HERO_CONSOLE", "script"},
                                    {"HERO_DRIVE_C", t.driveC},
                                    {"HERO_DEMO_DIR", DEMO_DIR},
                                    {"HELD_MARK", mark}},
                            .in = spawn::Null(),
                            .out = spawn::Null(),
                            .err = spawn::Null()};
  // A mark left from an earlier call would end the wait at once and hand back the pid of a process
  // long gone.
  fs::remove(mark);
  Held held;
  held.command = spawn::Spawn(options);
  if (held.command.started() && scenario::WaitFor([&] { return fs::exists(mark); }, std::chrono::seconds(10)))
    held.unpacker = std::atoi(ReadFile(mark).c_str());
  return held;
}

// Gone, or a zombie its new parent has yet to reap.
bool Ended(pid_t pid) {
  // The line reads like "123 (sleep) Z 1 ...". The name in brackets may itself hold spaces and
  // brackets, so the state is looked for behind the last closing one. An empty text counts as a
  // process that is gone.
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t state = stat.rfind(')');
  return stat.empty() || (state != std::string::npos && stat.compare(state, 3, ") Z") == 0);
}

// An unpacker that is still at work when the signal comes: it is stopped
// and reaped, the folder goes, and the command ends by the signal. Every
// signal that would end the command, the set it passes on to INSTALL.
TEST_F(ArchiveInstall, SignalsWhileUnpackingRemoveTheUnpackedCopy) {
  WriteFile(here + "/GAME", writers::Zip(ZipFiles("HHDEMO/", 0)));
  // These can all be caught. SIGKILL cannot, so nothing can be tidied up when it comes; the next
  // test covers it.
  for (int signo :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signo));
    Held held = HoldWhileUnpacking(*this, temp.path + "/started");
    ASSERT_GT(held.unpacker, 0);
    held.command.Signal(signo);
    EXPECT_EQ(held.command.Wait(), 128 + signo);
    // Signal 0 sends nothing and just asks whether the pid exists. A zombie still does, so this
    // passes only when the unpacker has been reaped too, not merely stopped.
    EXPECT_NE(kill(held.unpacker, 0), 0) << "the unpacker runs on";
    // Reached after a failed check, so that the sleeping unpacker does not outlive the test.
    if (kill(held.unpacker, 0) == 0) kill(held.unpacker, SIGKILL);
    EXPECT_TRUE(TmpEmpty());
    EXPECT_FALSE(fs::exists(game));
  }
}

// Killed outright, the command takes its unpacker with it, and the folder
// it leaves goes with the user's next run; the folder of a run still at
// work, or of another user, stays.
TEST_F(ArchiveInstall, AKilledRunLeavesNothingRunningAndItsFolderGoesWithTheNext) {
  WriteFile(here + "/GAME", writers::Zip(ZipFiles("HHDEMO/", 0)));
  Held killed = HoldWhileUnpacking(*this, temp.path + "/killed");
  ASSERT_GT(killed.unpacker, 0);
  killed.command.Signal(SIGKILL);
  killed.command.Wait();
  // The unpacker's parent is dead, so another process has to reap it, at a time the test cannot
  // know. Ended therefore accepts a zombie, and the wait allows ten seconds.
  EXPECT_TRUE(scenario::WaitFor([&] { return Ended(killed.unpacker); }, std::chrono::seconds(10)));
  if (!Ended(killed.unpacker)) kill(killed.unpacker, SIGKILL);
  // Must hold before the next line, which takes the first entry of tmp as the folder the killed
  // run left.
  ASSERT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 1);
  std::string left = fs::directory_iterator(tmp)->path();

  // A second command, held at work with a mark of its own, has its folder in the same tmp while
  // the third run below tidies up.
  Held alive = HoldWhileUnpacking(*this, temp.path + "/alive");
  ASSERT_GT(alive.unpacker, 0);
  std::string others = tmp + "/hopping-hero-unpack.OTHERS";
  // Giving a folder to another user takes root, so this part of the test runs just then.
  bool root = geteuid() == 0;
  if (root) {
    fs::create_directories(others + "/files");
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
  }
  scenario::Run run = Install({"GAME"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(left));
  // The folder of the held run stays, and as root the other user's as well; the third run has
  // removed its own.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), root ? 2 : 1);
  if (root) {
    EXPECT_TRUE(fs::exists(others + "/files"));
  }
  // The test made this folder, so the test removes it; otherwise tmp could not be empty at the
  // end.
  fs::remove_all(others);
  alive.command.Signal(SIGTERM);
  // The held run still ends by its signal and clears its own folder, although another run tidied
  // the same tmp meanwhile.
  EXPECT_EQ(alive.command.Wait(), 128 + SIGTERM);
  EXPECT_TRUE(TmpEmpty());
}

}  // namespace

// INSTALL driven through the script console: screens, tones, pauses, the
// files on disk and the exit code, for every way an installation can end.
#include <sys/stat.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/game_files.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;
using scenario::Ext;
using scenario::ReadFile;

using scenario::Screen;
using scenario::WriteFile;

namespace {

const std::vector<std::string> GameFiles(std::begin(GameFileList), std::end(GameFileList));

const std::string Enter = "\r";
const std::string Esc = "\x1b";

std::string Bytes(size_t size, int seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) & 0xFF);
  return out;
}

// A kit folder with the ten sources, a drive C and a drive D.
class Installer : public ::testing::Test {
 protected:
  scenario::TempDir temp;
  std::string kit = temp.Sub("kit");
  std::string driveC = temp.Sub("c");
  std::string driveD = temp.Sub("d");
  std::string cwdFile = temp.path + "/cwd";

  void MakeSources(const std::vector<size_t>& sizes) {
    for (size_t i = 0; i < GameFiles.size(); ++i)
      WriteFile(kit + "/" + GameFiles[i], Bytes(sizes[i], static_cast<int>(i)));
  }
  // The ten together make the installer's 100 percent.
  void MakeFullKit() { MakeSources({100000, 768, 150000, 60000, 50000, 2048, 2048, 2048, 80000, 36265}); }

  scenario::Run Install(const std::string& keys, std::optional<rlim_t> file_limit = std::nullopt) {
    scenario::RunOptions options;
    options.program = INSTALL_BINARY;
    options.keys = keys;
    options.cwd = kit;
    options.env = {{"HERO_DRIVE_C", driveC}, {"HERO_DRIVE_D", driveD}, {"HERO_CWD_FILE", cwdFile}};
    options.fileSizeLimit = file_limit;
    return scenario::RunProgram(options);
  }

  void ExpectInstalled(const std::string& folder) {
    for (const std::string& name : GameFiles)
      EXPECT_EQ(ReadFile(kit + "/" + name), ReadFile(folder + "/" + name)) << name;
  }
};

void ExpectErrorReport(const Screen& s, int code) {
  EXPECT_EQ(s.Row(1), "Installation-Error: " + std::to_string(code));
  EXPECT_EQ(s.Row(2), "");
  EXPECT_EQ(s.Row(3), "1: Program aborted while entering directory");
  EXPECT_EQ(s.Row(4), "2: Error creating directory");
  EXPECT_EQ(s.Row(5), "3: Not overwrite existing directory");
  EXPECT_EQ(s.Row(6), "4: File-Read-Error while copying");
  EXPECT_EQ(s.Row(7), "5: File-Creating-Error while copying");
  for (int row = 8; row <= 25; ++row) EXPECT_EQ(s.Row(row), "") << row;
  EXPECT_EQ(s.cursorColumn, 1);
  EXPECT_EQ(s.cursorRow, 10);
  EXPECT_EQ(s.Attribute(1, 1), 0x07);
  EXPECT_EQ(s.Attribute(80, 25), 0x07);
}

std::string LastProgress(const scenario::Run& run) {
  std::string last;
  for (const auto& e : run.trace)
    if (e.event == "pause" && e.ms == 50) last = e.screen->Text(12, 14, 12);
  return last;
}

TEST_F(Installer, DefaultInstallationCopiesTheKitAndLeavesTheUserInIt) {
  MakeFullKit();
  scenario::Run run = Install(Enter + Enter + Enter + " ");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectInstalled(driveC + "/HERO");
  EXPECT_EQ(ReadFile(cwdFile), fs::canonical(driveC + "/HERO").string() + "\n");

  std::vector<Screen> reads = run.ReadScreens();
  ASSERT_EQ(reads.size(), 4u);
  // The title screen behind the drive prompt.
  const Screen& title = reads[0];
  EXPECT_EQ(title.Row(1), "     ******     COPPER BADGER SHAREWARE INSTALLATION PROGRAM     ******");
  EXPECT_EQ(title.Attribute(1, 1), 0x1E);
  EXPECT_EQ(title.Attribute(80, 1), 0x1E);
  EXPECT_EQ(title.Char(1, 2), 176);
  EXPECT_EQ(title.Attribute(1, 2), 0x13);
  EXPECT_EQ(title.Char(80, 24), 176);
  EXPECT_EQ(title.Row(25), "     ******    COPPER BADGER SHAREWARE : HOPPING HERO (DEMOVERSION)      ******");
  EXPECT_EQ(title.Attribute(80, 25), 30);
  EXPECT_EQ(title.Text(7, 5, 10), "Drive: C:\\");
  EXPECT_EQ(title.Attribute(7, 5), 0x3F);
  EXPECT_EQ(title.Text(7, 6, 18), "Directory: C:\\HERO");
  EXPECT_EQ(title.Text(12, 11, 55), "Please enter the drive the game should be installed to.");
  EXPECT_EQ(title.Text(12, 12, 55), "Press ENTER to accept the suggested drive,any other key");
  EXPECT_EQ(title.Text(12, 13, 16), "to change it ...");
  EXPECT_EQ(title.Attribute(12, 11), 0x1F);
  // After both prompts the target window shows the choices in black on cyan.
  const Screen& confirm = reads[2];
  EXPECT_EQ(confirm.Text(7, 5, 10), "Drive: C:\\");
  EXPECT_EQ(confirm.Attribute(7, 5), 0x30);
  EXPECT_EQ(confirm.Text(7, 6, 22), "Directory: C:\\HERO    ");
  EXPECT_EQ(confirm.Attribute(18, 6), 0x30);
  EXPECT_EQ(confirm.Text(12, 11, 47), "Press ENTER to start installation,R to re-enter");
  EXPECT_EQ(confirm.Text(12, 12, 47), "an information or ESC to abort installation ...");
  EXPECT_EQ(confirm.Attribute(12, 11), 0x2F);
  const Screen& done = reads[3];
  EXPECT_EQ(done.Text(12, 11, 50), "Installation completed.Go *.DOC or *.TXT files for");
  EXPECT_EQ(done.Text(12, 12, 24), "further informations ...");
  EXPECT_EQ(done.Text(12, 14, 32), "        Good luck and much fun !");

  // Tones after each prompt, a pause per block and per file, the two rising tones.
  std::vector<std::string> sounds = run.Sounds();
  std::vector<std::string> expected = {"tone 150", "pause 100", "silence", "tone 150", "pause 100", "silence"};
  const std::vector<size_t> sizes = {100000, 768, 150000, 60000, 50000, 2048, 2048, 2048, 80000, 36265};
  for (size_t size : sizes) {
    for (size_t blocks = size / 10000 + (size % 10000 != 0) + (size == 0); blocks > 0; --blocks)
      expected.push_back("pause 50");
    expected.push_back("pause 200");
  }
  for (const char* s : {"tone 100", "pause 100", "tone 200", "pause 100", "silence"}) expected.push_back(s);
  EXPECT_EQ(sounds, expected);
  EXPECT_EQ(LastProgress(run), "Done : 100% ");

  const Screen& last = run.FinalScreen();
  EXPECT_EQ(last.Row(1), "Please run HEROCFG.EXE before playing the game ...");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(last.Row(row), "");
  EXPECT_EQ(last.Attribute(40, 12), 0x07);
  EXPECT_EQ(last.cursorColumn, 1);
  EXPECT_EQ(last.cursorRow, 2);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Please run HEROCFG.EXE before playing the game ...");
}

TEST_F(Installer, EscAtTheConfirmationAbandonsWithCodeOne) {
  MakeFullKit();
  scenario::Run run = Install(Enter + Enter + Esc);
  EXPECT_EQ(run.exitCode, 0);
  ExpectErrorReport(run.FinalScreen(), 1);
  EXPECT_FALSE(fs::exists(driveC + "/HERO"));
  EXPECT_EQ(ReadFile(cwdFile), fs::canonical(kit).string() + "\n");
}

TEST_F(Installer, RepeatedEntryStartsEachPromptFromItsDefaults) {
  MakeFullKit();
  // D, then a typed directory, R; then Enter at all three.
  scenario::Run run = Install("d" + std::string("xgames") + Enter + "r" + Enter + Enter + Enter + " ");
  ASSERT_EQ(run.exitCode, 0);
  std::vector<Screen> reads = run.ReadScreens();
  // The first pass's choices stay in the target window until rewritten.
  const Screen& second_drive_prompt = reads[8];
  EXPECT_EQ(second_drive_prompt.Text(7, 5, 10), "Drive: D:\\");
  EXPECT_EQ(second_drive_prompt.Text(7, 6, 19), "Directory: D:\\GAMES");
  ExpectInstalled(driveC + "/HERO");
  EXPECT_FALSE(fs::exists(driveD + "/GAMES"));
}

TEST_F(Installer, DrivePromptEchoLoopAndExtendedKeys) {
  MakeFullKit();
  struct Case {
    std::string keys;
    std::string drive_line;  // the target window's drive line at the directory prompt
    std::vector<std::string> echoes;
  };
  const Case cases[] = {
      {"d", "Drive: D:\\", {}},
      {"xgc", "Drive: C:\\", {"G:\\", "C:\\"}},
      {Ext(68), "Drive: D:\\", {"D:\\"}},  // F10: the 0 opens the echo loop, its scan code 68 is D
      // Enter is echoed too: as a carriage return, so ":\" lands in column 1.
      {"x" + Enter + "e", "Drive: E:\\", {"C:\\", "E:\\"}},
  };
  for (const Case& c : cases) {
    scenario::Run run = Install(c.keys + Enter + Esc);
    std::vector<Screen> reads = run.ReadScreens();
    ASSERT_GE(reads.size(), c.echoes.size() + 2) << c.keys;
    for (size_t i = 0; i < c.echoes.size(); ++i)
      EXPECT_EQ(reads[2 + i].Text(14, 5, 3), c.echoes[i]) << "keys " << c.keys << " echo " << i;
    const Screen& directory_prompt = reads[reads.size() - 2];
    EXPECT_EQ(directory_prompt.Text(7, 5, 10), c.drive_line) << c.keys;
    EXPECT_EQ(directory_prompt.Text(12, 11, 56), "Please enter the directory the game should be copied to.");
    EXPECT_EQ(run.exitCode, 0);
    if (c.keys == "x" + Enter + "e") {
      EXPECT_EQ(reads[2].Text(1, 5, 2), ":\\");
    }
  }
}

TEST_F(Installer, DirectoryEditor) {
  MakeFullKit();
  struct Case {
    std::string keys;       // after the key that opens the editor
    std::string directory;  // what the directory line shows after the drive
    int glyphs;             // cells that text takes
  };
  const Case cases[] = {
      {"games" + Enter, "GAMES", 5},
      {Enter, "", 0},
      {std::string(60, 'a') + Enter, std::string(52, 'A'), 52},
      {"\x08\x08"
       "ab\x08" +
           Enter,
       "A", 1},  // Backspace on an empty text does nothing
      {"a" + Esc + "b" + Enter, "A\u2190B", 3},
      {"a" + Ext(72) + Enter, "A H", 3},  // the 0 shows as a blank, 72 is H
  };
  for (const Case& c : cases) {
    scenario::Run run = Install(Enter + "x" + c.keys + Esc);
    std::vector<Screen> reads = run.ReadScreens();
    const Screen& confirm = reads.back();
    EXPECT_EQ(confirm.Text(7, 6, 14 + c.glyphs), "Directory: C:\\" + c.directory) << "keys " << c.keys;
    if (c.glyphs < 52) {
      EXPECT_EQ(confirm.Char(21 + c.glyphs, 6), ' ') << "keys " << c.keys;
    }
    EXPECT_EQ(confirm.Attribute(21, 6), 0x30);
    ExpectErrorReport(run.FinalScreen(), 1);
  }
}

TEST_F(Installer, ExistingTargetIsUsedAfterEnterAndKeptAfterEsc) {
  MakeFullKit();
  fs::create_directories(driveC + "/HERO");
  WriteFile(driveC + "/HERO/TUNES.BIN", "old contents that are longer than nothing");
  WriteFile(driveC + "/HERO/KEEP.ME", "mine");

  // Letters, Space, an arrow and a function key change nothing at the warning.
  scenario::Run declined = Install(Enter + Enter + Enter + "a 1" + Ext(72) + Ext(59) + Esc);
  EXPECT_EQ(declined.exitCode, 0);
  std::vector<Screen> reads = declined.ReadScreens();
  const Screen& warning = reads.back();
  EXPECT_EQ(warning.Text(12, 11, 23), "C:\\HERO allready exist.");
  EXPECT_EQ(warning.Text(12, 12, 50), "Press ENTER to continue installation ,ESC to abort");
  EXPECT_EQ(warning.Attribute(12, 11), 0x4F);
  EXPECT_EQ(declined.Keys().size(), 3u + 8u);
  ExpectErrorReport(declined.FinalScreen(), 3);
  EXPECT_EQ(ReadFile(driveC + "/HERO/TUNES.BIN"), "old contents that are longer than nothing");
  EXPECT_EQ(ReadFile(cwdFile), fs::canonical(kit).string() + "\n");

  scenario::Run used = Install(Enter + Enter + Enter + Enter + " ");
  EXPECT_EQ(used.exitCode, 0);
  ExpectInstalled(driveC + "/HERO");
  EXPECT_EQ(ReadFile(driveC + "/HERO/KEEP.ME"), "mine");
  // The notice says "created" although the directory was there.
  bool saw_notice = false;
  for (const auto& e : used.trace)
    if (e.event == "pause" && e.ms == 50) saw_notice = e.screen->Text(12, 11, 29) == "Directory C:\\HERO created ...";
  EXPECT_TRUE(saw_notice);
}

TEST_F(Installer, CreationErrorGivesCodeTwo) {
  MakeFullKit();
  // A nested target whose parent is missing: one MakeDirectory, and it fails.
  scenario::Run run = Install(Enter + "x" + "games\\hero" + Enter + Enter + Ext(59));
  EXPECT_EQ(run.exitCode, 0);
  std::vector<Screen> reads = run.ReadScreens();
  const Screen& notice = reads.back();
  EXPECT_EQ(notice.Text(12, 11, 28), "Error creating C:\\GAMES\\HERO");
  EXPECT_EQ(notice.Text(12, 12, 35), "Installation aborted. Press any key");
  EXPECT_EQ(notice.Attribute(12, 12), 0x4F);
  EXPECT_EQ(run.Keys().back(), 59);  // the extended key ended the wait with its second code
  ExpectErrorReport(run.FinalScreen(), 2);
  EXPECT_FALSE(fs::exists(driveC + "/GAMES"));
}

TEST_F(Installer, MissingSourceStopsTheCopyWithCodeFour) {
  MakeFullKit();
  fs::remove(kit + "/SHAPES.BIN");
  scenario::Run run = Install(Enter + Enter + Enter + "x");
  EXPECT_EQ(run.exitCode, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(kit + "/" + GameFiles[i]), ReadFile(driveC + "/HERO/" + GameFiles[i]));
  EXPECT_FALSE(fs::exists(driveC + "/HERO/SHAPES.BIN"));
  std::vector<Screen> reads = run.ReadScreens();
  const Screen& critical = reads.back();
  EXPECT_EQ(critical.Text(12, 11, 36), "Critical File Error.Program stopped.");
  EXPECT_EQ(critical.Text(12, 12, 29), "Press any key to continue ...");
  EXPECT_EQ(critical.Attribute(12, 11), 0x1F);
  EXPECT_EQ(run.Count("tone"), 2);  // only the prompts' tones
  ExpectErrorReport(run.FinalScreen(), 4);
}

TEST_F(Installer, FileInPlaceOfTheTargetGivesCodeFive) {
  MakeFullKit();
  WriteFile(driveC + "/HERO", "a file, not a folder");
  scenario::Run run = Install(Enter + Enter + Enter + Enter + "x");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ReadScreens().back().Text(12, 11, 36), "Critical File Error.Program stopped.");
  ExpectErrorReport(run.FinalScreen(), 5);
  EXPECT_EQ(ReadFile(driveC + "/HERO"), "a file, not a folder");
}

TEST_F(Installer, WriteFailureIsNeverReportedAsCompleted) {
  MakeFullKit();
  // The third file is the first to pass the file-size limit.
  scenario::Run run = Install(Enter + Enter + Enter + "x", 120000);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.ReadScreens().back().Text(12, 11, 36), "Critical File Error.Program stopped.");
  ExpectErrorReport(run.FinalScreen(), 5);
  EXPECT_EQ(run.Count("tone"), 2);
  // The copy stopped at the failing file, which is not left half written,
  // and nothing after it was touched.
  EXPECT_TRUE(fs::exists(driveC + "/HERO/PALETTE.DAT"));
  EXPECT_FALSE(fs::exists(driveC + "/HERO/LAYERS.BIN"));
  EXPECT_FALSE(fs::exists(driveC + "/HERO/SHAPES.BIN"));
}

TEST_F(Installer, ReadOnlySourcesInstall) {
  MakeFullKit();
  for (const std::string& name : GameFiles) fs::permissions(kit + "/" + name, fs::perms::owner_read);
  scenario::Run run = Install(Enter + Enter + Enter + " ");
  EXPECT_EQ(run.exitCode, 0);
  ExpectInstalled(driveC + "/HERO");
}

TEST_F(Installer, ProgressFollowsTheFixedTotal) {
  struct Case {
    std::vector<size_t> sizes;
    std::string first, last;
  };
  const Case cases[] = {
      // Small sources end below 100; a first file below 1 % shows 0 first.
      {{0, 100, 10000, 10001, 25000, 1, 2, 3, 4, 5}, "Done : 0%", "Done : 9%"},
      // More than the total passes 100.
      {{200000, 200000, 200000, 10000, 0, 0, 0, 0, 0, 0}, "Done : 2%", "Done : 126%"},
  };
  for (const Case& c : cases) {
    MakeSources(c.sizes);
    scenario::Run run = Install(Enter + Enter + Enter + " ");
    ASSERT_EQ(run.exitCode, 0);
    ExpectInstalled(driveC + "/HERO");
    std::vector<std::string> progress;
    for (const auto& e : run.trace)
      if (e.event == "pause" && e.ms == 50) progress.push_back(e.screen->Text(12, 14, 12));
    size_t expected_blocks = 0;
    for (size_t size : c.sizes) expected_blocks += size / 10000 + (size % 10000 != 0) + (size == 0);
    EXPECT_EQ(progress.size(), expected_blocks);
    EXPECT_EQ(progress.front().substr(0, c.first.size()), c.first);
    EXPECT_EQ(progress.back().substr(0, c.last.size()), c.last);
    fs::remove_all(driveC + "/HERO");
  }
}

TEST_F(Installer, SuccessOnDriveDLeavesDAsTheCurrentDirectory) {
  MakeFullKit();
  scenario::Run run = Install("d" + std::string("xgames") + Enter + Enter + " ");
  EXPECT_EQ(run.exitCode, 0);
  ExpectInstalled(driveD + "/GAMES");
  EXPECT_EQ(ReadFile(cwdFile), fs::canonical(driveD + "/GAMES").string() + "\n");
}

TEST_F(Installer, CtrlBreakAndEndOfInputEndAtOnce) {
  MakeFullKit();
  struct Case {
    std::string keys;
    int column, row;  // where "^C" is written: the cursor at the key wait
  };
  const Case cases[] = {
      {scenario::Break(), 28, 13},      // at the drive prompt
      {Enter + Enter, 59, 12},          // input ends at the confirmation
      {Enter + Enter + Enter, 44, 14},  // input ends at the completion dialog
  };
  for (const Case& c : cases) {
    scenario::Run run = Install(c.keys);
    EXPECT_EQ(run.exitCode, 255) << c.row;
    EXPECT_EQ(run.Count("break"), 1);
    const Screen& last = run.FinalScreen();
    EXPECT_EQ(last.Text(c.column, c.row, 2), "^C") << c.row;
    EXPECT_EQ(last.cursorColumn, 1);
    EXPECT_EQ(last.cursorRow, c.row + 1);
    EXPECT_EQ(run.trace.back().event, "exit");
    EXPECT_EQ(ReadFile(cwdFile), fs::canonical(kit).string() + "\n");
  }
}

}  // namespace

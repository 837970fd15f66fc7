// INSTALL driven through the script console: screens, tones, pauses, the
// files on disk and the exit code, for every way an installation can end.
// The screens at the key waits are golden files in tests/golden/installer.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/drive_world.h"
#include "tests/support/golden.h"
#include "tests/support/scenario.h"
#include "tests/support/table.h"

namespace fs = std::filesystem;
using scenario::ExpectGoldenScreens;
using scenario::Ext;
using scenario::GameFiles;
using scenario::ReadFile;
using scenario::WriteFile;

namespace {

const std::string Enter = "\r";
const std::string Esc = "\x1b";

// The ten together make the installer's 100 percent.
const std::vector<size_t> FullKitSizes = {100000, 768, 150000, 60000, 50000, 2048, 2048, 2048, 80000, 36265};

// A kit folder with the ten sources among the drives.
class Installer : public ::testing::Test {
 protected:
  scenario::DriveWorld world;

  void MakeFullKit() { world.MakeKit(FullKitSizes); }

  scenario::Run Install(const std::string& keys, std::optional<rlim_t> file_limit = std::nullopt) {
    scenario::RunOptions options;
    options.program = INSTALL_BINARY;
    options.keys = keys;
    options.cwd = world.kit;
    options.env = world.Settings();
    options.fileSizeLimit = file_limit;
    return scenario::RunProgram(options);
  }

  void ExpectInstalled(const std::string& folder) {
    for (size_t i = 0; i < GameFiles.size(); ++i)
      EXPECT_TRUE(ReadFile(folder + "/" + GameFiles[i]) == world.sources[i]) << GameFiles[i];
  }
  void ExpectLeftInTheKit() { EXPECT_EQ(ReadFile(world.cwdFile), fs::canonical(world.kit).string() + "\n"); }
};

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
  ExpectInstalled(world.c + "/HERO");
  EXPECT_EQ(ReadFile(world.cwdFile), fs::canonical(world.c + "/HERO").string() + "\n");
  // The title screen, the two prompts, the confirmation in black on cyan,
  // the completion, and the closing hint in grey.
  ExpectGoldenScreens("installer/default_installation", run);

  // Tones after each prompt, a pause per block and per file, the two rising tones.
  std::vector<std::string> expected = {"tone 150", "pause 100", "silence", "tone 150", "pause 100", "silence"};
  for (size_t size : FullKitSizes) {
    for (size_t blocks = size / 10000 + (size % 10000 != 0) + (size == 0); blocks > 0; --blocks)
      expected.push_back("pause 50");
    expected.push_back("pause 200");
  }
  for (const char* s : {"tone 100", "pause 100", "tone 200", "pause 100", "silence"}) expected.push_back(s);
  EXPECT_EQ(run.Sounds(), expected);
  EXPECT_EQ(LastProgress(run), "Done : 100% ");
  // Standard output carries the final screen.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), run.FinalScreen().Row(1));
}

TEST_F(Installer, EscAtTheConfirmationAbandonsWithCodeOne) {
  MakeFullKit();
  scenario::Run run = Install(Enter + Enter + Esc);
  EXPECT_EQ(run.exitCode, 0);
  ExpectGoldenScreens("installer/esc_at_the_confirmation", run);
  EXPECT_FALSE(fs::exists(world.c + "/HERO"));
  ExpectLeftInTheKit();
}

TEST_F(Installer, RepeatedEntryStartsEachPromptFromItsDefaults) {
  MakeFullKit();
  // D, then a typed directory, R; then Enter at all three. The first pass's
  // choices stay in the target window until rewritten.
  scenario::Run run = Install("d" + std::string("xgames") + Enter + "r" + Enter + Enter + Enter + " ");
  ASSERT_EQ(run.exitCode, 0);
  ExpectGoldenScreens("installer/repeated_entry", run);
  ExpectInstalled(world.c + "/HERO");
  EXPECT_FALSE(fs::exists(world.d + "/GAMES"));
}

// Rows of keys at the prompts, then Esc at the confirmation: each row's
// screens are golden, and every row ends with the error report of code 1.
using KeysCase = table::Case<std::string, int>;

TEST_F(Installer, DrivePromptEchoLoopAndExtendedKeys) {
  MakeFullKit();
  const std::vector<KeysCase> cases = {
      {"letter", "d", 0},
      {"letters_echoed_until_a_drive", "xgc", 0},
      // F10: the 0 opens the echo loop, its scan code 68 is D.
      {"extended_key", Ext(68), 0},
      // Enter is echoed too: as a carriage return, so ":\" lands in column 1.
      {"enter_echoed", "x" + Enter + "e", 0},
  };
  table::ExpectEachMatches(cases, [&](const KeysCase& c) {
    scenario::Run run = Install(c.input + Enter + Esc);
    ExpectGoldenScreens("installer/drive_prompt/" + c.name, run);
    return run.exitCode;
  });
}

TEST_F(Installer, DirectoryEditor) {
  MakeFullKit();
  const std::vector<KeysCase> cases = {
      {"typed", "games" + Enter, 0},
      {"empty", Enter, 0},
      {"cut_at_52", std::string(60, 'a') + Enter, 0},
      // Backspace on an empty text does nothing.
      {"backspace",
       "\x08\x08"
       "ab\x08" +
           Enter,
       0},
      {"esc_shown_as_arrow", "a" + Esc + "b" + Enter, 0},
      {"extended_key_as_blank_and_letter", "a" + Ext(72) + Enter, 0},  // the 0 shows as a blank, 72 is H
  };
  table::ExpectEachMatches(cases, [&](const KeysCase& c) {
    scenario::Run run = Install(Enter + "x" + c.input + Esc);
    ExpectGoldenScreens("installer/directory_editor/" + c.name, run);
    return run.exitCode;
  });
}

TEST_F(Installer, ExistingTargetIsUsedAfterEnterAndKeptAfterEsc) {
  MakeFullKit();
  fs::create_directories(world.c + "/HERO");
  WriteFile(world.c + "/HERO/TUNES.BIN", "old contents that are longer than nothing");
  WriteFile(world.c + "/HERO/KEEP.ME", "mine");

  // Letters, Space, an arrow and a function key change nothing at the warning.
  scenario::Run declined = Install(Enter + Enter + Enter + "a 1" + Ext(72) + Ext(59) + Esc);
  EXPECT_EQ(declined.exitCode, 0);
  ExpectGoldenScreens("installer/existing_target_declined", declined);
  EXPECT_EQ(declined.Keys().size(), 3u + 8u);
  EXPECT_EQ(ReadFile(world.c + "/HERO/TUNES.BIN"), "old contents that are longer than nothing");
  ExpectLeftInTheKit();

  scenario::Run used = Install(Enter + Enter + Enter + Enter + " ");
  EXPECT_EQ(used.exitCode, 0);
  ExpectGoldenScreens("installer/existing_target_used", used);
  ExpectInstalled(world.c + "/HERO");
  EXPECT_EQ(ReadFile(world.c + "/HERO/KEEP.ME"), "mine");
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
  ExpectGoldenScreens("installer/creation_error", run);
  EXPECT_EQ(run.Keys().back(), 59);  // the extended key ended the wait with its second code
  EXPECT_FALSE(fs::exists(world.c + "/GAMES"));
}

TEST_F(Installer, MissingSourceStopsTheCopyWithCodeFour) {
  MakeFullKit();
  fs::remove(world.kit + "/SHAPES.BIN");
  scenario::Run run = Install(Enter + Enter + Enter + "x");
  EXPECT_EQ(run.exitCode, 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ReadFile(world.kit + "/" + GameFiles[i]), ReadFile(world.c + "/HERO/" + GameFiles[i]));
  EXPECT_FALSE(fs::exists(world.c + "/HERO/SHAPES.BIN"));
  ExpectGoldenScreens("installer/missing_source", run);
  EXPECT_EQ(run.Count("tone"), 2);  // only the prompts' tones
}

TEST_F(Installer, FileInPlaceOfTheTargetGivesCodeFive) {
  MakeFullKit();
  WriteFile(world.c + "/HERO", "a file, not a folder");
  scenario::Run run = Install(Enter + Enter + Enter + Enter + "x");
  EXPECT_EQ(run.exitCode, 0);
  ExpectGoldenScreens("installer/file_in_place_of_the_target", run);
  EXPECT_EQ(ReadFile(world.c + "/HERO"), "a file, not a folder");
}

TEST_F(Installer, WriteFailureIsNeverReportedAsCompleted) {
  MakeFullKit();
  // The third file is the first to pass the file-size limit.
  scenario::Run run = Install(Enter + Enter + Enter + "x", 120000);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectGoldenScreens("installer/write_failure", run);
  EXPECT_EQ(run.Count("tone"), 2);
  // The copy stopped at the failing file, which is not left half written,
  // and nothing after it was touched.
  EXPECT_TRUE(fs::exists(world.c + "/HERO/PALETTE.DAT"));
  EXPECT_FALSE(fs::exists(world.c + "/HERO/LAYERS.BIN"));
  EXPECT_FALSE(fs::exists(world.c + "/HERO/SHAPES.BIN"));
}

TEST_F(Installer, ReadOnlySourcesInstall) {
  MakeFullKit();
  for (const std::string& name : GameFiles) fs::permissions(world.kit + "/" + name, fs::perms::owner_read);
  scenario::Run run = Install(Enter + Enter + Enter + " ");
  EXPECT_EQ(run.exitCode, 0);
  ExpectInstalled(world.c + "/HERO");
}

// The progress line at the copy's pauses: how many, how the first and the
// last begin.
struct Progress {
  size_t blocks;
  std::string first, last;
  bool operator==(const Progress&) const = default;
};
void PrintTo(const Progress& p, std::ostream* os) {
  *os << p.blocks << " blocks, first \"" << p.first << "\", last \"" << p.last << "\"";
}

TEST_F(Installer, ProgressFollowsTheFixedTotal) {
  using ProgressCase = table::Case<std::vector<size_t>, Progress>;
  const std::vector<ProgressCase> cases = {
      // Small sources end below 100; a first file below 1 % shows 0 first.
      {"below the total", {0, 100, 10000, 10001, 25000, 1, 2, 3, 4, 5}, {13, "Done : 0%", "Done : 9%"}},
      // More than the total passes 100.
      {"beyond the total", {200000, 200000, 200000, 10000, 0, 0, 0, 0, 0, 0}, {67, "Done : 2%", "Done : 126%"}},
  };
  table::ExpectEachMatches(cases, [&](const ProgressCase& c) {
    world.MakeKit(c.input);
    scenario::Run run = Install(Enter + Enter + Enter + " ");
    EXPECT_EQ(run.exitCode, 0);
    ExpectInstalled(world.c + "/HERO");
    fs::remove_all(world.c + "/HERO");
    std::vector<std::string> progress;
    for (const auto& e : run.trace)
      if (e.event == "pause" && e.ms == 50) progress.push_back(e.screen->Text(12, 14, 12));
    if (progress.empty()) return Progress{};
    return Progress{progress.size(), progress.front().substr(0, c.expected.first.size()),
                    progress.back().substr(0, c.expected.last.size())};
  });
}

TEST_F(Installer, SuccessOnDriveDLeavesDAsTheCurrentDirectory) {
  MakeFullKit();
  scenario::Run run = Install("d" + std::string("xgames") + Enter + Enter + " ");
  EXPECT_EQ(run.exitCode, 0);
  ExpectInstalled(world.d + "/GAMES");
  EXPECT_EQ(ReadFile(world.cwdFile), fs::canonical(world.d + "/GAMES").string() + "\n");
}

// "^C" is written at the cursor of the key wait, the cursor then below it.
TEST_F(Installer, CtrlBreakAndEndOfInputEndAtOnce) {
  MakeFullKit();
  const std::vector<KeysCase> cases = {
      {"break_at_the_drive_prompt", scenario::Break(), 255},
      {"input_ends_at_the_confirmation", Enter + Enter, 255},
      {"input_ends_at_the_completion", Enter + Enter + Enter, 255},
  };
  table::ExpectEachMatches(cases, [&](const KeysCase& c) {
    scenario::Run run = Install(c.input);
    ExpectGoldenScreens("installer/ctrl_break/" + c.name, run);
    EXPECT_EQ(run.Count("break"), 1);
    EXPECT_EQ(run.trace.back().event, "exit");
    ExpectLeftInTheKit();
    return run.exitCode;
  });
}

}  // namespace

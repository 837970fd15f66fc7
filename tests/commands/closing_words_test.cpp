// What the install and setup commands say once their DOS program has
// ended: where the game went and what comes next after a run that did its
// work, the truth after one that did not, and the exit codes as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/commands/command_run.h"
#include "tests/support/scenario.h"

namespace {

namespace fs = std::filesystem;
using scenario::ReadFile;
using scenario::TempDir;
using scenario::WriteFile;

const std::string Enter = "\r";
const std::string Esc = "\x1b";
const std::string AcceptEverything = Enter + Enter + Enter + Enter + Enter + Enter;

bool Says(const scenario::Run& run, const std::string& text) { return run.err.find(text) != std::string::npos; }

struct InstallCase {
  const char* what;
  std::string keys;
  const char* target;  // what stands at C:\HERO before: nullptr, "folder" or "file"
  const char* says;
  int status;
};

TEST(ClosingWords, InstallTellsTheTruthAboutEveryEnd) {
  const InstallCase cases[] = {
      {"installed", Enter + Enter + Enter + " ", nullptr, "the game is in ", 0},
      {"Esc at the confirmation", Enter + Enter + Esc, nullptr,
       "nothing was installed (the installation was abandoned)", 1},
      {"Esc at \"already exists\"", Enter + Enter + Enter + Esc, "folder",
       "nothing was installed (the existing directory was left as it was)", 1},
      {"directory not created", Enter + "x" + "games\\hero" + Enter + Enter + " ", nullptr,
       "nothing was installed (the game's directory could not be created)", 1},
      {"a file in the directory's place", Enter + Enter + Enter + Enter + "x", "file",
       "the game was not installed completely (a file could not be created)", 1},
      // Ctrl-Break: whoever pressed it knows; INSTALL's screen shows ^C.
      {"Ctrl-C at the drive prompt", scenario::Break(), nullptr, "", 255},
      {"input ends at the completion dialog", Enter + Enter + Enter, nullptr, "", 255},
  };
  for (const InstallCase& c : cases) {
    TempDir here;
    std::string drive = here.Sub("c");
    if (c.target && std::string(c.target) == "folder") here.Sub("c/HERO");
    if (c.target && std::string(c.target) == "file") WriteFile(drive + "/HERO", "a file");
    scenario::Run run = RunCommand("hopping-hero-install", {"--demo"}, c.keys, here.path, {{"HERO_DRIVE_C", drive}});
    EXPECT_EQ(run.exitCode, c.status) << c.what << ": " << run.err;
    if (*c.says) {
      EXPECT_TRUE(Says(run, std::string("hopping-hero-install: ") + c.says)) << c.what << ": " << run.err;
    } else {
      EXPECT_EQ(run.err, "") << c.what;
    }
    bool installed = c.status == 0 && std::string(c.says).rfind("the game is in", 0) == 0;
    // No advice to configure a game that is not there, least of all in the package's own kit.
    EXPECT_EQ(Says(run, "the game is in"), installed) << c.what << ": " << run.err;
    EXPECT_EQ(Says(run, "hopping-hero-setup"), installed) << c.what << ": " << run.err;
  }
}

// A command that says it failed ends with 1, INSTALL's own code only when asked.
TEST(ClosingWords, InstallOutcomeIsTheExitCodeOnlyWhenAsked) {
  TempDir here;
  Env env{{"HERO_DRIVE_C", here.Sub("c")}, {"HERO_OUTCOME_EXIT", "1"}};
  scenario::Run run = RunCommand("hopping-hero-install", {"--demo"}, Enter + Enter + Esc, here.path, env);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Says(run, "nothing was installed")) << run.err;
  here.Sub("c/HERO");
  run = RunCommand("hopping-hero-install", {"--demo"}, Enter + Enter + Enter + Esc, here.path, env);
  EXPECT_EQ(run.exitCode, 3) << run.err;  // the existing directory declined
  env.back().second = "yes";
  run = RunCommand("hopping-hero-install", {"--demo"}, Enter + Enter + Enter + Esc, here.path, env);
  EXPECT_EQ(run.exitCode, 1) << run.err;
}

// A folder with a quote in its name: the advice still works when pasted.
TEST(ClosingWords, TheAdviceQuotesTheFolderForTheShell) {
  TempDir here;
  std::string drive = here.Sub("it's c");
  scenario::Run run =
      RunCommand("hopping-hero-install", {"--demo"}, Enter + Enter + Enter + " ", here.path, {{"HERO_DRIVE_C", drive}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string quoted = "'" + here.path + "/it'\\''s c/HERO'";
  EXPECT_TRUE(Says(run, "Configure it there: cd " + quoted + " && hopping-hero-setup\n")) << run.err;
}

// A newline in the folder's name is escaped like any control character:
// the only line breaks are the command's own.
TEST(ClosingWords, ANameCannotForgeALine) {
  TempDir here;
  const std::string forged = "hopping-hero-install: the game is in /tmp/elsewhere";
  std::string drive = here.Sub("x\n" + forged);
  scenario::Run run =
      RunCommand("hopping-hero-install", {"--demo"}, Enter + Enter + Enter + " ", here.path, {{"HERO_DRIVE_C", drive}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Says(run, "hopping-hero-install: the game is in " + here.path + "/x\\x0A" + forged + "/HERO\n"))
      << run.err;
  EXPECT_FALSE(Says(run, "\n" + forged)) << run.err;
}

// The user's HERO_CWD_FILE from an earlier run: a run that never reached
// its end (no window to open) leaves it alone and claims nothing; one that
// did writes it as INSTALL does.
TEST(ClosingWords, AnEarlierRunsCwdFileIsNoOutcome) {
  TempDir here;
  std::string cwd_file = here.path + "/went";
  WriteFile(cwd_file, here.path + "/earlier\n");
  Env env{{"HERO_DRIVE_C", here.Sub("c")}, {"HERO_CWD_FILE", cwd_file}};
  scenario::Run run = RunCommand("hopping-hero-install", {"--demo", "--window"}, "", here.path, env);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Says(run, "cannot open a window")) << run.err;
  EXPECT_FALSE(Says(run, "nothing was installed") || Says(run, "the game is in")) << run.err;
  EXPECT_EQ(ReadFile(cwd_file), here.path + "/earlier\n");

  run = RunCommand("hopping-hero-install", {"--demo"}, Enter + Enter + Esc, here.path, env);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::string ended = ReadFile(cwd_file);
  EXPECT_NE(ended, here.path + "/earlier\n");
  EXPECT_TRUE(fs::exists(ended.substr(0, ended.size() - 1) + "/INSTALL")) << ended;  // the kit, where it stayed
}

// INSTALL copies the game's own SHAPES.BIN, so installing over a game
// HEROCFG configured resets its settings: the command says so, only then.
TEST(ClosingWords, InstallTellsThatTheSettingsSavedBeforeWereReset) {
  TempDir here;
  Env env{{"HERO_DRIVE_C", here.Sub("c")}, {"HERO_FM", "absent"}};
  const std::string over = Enter + Enter + Enter + Enter + " ";  // "already exists": Enter goes on
  const std::string reset =
      "hopping-hero-install: the settings saved there before were reset, as INSTALL copies the game's own "
      "SHAPES.BIN; choose them again with hopping-hero-setup\n";
  scenario::Run run = RunCommand("hopping-hero-install", {"--demo"}, Enter + Enter + Enter + " ", here.path, env);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(Says(run, "were reset")) << run.err;
  run = RunCommand("hopping-hero-install", {"--demo"}, over, here.path, env);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(Says(run, "were reset")) << "nothing was saved there: " << run.err;

  scenario::Run setup = RunCommand("hopping-hero-setup", {}, AcceptEverything, here.path + "/c/HERO", env);
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  run = RunCommand("hopping-hero-install", {"--demo"}, over, here.path, env);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Says(run, "the game is in " + here.path + "/c/HERO\n")) << run.err;
  EXPECT_TRUE(Says(run, reset)) << run.err;
  // Declined, the game keeps its settings, and nothing is said of them.
  setup = RunCommand("hopping-hero-setup", {}, AcceptEverything, here.path + "/c/HERO", env);
  run = RunCommand("hopping-hero-install", {"--demo"}, Enter + Enter + Enter + Esc, here.path, env);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_FALSE(Says(run, "were reset")) << run.err;
}

struct SetupCase {
  const char* what;
  std::string keys;
  const char* data;  // SHAPES.BIN; nullptr: a folder of that name
  std::optional<rlim_t> limit;
  bool named;  // the folder given on the command line
  const char* says;
  int status;
};

TEST(ClosingWords, SetupSaysWhatComesNext) {
  const SetupCase cases[] = {
      {"saved, the folder current", AcceptEverything, "short", std::nullopt, false,
       "the settings are saved; start the game with: hopping-hero-play\n", 0},
      {"saved, the folder named", AcceptEverything, "short", std::nullopt, true,
       "the settings are saved; start the game with: hopping-hero-play /", 0},
      {"SHAPES.BIN cannot grow", AcceptEverything, "short", 100, false,
       "nothing was saved (SHAPES.BIN could not be written)", 1},
      {"SHAPES.BIN is a folder", AcceptEverything, nullptr, std::nullopt, true,
       "nothing was saved (SHAPES.BIN could not be opened)", 1},
  };
  for (const SetupCase& c : cases) {
    TempDir here;
    std::string game = here.Sub("game");
    if (c.data) {
      WriteFile(game + "/SHAPES.BIN", c.data);
    } else {
      here.Sub("game/SHAPES.BIN");
    }
    scenario::RunOptions options;
    options.program = Command("hopping-hero-setup");
    if (c.named) options.args = {game};
    options.keys = c.keys;
    options.cwd = c.named ? here.path : game;
    options.env = {{"HERO_FM", "absent"}};
    AddKit(options.env);
    options.fileSizeLimit = c.limit;
    scenario::Run run = scenario::RunProgram(options);
    EXPECT_EQ(run.exitCode, c.status) << c.what << ": " << run.err;
    EXPECT_TRUE(Says(run, std::string("hopping-hero-setup: ") + c.says)) << c.what << ": " << run.err;
    bool saved = std::string(c.says).find("saved;") != std::string::npos;
    EXPECT_EQ(Says(run, "hopping-hero-play"), saved) << c.what << ": " << run.err;
    if (c.named && saved) {
      EXPECT_TRUE(Says(run, "hopping-hero-play " + game + "\n")) << run.err;  // a plain name needs no quotes
    }
  }
}

}  // namespace

struct AdviceCase {
  const char* what;
  std::string keys;    // HEROCFG with the FM chip emulated
  const char* folder;  // given on the command line, below the test's folder; nullptr for the current one
  std::string says;
};

// The advice after a save works when pasted, and names the choices
// DOSBox cannot emulate at once rather than when the game is started.
TEST(ClosingWords, SetupsAdviceWorksAsGiven) {
  const std::string to_port = Enter + Enter;
  const std::string setup = "hopping-hero-setup: the settings are saved";
  const AdviceCase cases[] = {
      {"a folder that looks like an option", AcceptEverything, "-x",
       setup + "; start the game with: hopping-hero-play ./-x\n"},
      {"port 230h, IRQ 10", to_port + " " + Enter + " " + Enter + Enter + Enter, nullptr,
       setup + ", but hopping-hero-play cannot start the game with them:\n"
               "DOSBox cannot put a sound card at port 230h; choose 220h, 240h or 260h.\n"
               "To play under DOSBox, choose again with: hopping-hero-setup\n"},
      {"IRQ 2, the folder named", to_port + Enter + "  " + Enter + Enter + Enter, "-x",
       setup + ", but hopping-hero-play cannot start the game with them:\n"
               "DOSBox cannot give a sound card IRQ 2; choose IRQ 3, IRQ 5, IRQ 7 or IRQ 10.\n"
               "To play under DOSBox, choose again with: hopping-hero-setup ./-x\n"},
  };
  for (const AdviceCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    std::string game = here.Sub(c.folder ? c.folder : "game");
    WriteFile(game + "/SHAPES.BIN", std::string(950, 'x'));
    WriteFile(game + "/HH.EXE", std::string(100, 'x'));
    std::vector<std::string> args;
    if (c.folder) args = {"--", c.folder};
    scenario::Run run =
        RunCommand("hopping-hero-setup", args, c.keys, c.folder ? here.path : game, {{"HERO_FM", "emulated"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Says(run, c.says)) << run.err;
    // The game starts, or is refused, as the advice said.
    bool playable = c.says.find("; start the game with:") != std::string::npos;
    std::vector<std::string> play = {"--print-config"};
    if (c.folder) play.push_back(std::string("./") + c.folder);
    run = RunCommand("hopping-hero-play", play, "", c.folder ? here.path : game, {});
    EXPECT_EQ(run.exitCode, playable ? 0 : 1) << run.err;
    if (!playable) {
      std::string again = std::string("hopping-hero-setup") + (c.folder ? " ./" + std::string(c.folder) : "") + "\n";
      EXPECT_TRUE(Says(run, "Nothing was started; change the settings with: " + again)) << run.err;
    }
  }
}

// The commands on PATH around the kit: --help and --version, a reader that
// goes away early, the game files checked before INSTALL starts, the folder
// the game went to, the setup tool run in the game folder, signals, and the
// opt-in outcome exit codes of INSTALL and HEROCFG. HERO_TEST_COMMANDS_DIR
// tests other builds of the commands (an unpacked package's), which then
// find their kit on their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/game_files.h"
#include "tests/commands/command_run.h"
#include "tests/play/dos_probe.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using scenario::ReadFile;
using scenario::TempDir;
using scenario::WriteFile;

const std::string Enter = "\r";
const std::string Esc = "\x1b";
// Drive C, directory HERO, confirmed, a key at the completion dialog.
const std::string DefaultInstall = Enter + Enter + Enter + " ";
// Enter in every picker and at the save prompt.
const std::string AcceptEverything = Enter + Enter + Enter + Enter + Enter + Enter;

// Exit status of program args with standard output a pipe nobody reads:
// 128 + the signal when one ended it.
int StatusWithClosedOutput(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  int out[2];
  if (pipe(out) != 0) return -1;
  close(out[0]);
  spawn::Options options = {.program = program, .arguments = args, .cwd = cwd, .out = spawn::Shared(out[1])};
  spawn::Process child = spawn::Spawn(options);
  close(out[1]);
  return child.started() ? child.Wait() : -1;
}

const char* const Commands[] = {"hopping-hero-install", "hopping-hero-setup", "hopping-hero-play"};

TEST(Commands, AnswerHelpAndVersion) {
  TempDir here;
  for (const char* name : Commands) {
    scenario::Run help = RunCommand(name, {"--help"}, "", here.path, {});
    EXPECT_EQ(help.exitCode, 0) << name;
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + name, 0), 0u) << name << ": " << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << name;

    scenario::Run version = RunCommand(name, {"--version"}, "", here.path, {});
    EXPECT_EQ(version.exitCode, 0) << name;
    EXPECT_EQ(version.out, std::string(name) + " " + HERO_VERSION + "\n") << name;

    scenario::Run wrong = RunCommand(name, {"--frobnicate"}, "", here.path, {});
    EXPECT_EQ(wrong.exitCode, 2) << name;
    EXPECT_NE(wrong.err.find("--help"), std::string::npos) << name << ": " << wrong.err;
    EXPECT_EQ(wrong.out, "") << name;
  }
}

// Options as getopt_long reads them: "--" ends them, so a folder named like
// an option can follow; a value for an option without one, a stray operand
// and an unknown option are refused in the command's own words with 2.
TEST(Commands, ParseOptionsAsLinuxToolsDo) {
  TempDir here;
  // A configured game in a folder named "-x", for the play command to print.
  std::string dashed = here.Sub("-x");
  WriteFile(dashed + "/SHAPES.BIN",
            std::string("\xFF\xFF\x02\x00\xFF\xFF\xFF\xFF\x20\x02\x07\x00\x01\x00", 14) + std::string(936, '\0'));
  WriteFile(dashed + "/HH.EXE", "MZ");
  struct Case {
    const char* command;
    std::vector<std::string> args;
    int status;
    std::string out;  // a part of standard output; empty for none
    std::string err;  // what standard error holds
  };
  auto refused = [](const std::string& command, const char* how, const std::string& arg) {
    return command + ": " + how + " argument '" + arg + "'; try '" + command + " --help'\n";
  };
  const std::string install = "hopping-hero-install", setup = "hopping-hero-setup", play = "hopping-hero-play";
  const std::string needs_program =
      ": --dosbox needs the program to run as DOSBox: --dosbox PROGRAM; try 'hopping-hero-play --help'\n";
  const Case cases[] = {
      {"hopping-hero-install", {"-h"}, 0, "Usage: hopping-hero-install", ""},
      {"hopping-hero-install", {"--demo", "--version"}, 0, install + " " + HERO_VERSION + "\n", ""},
      {"hopping-hero-install", {"--frobnicate"}, 2, "", refused(install, "unknown", "--frobnicate")},
      {"hopping-hero-install", {"-x"}, 2, "", refused(install, "unknown", "-x")},
      {"hopping-hero-install", {"-hx"}, 0, "Usage: hopping-hero-install", ""},
      {"hopping-hero-install", {"--demo=yes"}, 2, "", refused(install, "unknown", "--demo=yes")},
      {"hopping-hero-install", {"one", "two"}, 2, "", refused(install, "unknown", "two")},
      {"hopping-hero-install", {"--", "--demo"}, 1, "", install + ": cannot read --demo: No such file or directory\n"},
      {"hopping-hero-setup", {"--help"}, 0, "Usage: hopping-hero-setup", ""},
      {"hopping-hero-setup", {"-x"}, 2, "", refused(setup, "unexpected", "-x")},
      {"hopping-hero-setup", {"--window=1"}, 2, "", refused(setup, "unexpected", "--window=1")},
      {"hopping-hero-setup", {"one", "two"}, 2, "", refused(setup, "unexpected", "two")},
      {"hopping-hero-setup", {"one", "--frobnicate"}, 2, "", refused(setup, "unexpected", "--frobnicate")},
      {"hopping-hero-setup", {"--", "-y"}, 1, "", setup + ": cannot enter -y: No such file or directory\n"},
      {"hopping-hero-play", {"--version"}, 0, play + " " + HERO_VERSION + "\n", ""},
      // play's "--" ends its own arguments: what follows goes to DOSBox.
      {"hopping-hero-play",
       {"--", "--help"},
       1,
       "",
       play + ": no SHAPES.BIN here and no game in C:\\HERO; give the game folder, or install the game first "
              "(hopping-hero-install)\n"},
      {"hopping-hero-play", {"--print-config", "./-x", "--", "-x"}, 0, "\nsbbase=220\n", ""},
      {"hopping-hero-play", {"-x", "--print-config"}, 2, "", refused(play, "unexpected", "-x")},
      {"hopping-hero-play", {"--print-config=no"}, 2, "", refused(play, "unexpected", "--print-config=no")},
      {"hopping-hero-play", {"--dosbox"}, 2, "", play + needs_program},
      {"hopping-hero-play", {"--print-config", "--dosbox="}, 2, "", play + needs_program},
  };
  for (const Case& c : cases) {
    std::string shown = c.command;
    for (const std::string& arg : c.args) shown += " " + arg;
    scenario::Run run = RunCommand(c.command, c.args, "", here.path, {{"HERO_DRIVE_C", here.Sub("c")}});
    EXPECT_EQ(run.exitCode, c.status) << shown << ": " << run.err;
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "") << shown;
    }
    EXPECT_NE(run.out.find(c.out), std::string::npos) << shown << ": " << run.out;
    EXPECT_EQ(run.err, c.err) << shown;
  }
}

// --window hands the DOS program to the window host; with no display to
// open it on, the program says so and ends with 1 (a run with a display is
// the window tests' part).
TEST(Commands, WindowOptionShowsTheProgramInAWindow) {
  TempDir here;
  WriteFile(here.path + "/SHAPES.BIN", std::string(1000, '\0'));
  struct Case {
    const char* command;
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : {Case{"hopping-hero-install", {"--demo", "--window"}, "cannot open a window"},
                        Case{"hopping-hero-setup", {"--window", here.path}, "cannot open a window"}}) {
    scenario::Run run = RunCommand(c.command, c.args, "", here.path, {});
    EXPECT_EQ(run.exitCode, 1) << c.command << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.command << ": " << run.err;
  }
}

TEST(Commands, EndCleanlyWhenTheReaderGoesAway) {
  TempDir here;
  for (const char* name : Commands) EXPECT_EQ(StatusWithClosedOutput(Command(name), {"--help"}, here.path), 0) << name;
  // The demo kit's HH.EXE prints the settings in words.
  WriteFile(here.path + "/SHAPES.BIN", std::string("\xFF\xFF\x02\x00", 4) + std::string(946, '\0'));
  EXPECT_EQ(StatusWithClosedOutput(std::string(DEMO_DIR) + "/HH.EXE", {}, here.path), 0);
}

TEST(Commands, HhFindsShapesBinWithoutRegardToCase) {
  TempDir here;
  WriteFile(here.path + "/shapes.bin", std::string("\xFF\xFF\x02\x00\xFF\xFF\x00\x00", 8) + std::string(942, '\0'));
  scenario::RunOptions options;
  options.program = std::string(DEMO_DIR) + "/HH.EXE";
  options.cwd = here.path;
  options.traced = false;
  scenario::Run run = scenario::RunProgram(options);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Language  : English\nSoundcard : Installed\nSound FX  : OFF\n"), std::string::npos)
      << run.out;
}

// A game-files folder and drive C.
struct Journey : ::testing::Test {
  TempDir temp;
  std::string files = temp.Sub("files");
  std::string driveC = temp.Sub("c");
  std::string game = driveC + "/HERO";

  void MakeGameFiles() {
    for (std::string_view name : GameFileList) {
      std::string file(name);
      WriteFile(files + "/" + file, "the real " + file);
    }
  }
};

TEST_F(Journey, InstallFromTheOwnersFilesTellsWhereTheGameWent) {
  MakeGameFiles();
  scenario::Run run = RunCommand("hopping-hero-install", {}, DefaultInstall, files, {{"HERO_DRIVE_C", driveC}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.FinalScreen().Row(1), "Please run HEROCFG.EXE before playing the game ...");
  for (std::string_view name : GameFileList) {
    std::string file(name);
    EXPECT_EQ(ReadFile(game + "/" + file), "the real " + file);
  }
  EXPECT_NE(run.err.find("hopping-hero-install: the game is in " + game + "\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("hopping-hero-setup"), std::string::npos) << run.err;
}

TEST_F(Journey, AFolderLackingGameFilesStartsNothing) {
  MakeGameFiles();
  fs::remove(files + "/HH.EXE");
  fs::rename(files + "/SHAPES.BIN", files + "/shapes.bin");  // found as DOS finds it
  scenario::Run run = RunCommand("hopping-hero-install", {}, DefaultInstall, files, {{"HERO_DRIVE_C", driveC}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("lacks game files INSTALL copies: HH.EXE."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("hopping-hero-install --demo"), std::string::npos) << run.err;
  EXPECT_EQ(run.trace.size(), 0u);  // INSTALL never ran
  EXPECT_FALSE(fs::exists(game));
}

TEST_F(Journey, DemoInstallThenSetupWithTheUsersCwdFileAndARelativeDrive) {
  std::string cwd_file = temp.path + "/went";
  scenario::Run run = RunCommand("hopping-hero-install", {"--demo"}, DefaultInstall, temp.path,
                                 {{"HERO_DRIVE_C", "c"}, {"HERO_CWD_FILE", cwd_file}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(cwd_file), game + "\n");
  EXPECT_NE(run.err.find("the game is in " + game), std::string::npos) << run.err;
  for (std::string_view name : GameFileList) EXPECT_TRUE(fs::exists(game + "/" + std::string(name))) << name;

  // English, effects on, the first offers: the native HEROCFG, run in the game folder.
  scenario::Run setup = RunCommand("hopping-hero-setup", {game}, " " + AcceptEverything, temp.path, {});
  EXPECT_EQ(setup.exitCode, 0) << setup.err;
  EXPECT_EQ(setup.FinalScreen().Row(2), "Type HH to start the game ...");
  EXPECT_EQ(ReadFile(game + "/SHAPES.BIN").substr(0, 14),
            std::string("\xFF\xFF\x02\x00\xFF\xFF\xFF\xFF\x20\x02\x07\x00\x01\x00", 14));
}

// The owner's road with the commands alone: the demo installed, HEROCFG
// run there, and the game (the tiny DOS stand-in) started under DOSBox.
TEST_F(Journey, DemoInstalledConfiguredAndStartedUnderDosbox) {
  if (access("/usr/bin/dosbox", X_OK) != 0) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  std::vector<std::pair<std::string, std::string>> env{{"HERO_DRIVE_C", driveC}};
  scenario::Run install = RunCommand("hopping-hero-install", {"--demo"}, DefaultInstall, temp.path, env);
  ASSERT_EQ(install.exitCode, 0) << install.err;
  scenario::Run setup = RunCommand("hopping-hero-setup", {}, " " + AcceptEverything, game, env);
  ASSERT_EQ(setup.exitCode, 0) << setup.err;

  scenario::Run demo = RunCommand("hopping-hero-play", {}, "", game, env);
  EXPECT_EQ(demo.exitCode, 1);
  EXPECT_NE(demo.err.find("stand-in"), std::string::npos) << demo.err;

  WriteFile(game + "/HH.EXE", probe::Bytes());
  env.push_back({"SDL_VIDEODRIVER", "dummy"});
  env.push_back({"SDL_AUDIODRIVER", "dummy"});
  scenario::Run play = RunCommand("hopping-hero-play", {}, "", game, env);
  EXPECT_EQ(play.exitCode, 0) << play.err;
  EXPECT_EQ(ReadFile(game + "/RESULT.TXT"), "FM=Y\r\nBLASTER=A220 I7 D1 H5 T6\r\n");
}

TEST_F(Journey, SetupFindsTheGameInCHeroFromElsewhere) {
  std::string elsewhere = temp.Sub("elsewhere");
  fs::create_directory(game);
  WriteFile(game + "/SHAPES.BIN", std::string(950, '\0'));
  scenario::Run run = RunCommand("hopping-hero-setup", {}, AcceptEverything, elsewhere,
                                 {{"HERO_DRIVE_C", driveC}, {"HERO_FM", "absent"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("used the game in C:\\HERO (" + game + ")"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(game + "/SHAPES.BIN").substr(0, 4), std::string("\xFF\xFF\x01\x00", 4));

  // A SHAPES.BIN where it is started wins over C:\HERO.
  WriteFile(elsewhere + "/shapes.bin", std::string(950, '\0'));
  run = RunCommand("hopping-hero-setup", {}, " " + AcceptEverything, elsewhere,
                   {{"HERO_DRIVE_C", driveC}, {"HERO_FM", "absent"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(elsewhere + "/shapes.bin").substr(0, 4), std::string("\xFF\xFF\x02\x00", 4));
  EXPECT_EQ(ReadFile(game + "/SHAPES.BIN").substr(0, 4), std::string("\xFF\xFF\x01\x00", 4));

  scenario::Run none =
      RunCommand("hopping-hero-setup", {}, "", temp.Sub("nothing"), {{"HERO_DRIVE_C", temp.Sub("empty")}});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no game in C:\\HERO"), std::string::npos) << none.err;
}

TEST_F(Journey, SignalsWhileTheProgramRuns) {
  struct Case {
    int signo;
    int status;  // the launcher's
  };
  // Sent to the launcher while INSTALL is held in the copy: SIGTERM and
  // SIGHUP go on to INSTALL, which ends at its next pause; SIGINT and
  // SIGQUIT belong to the terminal's Ctrl-C and Ctrl-\, which INSTALL has
  // from the terminal itself, so the launcher lets the copy finish.
  const Case cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGINT, 0}, {SIGQUIT, 0}};
  for (const Case& c : cases) {
    TempDir here;
    std::vector<std::pair<std::string, std::string>> env{{"HERO_DRIVE_C", here.Sub("c")}};
    AddKit(env);
    scenario::RunOptions options;
    options.program = Command("hopping-hero-install");
    options.args = {"--demo"};
    options.keys = DefaultInstall;
    options.cwd = here.path;
    options.env = env;
    options.holdAtPause = 4;
    options.atPause = [signo = c.signo](pid_t launcher) { kill(launcher, signo); };
    scenario::Run run = scenario::RunProgram(options);
    EXPECT_EQ(run.exitCode, c.status) << strsignal(c.signo) << ": " << run.err;
    EXPECT_EQ(fs::exists(here.path + "/c/HERO/HH.EXE"), c.status == 0) << strsignal(c.signo);
  }
}

struct OutcomeCase {
  const char* what;
  const char* setting;  // HERO_OUTCOME_EXIT, nullptr for unset
  std::string keys;
  bool sources;
  int status;
};

TEST_F(Journey, OutcomeExitCodesOnlyWhenAskedFor) {
  const OutcomeCase cases[] = {
      {"Esc at the confirmation", "1", Enter + Enter + Esc, true, 1},
      {"Esc at the confirmation, not asked", nullptr, Enter + Enter + Esc, true, 0},
      {"Esc at the confirmation, another value", "yes", Enter + Enter + Esc, true, 0},
      {"existing target declined", "1", Enter + Enter + Enter + Esc, true, 3},
      {"a source missing", "1", Enter + Enter + Enter + " ", false, 4},
      {"success", "1", DefaultInstall, true, 0},
  };
  for (const OutcomeCase& c : cases) {
    TempDir here;
    std::string drive = here.Sub("c");
    std::string kit = here.Sub("kit");
    if (std::string(c.what) == "existing target declined") here.Sub("c/HERO");
    for (std::string_view name : GameFileList) {
      if (c.sources || name != "SHAPES.BIN") WriteFile(kit + "/" + std::string(name), "x");
    }
    scenario::RunOptions options;
    options.program = INSTALL_BINARY;
    options.keys = c.keys;
    options.cwd = kit;
    options.env = {{"HERO_DRIVE_C", drive}};
    if (c.setting) options.env.push_back({"HERO_OUTCOME_EXIT", c.setting});
    EXPECT_EQ(scenario::RunProgram(options).exitCode, c.status) << c.what;
  }
}

TEST_F(Journey, HerocfgFailsVisiblyOnlyWhenAskedFor) {
  struct Case {
    const char* what;
    const char* setting;
    const char* data;  // SHAPES.BIN, nullptr for none
    std::optional<rlim_t> limit;
    int status;
  };
  const Case cases[] = {
      {"no SHAPES.BIN", "1", nullptr, std::nullopt, 1},
      {"no SHAPES.BIN, not asked", nullptr, nullptr, std::nullopt, 0},
      {"SHAPES.BIN cannot grow to its fields", "1", "short", 100, 2},
      {"SHAPES.BIN cannot grow, not asked", nullptr, "short", 100, 0},
      {"saved", "1", "short", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    TempDir here;
    if (c.data) WriteFile(here.path + "/SHAPES.BIN", c.data);
    scenario::RunOptions options;
    options.program = HEROCFG_BINARY;
    options.keys = AcceptEverything;
    options.cwd = here.path;
    options.env = {{"HERO_FM", "absent"}};
    if (c.setting) options.env.push_back({"HERO_OUTCOME_EXIT", c.setting});
    options.fileSizeLimit = c.limit;
    scenario::Run run = scenario::RunProgram(options);
    EXPECT_EQ(run.exitCode, c.status) << c.what;
  }
}

}  // namespace

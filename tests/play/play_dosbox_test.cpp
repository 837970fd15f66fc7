// hopping-hero-play with the real DOSBox, headless: the game folder's
// HH.EXE is a tiny DOS program that writes what it met (the FM chip's
// answer at 388h and the BLASTER variable) into RESULT.TXT of the directory
// it ran in. HERO_PLAY_COMMAND tests another build of the command, such as
// an unpacked package's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include "commands/hopping-hero-play/game_place.h"
#include "commands/hopping-hero-play/scratch_parents.h"
#include "setup/settings_record.h"
#include "tests/play/dos_probe.h"
#include "tests/support/scenario.h"

namespace {

using scenario::TempDir;

// An empty HERO_PLAY_COMMAND counts as unset, so both fall back to PLAY_BINARY. The pointer is
// tested first because getenv returns null for an unset variable.
std::string PlayCommand() {
  const char* other = std::getenv("HERO_PLAY_COMMAND");
  return other && *other ? other : PLAY_BINARY;
}

// Looks at this one path and not at PATH, so tests that ask it are skipped on a machine that has
// DOSBox somewhere else.
bool HaveDosbox() { return access("/usr/bin/dosbox", X_OK) == 0; }

// Fills in the marker and the fixed 2, so a test spells out only what varies, in the order of the
// fields. Port numbers are written as they are spoken of: 0x220 for 220h.
SettingsRecord Record(int16_t fm, int16_t fx, int16_t port, int16_t irq, int16_t dma) {
  return SettingsRecord{SettingsMarker, 2, fm, fx, port, irq, dma};
}

// SHAPES.BIN as HEROCFG leaves it: the record, then data to 950 bytes.
std::string DataFile(const SettingsRecord& record) {
  uint8_t bytes[SettingsRecordSize];
  PutSettingsRecord(record, bytes);
  // The explicit length keeps zero bytes of the record; built from the pointer alone, the string
  // would end at the first of them.
  std::string file(reinterpret_cast<const char*>(bytes), sizeof bytes);
  // Counts from the start of the file, record included: resize adds 950 - SettingsRecordSize
  // filler bytes behind the record.
  file.resize(950, 'x');
  return file;
}

// Everything a test creates goes below root. LayOut fills in drive and folder, so it has to run
// before Play, Met or FakeDosbox gets the game. Homes, decoys and temporary folders are put beside
// the drive, outside what the game's drive shows.
struct Game {
  TempDir root;
  std::string drive;   // the drive's host folder
  std::string folder;  // the game folder in it
};

// A drive folder with the game in subfolder, names spelled as given.
// Makes each folder of path below base; returns base + "/" + path.
std::string MakeFolders(const std::string& base, const std::string& path) {
  // For "GAMES/HERO" the first turn finds the slash at 5 and makes base/GAMES, the second starts
  // at 6, finds no slash and makes base/GAMES/HERO. An empty path makes nothing and returns base.
  std::string folder = base;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    // Without a further slash the count is npos - start, which substr cuts to what is left of the
    // path.
    folder += "/" + path.substr(start, slash - start);
    // The result is not looked at, since the folder may exist already: the decoy GAMES is asked
    // for after GAMES/%PATH% has been made.
    mkdir(folder.c_str(), 0755);
    start = slash == std::string::npos ? path.size() : slash + 1;
  }
  return folder;
}

// Makes the drive folder, then the game folder in it, and puts the settings and the probe program
// there. Tests that need other contents overwrite SHAPES.BIN or HH.EXE afterwards. The drive and
// game folders are kept apart because HERO_DRIVE_C and its like are given the drive alone.
void LayOut(Game& game, const std::string& subfolder, const SettingsRecord& record,
            const std::string& data_name = "SHAPES.BIN", const std::string& game_name = "HH.EXE",
            const std::string& drive_name = "drive") {
  game.drive = MakeFolders(game.root.path, drive_name);
  std::string folder = game.drive;
  size_t start = 0;
  while (start < subfolder.size()) {
    size_t slash = subfolder.find('/', start);
    folder += "/" + subfolder.substr(start, slash - start);
    mkdir(folder.c_str(), 0755);
    start = slash == std::string::npos ? subfolder.size() : slash + 1;
  }
  game.folder = folder;
  scenario::WriteFile(folder + "/" + data_name, DataFile(record));
  scenario::WriteFile(folder + "/" + game_name, probe::Bytes());
}

// Dummy gives SDL a video driver that needs no screen. None leaves SDL_VIDEODRIVER out of what
// Play adds, for the test in which the command has to notice that there is no display.
enum class Display { Dummy, None };

// Runs the command once and returns its exit code and both outputs. env is taken by value because
// the SDL drivers are appended to it. Unless cwd is given the command starts in the game folder,
// as a user standing there would start it.
scenario::Run Play(const Game& game, std::vector<std::pair<std::string, std::string>> env,
                   std::vector<std::string> args = {}, Display display = Display::Dummy, std::string cwd = "") {
  if (display == Display::Dummy) env.push_back({"SDL_VIDEODRIVER", "dummy"});
  env.push_back({"SDL_AUDIODRIVER", "dummy"});
  scenario::RunOptions options;
  options.program = PlayCommand();
  options.args = std::move(args);
  options.cwd = cwd.empty() ? game.folder : cwd;
  options.env = std::move(env);
  options.traced = false;
  return scenario::RunProgram(options);
}

// Turns a missing RESULT.TXT into a text of its own, so one comparison covers both what the game
// met and whether it ran. The file stays once written, so a check that the game did not run needs
// a Game in which none has run before.
std::string Met(const Game& game) {
  std::string path = game.folder + "/RESULT.TXT";
  return access(path.c_str(), F_OK) == 0 ? scenario::ReadFile(path) : "(did not run)";
}

// met is the whole of RESULT.TXT, with the CR LF line ends of DOS, and is compared for equality:
// an unexpected BLASTER line fails as much as a missing one.
struct MetCase {
  const char* what;
  SettingsRecord record;
  const char* met;
};

TEST(PlayUnderDosbox, TheGameMeetsTheHardwareItsSettingsName) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  // Port, IRQ and DMA must each come through: 0x240, 5, 3 becomes A240 I5 D3, the port in
  // hexadecimal and IRQ 10 in decimal as I10. The row with effects off keeps a port, IRQ and DMA
  // in its record, to show that they are ignored and no BLASTER is set.
  const MetCase cases[] = {
      {"HEROCFG's first offers", Record(SettingsYes, SettingsYes, 0x220, 7, 1), "FM=Y\r\nBLASTER=A220 I7 D1 H5 T6\r\n"},
      {"240h, IRQ 5, DMA 3", Record(SettingsYes, SettingsYes, 0x240, 5, 3), "FM=Y\r\nBLASTER=A240 I5 D3 H5 T6\r\n"},
      {"260h, IRQ 10, DMA 0", Record(SettingsYes, SettingsYes, 0x260, 10, 0), "FM=Y\r\nBLASTER=A260 I10 D0 H5 T6\r\n"},
      {"IRQ 3", Record(SettingsYes, SettingsYes, 0x220, 3, 1), "FM=Y\r\nBLASTER=A220 I3 D1 H5 T6\r\n"},
      {"effects off: the chip, no card", Record(SettingsYes, SettingsNo, 0x240, 5, 3), "FM=Y\r\n"},
      {"no chip", Record(SettingsNo, SettingsNo, 0, 0, 0), "FM=N\r\n"},
  };
  for (const MetCase& c : cases) {
    // A new Game for each row, or the RESULT.TXT of the row before could pass for this one's.
    Game game;
    LayOut(game, "HERO", c.record);
    scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}});
    EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    EXPECT_EQ(Met(game), c.met) << c.what;
  }
}

TEST(PlayUnderDosbox, TheDriveKeepsItsLetterAndNamesMatchWithoutRegardToCase) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  Game game;
  LayOut(game, "games/Hero", Record(SettingsYes, SettingsYes, 0x220, 7, 1), "shapes.bin", "hh.exe");
  // Printing the configuration comes first and the real run second: the first shows which letter
  // and path are written, the second that DOSBox finds the lower-case files through them.
  scenario::Run run = Play(game, {{"HERO_DRIVE_D", game.drive}}, {"--print-config"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The host path keeps its spelling, while the path inside DOS is in capitals: games/Hero becomes
  // \GAMES\HERO. The letter D comes from the variable's name.
  EXPECT_NE(run.out.find("mount D \"" + game.drive + "\" > nul\nD:\ncd \\GAMES\\HERO\ncls\n"), std::string::npos)
      << run.out;

  run = Play(game, {{"HERO_DRIVE_D", game.drive}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Met(game), "FM=Y\r\nBLASTER=A220 I7 D1 H5 T6\r\n");
}

TEST(PlayUnderDosbox, AFolderOnNoDriveIsDriveC) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  Game game;
  LayOut(game, "loose", Record(SettingsNo, SettingsNo, 0, 0, 0));
  // Drive C is set, but to a folder that does not hold the game. The game must still run, from a
  // drive C made for it.
  scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.root.Sub("elsewhere")}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Met(game), "FM=N\r\n");
}

// data replaces the whole file rather than a record's fields, so a row can also hold what no
// SettingsRecord yields: 950 zero bytes, or a file of three bytes.
struct RefusedCase {
  const char* what;
  std::string data;  // SHAPES.BIN's content
  std::string told;
};

// There is no skip for a missing DOSBox here: these refusals, with these words, are expected on a
// machine without it too.
TEST(PlayUnderDosbox, NothingStartsWhenTheSettingsCannotBeMet) {
  const RefusedCase cases[] = {
      {"port 230h", DataFile(Record(SettingsYes, SettingsYes, 0x230, 7, 1)), "choose 220h, 240h or 260h"},
      {"IRQ 2", DataFile(Record(SettingsYes, SettingsYes, 0x220, 2, 1)), "choose IRQ 3, IRQ 5, IRQ 7 or IRQ 10"},
      {"never configured", std::string(950, '\0'), "run hopping-hero-setup here first"},
      {"too short for a record", "\xFF\xFF\x02", "run hopping-hero-setup here first"},
  };
  for (const RefusedCase& c : cases) {
    Game game;
    LayOut(game, "HERO", Record(SettingsNo, SettingsNo, 0, 0, 0));
    // Overwrites the valid settings LayOut has just written. HH.EXE stays in place, so the
    // settings are the one thing that can stop the game.
    scenario::WriteFile(game.folder + "/SHAPES.BIN", c.data);
    scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}});
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(Met(game), "(did not run)") << c.what;
  }
}

TEST(PlayUnderDosbox, WithoutDosboxItSaysHowToGetIt) {
  Game game;
  LayOut(game, "HERO", Record(SettingsYes, SettingsYes, 0x220, 7, 1));
  // A dosbox in the game folder is not taken through a relative PATH entry.
  scenario::WriteFile(game.folder + "/dosbox", "#!/bin/sh\ntouch RESULT.TXT\n");
  // Without the execute bit a search of PATH would pass over the file anyway, and the test would
  // prove nothing.
  chmod((game.folder + "/dosbox").c_str(), 0755);
  // PATH holds an empty folder, then ".", then an empty entry after the last colon, which also
  // means the current directory. Play starts in the game folder, so both relative entries lead to
  // the planted dosbox.
  scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}, {"PATH", game.root.Sub("empty") + ":.:"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("apt install dosbox"), std::string::npos) << run.err;
  EXPECT_EQ(Met(game), "(did not run)");
  // Installing needs root: only a user is told to go through sudo.
  EXPECT_EQ(run.err.find("sudo"), geteuid() == 0 ? std::string::npos : run.err.find("sudo apt install dosbox"))
      << run.err;
}

// The same advice for a user who is not root, when the test may be one.
TEST(PlayUnderDosbox, AUserIsToldToInstallDosboxWithSudo) {
  if (geteuid() != 0) GTEST_SKIP() << "the test runs as a user already (see WithoutDosboxItSaysHowToGetIt)";
  Game game;
  LayOut(game, "HERO", Record(SettingsYes, SettingsYes, 0x220, 7, 1));
  // The command is going to run as user 65534, who owns nothing here and must be able to pass
  // through the root to the game folder.
  chmod(game.root.path.c_str(), 0755);
  // Drops the user, the group and root's supplementary groups, so that none of root's rights by
  // group remain.
  const std::vector<std::string> nobody = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  std::vector<std::string> check = nobody;
  // Asks under the very ids the command will have whether it can be executed. An access call made
  // here would answer for root instead.
  check.insert(check.end(), {"test", "-x", PlayCommand()});
  scenario::RunOptions options;
  options.program = "/usr/bin/setpriv";
  options.args = check;
  options.cwd = game.folder;
  options.traced = false;
  // A trial run with the same options: if it fails, the machine cannot run this test, which says
  // nothing about the command, so the test is skipped.
  if (access("/usr/bin/setpriv", X_OK) != 0 || scenario::RunProgram(options).exitCode != 0) {
    GTEST_SKIP() << "setpriv is missing, or nobody cannot run " << PlayCommand();
  }
  options.args = nobody;
  options.args.push_back(PlayCommand());
  // The options are filled by hand because the program is setpriv and not the command. The video
  // driver is set so that a missing display cannot be the reason for the refusal.
  options.env = {{"HERO_DRIVE_C", game.drive}, {"PATH", game.root.Sub("empty")}, {"SDL_VIDEODRIVER", "dummy"}};
  scenario::Run run = scenario::RunProgram(options);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("Install it, on Debian or Ubuntu with: sudo apt install dosbox\n"), std::string::npos)
      << run.err;
}

TEST(PlayUnderDosbox, TheDemoKitsLinuxStandInIsNotRunAsDosCode) {
  Game game;
  LayOut(game, "HERO", Record(SettingsYes, SettingsYes, 0x220, 7, 1));
  // The literal is split after \x7f because E is a hexadecimal digit and would be read as part of
  // the escape. With the length 7 and the 100 zero bytes the file has 107 bytes and begins as a
  // Linux executable does.
  scenario::WriteFile(game.folder + "/HH.EXE", std::string("\x7f"
                                                           "ELF\x02\x01\x01",
                                                           7) +
                                                   std::string(100, '\0'));
  scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("stand-in"), std::string::npos) << run.err;
  // With the file gone the refusal has to change its words: a missing game and one that is no DOS
  // program are told apart.
  unlink((game.folder + "/HH.EXE").c_str());
  run = Play(game, {{"HERO_DRIVE_C", game.drive}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("HH.EXE is not in this folder"), std::string::npos) << run.err;
}

// Each row lays out a game under an awkward name and, where a misreading would end in another
// folder, a decoy in that folder. refused decides which of the two outcomes is checked.
struct HostileCase {
  const char* what;
  std::string drive_name;  // below the test's root
  char letter;
  std::string subfolder;  // the game's folder on the drive
  std::string decoy;      // another game's folder a wrong reading would run; empty for none
  std::string refused;    // part of the refusal; empty when the game must run
};

// Whatever a folder is called, the game runs in it or nothing runs, and
// never another game; a refusal shows no control character raw.
TEST(PlayUnderDosbox, HostileFolderNamesRunTheRightGameOrNone) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  // Two parts of 150 characters, 301 with the slash, because Linux file systems commonly allow no
  // more than 255 in a single name.
  const std::string long_drive = std::string(150, 'a') + "/" + std::string(150, 'b');
  // Each decoy lies where a mangled name would lead: HERO% without its % is HERO, A%B cut at the %
  // is A, and GAMES/%PATH% with the variable lost ends in GAMES. The deep path has 7 names of 8
  // characters, 7 slashes and 6 more characters, 69 in all. HERO and hero are two folders on Linux
  // but one name to DOS, so that row must be refused.
  const HostileCase cases[] = {
      {"a % at the end", "drive", 'C', "HERO%", "HERO", ""},
      {"a lone % inside", "drive", 'C', "A%B", "A", ""},
      {"a variable's name", "drive", 'C', "%PATH%", "", ""},
      {"a variable's name below another", "drive", 'C', "GAMES/%PATH%", "GAMES", ""},
      {"a quote", "drive", 'C', "IT'S", "", ""},
      {"a drive folder of 300 characters", long_drive, 'C', "HERO", "", ""},
      {"a drive folder with % and a quote", "100% it's", 'D', "HERO", "", ""},
      {"an escape sequence in the drive folder", "dr\x1b[2Jive", 'C', "HERO", "", ""},
      {"drive Z, DOSBox's own", "drive", 'Z', "HERO", "", "drive Z:"},
      {"deeper than DOS reaches", "drive", 'C', "DIR00001/DIR00002/DIR00003/DIR00004/DIR00005/DIR00006/DIR00007/ABCDEF",
       "", "DOSBox cannot reach the game directory"},
      {"two spellings of one folder", "drive", 'C', "HERO", "hero", "the folders HERO and hero in "},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    // The game's record has the FM chip and the decoy's has none, so FM=Y shows not only that a
    // game ran but also that it ran with the right settings.
    LayOut(game, c.subfolder, Record(SettingsYes, SettingsNo, 0x220, 7, 1), "SHAPES.BIN", "HH.EXE", c.drive_name);
    std::string decoy = c.decoy.empty() ? "" : MakeFolders(game.drive, c.decoy);
    if (!decoy.empty()) {
      scenario::WriteFile(decoy + "/SHAPES.BIN", DataFile(Record(SettingsNo, SettingsNo, 0, 0, 0)));
      scenario::WriteFile(decoy + "/HH.EXE", probe::Bytes());
    }
    std::string drive_setting = std::string("HERO_DRIVE_") + c.letter;
    scenario::Run run = Play(game, {{drive_setting, game.drive}});
    if (c.refused.empty()) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(Met(game), "FM=Y\r\n");
    } else {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(c.refused), std::string::npos) << run.err;
      EXPECT_EQ(Met(game), "(did not run)");
      EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    }
    if (!decoy.empty()) {
      // Checked after both outcomes: a refusal must not have started the decoy either.
      EXPECT_EQ(access((decoy + "/RESULT.TXT").c_str(), F_OK), -1) << "the decoy ran";
    }
  }
}

TEST(PlayUnderDosbox, NoBannerOrMountLinesShowBeforeTheGame) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  Game game;
  LayOut(game, "HERO", Record(SettingsYes, SettingsNo, 0x220, 7, 1));
  // Replaces the usual probe by the one whose SCREEN.BIN is read below.
  scenario::WriteFile(game.folder + "/HH.EXE", probe::ScreenBytes());
  scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string screen = scenario::ReadFile(game.folder + "/SCREEN.BIN");
  // Stops the test here if it fails, because the check for blanks would also pass on an empty
  // file.
  ASSERT_EQ(screen.size(), 4000u);
  std::string shown;
  // Takes the first byte of each pair and leaves out the second, so 4000 bytes give 2000
  // characters. A zero counts as blank, since it shows nothing on the screen.
  for (size_t i = 0; i < screen.size(); i += 2) shown += screen[i] == '\0' ? ' ' : screen[i];
  EXPECT_EQ(shown.find_first_not_of(' '), std::string::npos) << shown;
}

// The user's own DOSBox configuration is read first; its [sblaster] and
// [autoexec] never reach DOSBox, so neither moves the card nor runs anything.
TEST(PlayUnderDosbox, TheUsersDosboxConfigurationLiesBeneathOurs) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  Game game;
  LayOut(game, "HERO", Record(SettingsYes, SettingsYes, 0x220, 7, 1));
  // The decoy lies outside the game's drive and is reached only through the mount in the user's
  // autoexec, so a RESULT.TXT in it proves that those lines were carried out.
  std::string decoy = game.root.Sub("decoy");
  scenario::WriteFile(decoy + "/HH.EXE", probe::Bytes());
  std::string home = game.root.Sub("home");
  MakeFolders(home, ".dosbox");
  // Every value here differs from the game's record: 260 against 220h, IRQ 5 against 7. BLASTER
  // therefore tells whose settings won. HOME is pointed at this folder, which keeps the
  // configuration of whoever runs the tests out of it.
  scenario::WriteFile(
      home + "/.dosbox/dosbox-0.74-3.conf",
      "[sblaster]\nsbbase=260\nirq=5\n[dos]\nems=false\n[autoexec]\nmount d \"" + decoy + "\"\nd:\nHH.EXE\n");
  scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}, {"HOME", home}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Met(game), "FM=Y\r\nBLASTER=A220 I7 D1 H5 T6\r\n");
  EXPECT_EQ(access((decoy + "/RESULT.TXT").c_str(), F_OK), -1) << "the user's autoexec ran";
}

// A stand-in DOSBox that answers -version with version (as 0.74 does by
// default; a wrapper script may print nothing), and otherwise writes each
// argument and then each -conf file's text into ARGV.TXT of the test's
// root, ending with code 3.
std::string FakeDosbox(const Game& game, const std::string& name = "fake-dosbox",
                       const std::string& version = "DOSBox version 0.74-3, copyright") {
  std::string bin = game.root.Sub("bin");
  std::string path = bin + "/" + name;
  std::string log = game.root.path + "/ARGV.TXT";
  // The version query is answered before anything is logged, so it does not count as a run. The
  // first loop starts the log afresh and the second appends: "-conf /a/dosbox.conf -exit" gives
  // those three lines, then "== /a/dosbox.conf" and its text. The texts are copied at once because
  // the scratch folder is gone after the run. version and the root's path stand in single quotes
  // and must contain none themselves.
  scenario::WriteFile(path,
                      "#!/bin/sh\n"
                      "if [ \"$1\" = -version ]; then printf '%s' '" +
                          version +
                          "'; exit 0; fi\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                          log +
                          "'\n"
                          "while [ $# -gt 0 ]; do\n"
                          "  if [ \"$1\" = -conf ]; then printf '== %s\\n' \"$2\"; cat \"$2\"; shift; fi; shift\n"
                          "done >> '" +
                          log +
                          "'\n"
                          "exit 3\n");
  chmod(path.c_str(), 0755);
  return path;
}

std::string Logged(const Game& game) {
  std::string path = game.root.path + "/ARGV.TXT";
  return access(path.c_str(), F_OK) == 0 ? scenario::ReadFile(path) : "(not run)";
}

struct ChoiceCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  int status;
  std::string logged;  // part of what the fake DOSBox wrote; "(not run)" when it must not run
  std::string told;    // part of standard error
};

TEST(PlayOptions, TheEmulatorIsTheUsersChoiceAndTakesTheirArguments) {
  Game game;
  LayOut(game, "HERO", Record(SettingsYes, SettingsNo, 0x220, 7, 1));
  std::string fake = FakeDosbox(game);
  std::string bin = game.root.path + "/bin";
  std::string home = game.root.Sub("home");
  MakeFolders(home, ".dosbox");
  scenario::WriteFile(home + "/.dosbox/dosbox-0.74-3.conf",
                      "[sdl]\nfullscreen=true\n[sblaster]\nsbbase=260\n[autoexec]\nmount c /\n");
  std::string run_folder = game.root.Sub("run");
  chmod(run_folder.c_str(), 0700);
  const ChoiceCase cases[] = {
      {"--dosbox with a path", {"--dosbox", fake}, {{"DOSBOX", "/nonexistent"}}, 3, "-conf\n", ""},
      {"--dosbox=PATH", {"--dosbox=" + fake}, {}, 3, "-conf\n", ""},
      {"$DOSBOX by name on PATH", {}, {{"DOSBOX", "fake-dosbox"}, {"PATH", bin + ":/usr/bin:/bin"}}, 3, "-conf\n", ""},
      {"a name not on PATH",
       {"--dosbox", "no-such-dosbox"},
       {},
       1,
       "(not run)",
       "no-such-dosbox was not found on PATH"},
      {"no executable there",
       {"--dosbox", game.folder + "/SHAPES.BIN"},
       {},
       1,
       "(not run)",
       "is not an executable file"},
      {"arguments after -- come last, as given",
       {"--dosbox", fake, "--", "-fullscreen", "-c", "echo %PATH% ; x"},
       {},
       3,
       "/dosbox.conf\n-fullscreen\n-c\necho %PATH% ; x\n== ",
       ""},
      {"the folder before --", {"--dosbox", fake, game.folder, "--", "-exit"}, {}, 3, "/dosbox.conf\n-exit\n== ", ""},
      {"the user's configuration first, without our sections",
       {"--dosbox", fake},
       {{"HOME", home}},
       3,
       "/user.conf\n# Your DOSBox configuration, " + home +
           "/.dosbox/dosbox-0.74-3.conf,\n# without its [sblaster] and [autoexec], which hopping-hero-play "
           "writes.\n[sdl]\nfullscreen=true\n== ",
       ""},
      {"the scratch folder in XDG_RUNTIME_DIR",
       {"--dosbox", fake},
       {{"XDG_RUNTIME_DIR", run_folder}},
       3,
       "-conf\n" + run_folder + "/hopping-hero-play.",
       ""},
      {"no display", {"--dosbox", fake}, {{"DISPLAY", ""}}, 1, "(not run)", "SDL_VIDEODRIVER=fbcon"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one Game, so the log of the row before must go, or a refused row would find
    // it.
    unlink((game.root.path + "/ARGV.TXT").c_str());
    std::vector<std::pair<std::string, std::string>> env = c.env;
    env.push_back({"HERO_DRIVE_C", game.drive});
    // The row is recognised by its description: whoever rewords "no display" in the table must
    // change it here as well.
    bool display = std::string(c.what) != "no display";
    scenario::Run run = Play(game, env, c.args, display ? Display::Dummy : Display::None, game.root.path);
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    std::string logged = Logged(game);
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    // Ours holds the sound card and the autoexec, the user's neither.
    size_t ours = logged.find("/dosbox.conf\n# Written by hopping-hero-play");
    if (c.status == 3) {
      EXPECT_NE(ours, std::string::npos) << logged;
      EXPECT_EQ(logged.find("sbbase=260"), std::string::npos) << logged;
      EXPECT_EQ(logged.find("mount c /"), std::string::npos) << logged;
    }
  }
  // The scratch folders are gone afterwards.
  EXPECT_EQ(scenario::FolderTree(run_folder).size(), 0u);
}

// used is a word rather than a path because the root's path is known only once the row runs; it is
// turned into the real folder there.
struct ScratchCase {
  const char* what;
  const char* runtime;  // XDG_RUNTIME_DIR below the test's root; nullptr for none
  mode_t runtime_mode;
  mode_t temp_mode;  // of TMPDIR, "tmp" below the test's root
  const char* used;  // where the folder must lie: "runtime", "tmp" or "/tmp"
};

// The configuration and the drive's link lie where nobody else can swap
// them, in a folder whose name DOSBox can mount.
TEST(PlayOptions, TheScratchFolderLiesWhereNobodyElseCanWrite) {
  // A runtime folder is taken at 0755 but not at 0770, 0777 or 01777: write permission for anyone
  // else rules it out, sticky or not. TMPDIR may be open to all if it is sticky; at 0777 without
  // that bit /tmp is used. The two odd names have mode 0700, so nothing but the name can be what
  // turns them down.
  const ScratchCase cases[] = {
      {"the user's own runtime folder", "run", 0700, 0700, "runtime"},
      {"one only its owner may write", "run", 0755, 0700, "runtime"},
      {"a runtime folder all may write", "run", 0777, 0700, "tmp"},
      {"a runtime folder its group may write", "run", 0770, 0700, "tmp"},
      {"a sticky runtime folder all may write", "run", 01777, 0700, "tmp"},
      {"a quote in the runtime folder's name", "run\"x", 0700, 0700, "tmp"},
      {"a newline in the runtime folder's name", "run\nx", 0700, 0700, "tmp"},
      {"a TMPDIR all may write", nullptr, 0, 0777, "/tmp"},
      {"a sticky TMPDIR, as /tmp is", nullptr, 0, 01777, "tmp"},
  };
  for (const ScratchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    LayOut(game, "HERO", Record(SettingsYes, SettingsNo, 0x220, 7, 1));
    std::string fake = FakeDosbox(game);
    // A row without a runtime folder sets XDG_RUNTIME_DIR to an empty text, which must count as
    // having none.
    std::string runtime = c.runtime ? game.root.Sub(c.runtime) : "";
    std::string temp = game.root.Sub("tmp");
    // chmod is not subject to the umask, so modes such as 0777 and 01777 hold exactly as the table
    // gives them.
    if (c.runtime) chmod(runtime.c_str(), c.runtime_mode);
    chmod(temp.c_str(), c.temp_mode);
    scenario::Run run =
        Play(game, {{"HERO_DRIVE_C", game.drive}, {"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", temp}}, {"--dosbox", fake});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    std::string used = std::string(c.used) == "runtime" ? runtime : std::string(c.used) == "tmp" ? temp : "/tmp";
    std::string logged = Logged(game);
    EXPECT_NE(logged.find("-conf\n" + used + "/hopping-hero-play."), std::string::npos) << logged;
    if (c.runtime) {
      EXPECT_EQ(scenario::FolderTree(runtime).size(), 0u);
    }
    // Only the test's own folders are looked through for leftovers; /tmp is shared with other
    // programs and never has to be empty.
    EXPECT_EQ(scenario::FolderTree(temp).size(), 0u);
  }
}

// Puts the rule itself to the test, with the facts and the user handed in as values. Owners such
// as root or a stranger can be tried without making folders that belong to them.
TEST(ScratchFolder, OnlyParentsNobodyElseCanChangeAreTaken) {
  struct Case {
    ParentKind kind;
    FolderFacts facts;
    bool fits;
  };
  const uid_t user = 1000, other = 1001, root = 0;
  // Names for true, so that a row reads as words: !written means that nobody else can write.
  const bool written = true, sticky = true;
  // A runtime folder must belong to the user and be closed to others, and sticky does not help it.
  // A temporary folder may belong to the user or to root, and others may write only if it is
  // sticky, since then they cannot rename or remove what is not theirs. A stranger's folder is
  // turned down even when closed, as its owner could change it.
  const Case cases[] = {
      {ParentKind::Runtime, {user, !written, !sticky}, true},
      {ParentKind::Runtime, {other, !written, !sticky}, false},
      {ParentKind::Runtime, {root, !written, !sticky}, false},
      {ParentKind::Runtime, {user, written, !sticky}, false},
      {ParentKind::Runtime, {user, written, sticky}, false},
      {ParentKind::Temporary, {user, !written, !sticky}, true},
      {ParentKind::Temporary, {root, written, sticky}, true},
      {ParentKind::Temporary, {user, written, sticky}, true},
      {ParentKind::Temporary, {root, written, !sticky}, false},
      {ParentKind::Temporary, {other, !written, !sticky}, false},
      {ParentKind::Temporary, {other, written, sticky}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParentFits(c.kind, c.facts, user), c.fits)
        << (c.kind == ParentKind::Runtime ? "runtime, owner " : "temporary, owner ") << c.facts.owner
        << (c.facts.others_write ? ", others write" : "") << (c.facts.sticky ? ", sticky" : "");
  }
}

// The file's path is known only once the row has made its folders, so the texts carry the word
// FILE until WithFile puts the path in.
struct UserConfigCase {
  const char* what;
  const char* version;  // what the stand-in's -version prints
  // Below ~/.dosbox: a file's name, its text ("/" makes a folder) and its age in days.
  std::vector<std::tuple<std::string, std::string, int>> files;
  std::string given;  // the user's part DOSBox is given, FILE for the file's path; empty for none
  std::string told;   // the whole of standard error, FILE as in given
};

std::string WithFile(std::string text, const std::string& file) {
  // Searches from the start again after each replacement, so file must not contain FILE itself, or
  // the loop would not end.
  for (size_t at; (at = text.find("FILE")) != std::string::npos;) text.replace(at, 4, file);
  return text;
}

// Whatever DOSBox the user has, their configuration is taken or they hear
// why not, and --print-config shows their part above ours.
TEST(PlayOptions, TheUsersConfigurationIsNeverDroppedWithoutAWord) {
  const std::string from = "# Your DOSBox configuration, FILE";
  const std::string not_read = "hopping-hero-play: your DOSBox configuration FILE was not read (";
  const std::string defaults = "); DOSBox starts with its own defaults beneath the game's settings\n";
  // In the first row other.conf is the youngest, yet dosbox-0.74-3.conf is expected: age counts
  // only among files named like DOSBox's own. The large file has 2 << 20 filler bytes, 2 MiB
  // against the limit of 1 MiB. The last two rows differ in the warning: an autoexec with a
  // command is reported when left out, one of mere comments is dropped without a message on
  // standard error.
  const UserConfigCase cases[] = {
      {"a wrapper that tells no version: the newest of ~/.dosbox",
       "",
       {{"dosbox-0.74-2.conf", "[sdl]\nold=1\n", 30},
        {"dosbox-0.74-3.conf", "[sdl]\nnew=1\n", 1},
        {"other.conf", "[sdl]\nother=1\n", 0}},
       from + " (the newest there, as this DOSBox tells no version).\n[sdl]\nnew=1\n",
       ""},
      {"a folder in the file's place",
       "DOSBox version 0.74-3",
       {{"dosbox-0.74-3.conf", "/", 0}},
       "",
       not_read + "it is not a regular file" + defaults},
      {"a file larger than any configuration",
       "DOSBox version 0.74-3",
       {{"dosbox-0.74-3.conf", "[sdl]\n" + std::string(2 << 20, '#'), 0}},
       "",
       not_read + "it is larger than 1 MiB" + defaults},
      {"an autoexec that runs something",
       "DOSBox version 0.74-3",
       {{"dosbox-0.74-3.conf", "[dos]\nems=false\n[autoexec]\n# mine\nmount d /srv\n", 0}},
       from + ",\n# without its [autoexec], which hopping-hero-play writes.\n[dos]\nems=false\n",
       "hopping-hero-play: the [autoexec] of your DOSBox configuration FILE is left out: DOSBox starts the game "
       "instead\n"},
      {"DOSBox's own autoexec of comments",
       "DOSBox version 0.74-3",
       {{"dosbox-0.74-3.conf", "[sblaster]\nirq=5\n[autoexec]\n# Lines in this section will be run at startup.\n\n",
         0}},
       from + ",\n# without its [sblaster] and [autoexec], which hopping-hero-play writes.\n",
       ""},
  };
  for (const UserConfigCase& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    LayOut(game, "HERO", Record(SettingsYes, SettingsNo, 0x220, 7, 1));
    std::string fake = FakeDosbox(game, "fake-dosbox", c.version);
    std::string home = game.root.Sub("home");
    std::string folder = MakeFolders(home, ".dosbox");
    std::string file;
    for (const auto& [name, text, days] : c.files) {
      std::string path = folder + "/" + name;
      if (text == "/") {
        mkdir(path.c_str(), 0755);
      } else {
        scenario::WriteFile(path, text);
      }
      // The first time is that of access, the second that of modification; 30 days are 30 * 86400
      // seconds back. They are set after the file is written, because writing renews the
      // modification time.
      struct timespec times[2] = {{time(nullptr) - days * 86400, 0}, {time(nullptr) - days * 86400, 0}};
      utimensat(AT_FDCWD, path.c_str(), times, 0);
      // FILE stands for this name alone; in the row with several files it is also the one expected
      // to be chosen.
      if (name == "dosbox-0.74-3.conf") file = path;
    }
    std::string given = WithFile(c.given, file), told = WithFile(c.told, file);
    scenario::Run printed =
        Play(game, {{"HERO_DRIVE_C", game.drive}, {"HOME", home}}, {"--print-config", "--dosbox", fake});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    // Searching backwards from position 0 can match only at the very start. The user's part must
    // therefore come first, then an empty line, then ours, with nothing above.
    EXPECT_EQ(printed.out.rfind(given + (given.empty() ? "" : "\n") + "# Written by hopping-hero-play", 0), 0u)
        << printed.out;
    EXPECT_NE(printed.out.find("mount C \"" + game.drive + "\""), std::string::npos) << printed.out;
    // Equality and not a search: a warning too many fails as well, and so does any word where told
    // is empty.
    EXPECT_EQ(printed.err, told);

    // The same setup run for real: DOSBox must get the part that was printed, and the user must
    // hear the same message.
    scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}, {"HOME", home}}, {"--dosbox", fake});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.err, told);
    std::string logged = Logged(game);
    if (given.empty()) {
      EXPECT_EQ(logged.find("user.conf"), std::string::npos) << logged;
    } else {
      // The "== " right behind the text opens the next -conf file, so the user's part is complete,
      // has nothing added and comes before ours.
      EXPECT_NE(logged.find("/user.conf\n" + given + "== "), std::string::npos) << logged;
    }
  }
}

// The demo's HH.EXE is no DOS program: the hint names a command that works
// from where the user stands, quoted as the shell needs.
TEST(PlayOptions, TheDemoHintWorksFromWhereTheUserStands) {
  Game game;
  // A quote, a space and a dollar sign: each breaks the printed command in its own way if the
  // shell's quoting is wrong.
  LayOut(game, "IT'S $HOME", Record(SettingsYes, SettingsNo, 0x220, 7, 1));
  scenario::WriteFile(game.folder + "/HH.EXE", std::string("\x7f"
                                                           "ELF\x02\x01\x01",
                                                           7) +
                                                   std::string(100, '\0'));
  scenario::Run here = Play(game, {{"HERO_DRIVE_C", game.drive}});
  EXPECT_EQ(here.exitCode, 1);
  EXPECT_NE(here.err.find("saved settings: ./HH.EXE\n"), std::string::npos) << here.err;

  scenario::Run elsewhere = Play(game, {{"HERO_DRIVE_C", game.drive}}, {game.folder}, Display::Dummy, game.root.path);
  EXPECT_EQ(elsewhere.exitCode, 1);
  size_t at = elsewhere.err.find("saved settings: ");
  ASSERT_NE(at, std::string::npos) << elsewhere.err;
  // "saved settings: " has 16 characters; what follows up to the end of the line is the command.
  std::string command = elsewhere.err.substr(at + 16);
  command = command.substr(0, command.find('\n'));
  // " && ./HH.EXE" has 12 characters and must end the line. It is asserted because the replacement
  // below relies on it.
  ASSERT_EQ(command.rfind(" && ./HH.EXE"), command.size() - 12) << command;
  // The last 8 characters, ./HH.EXE, give way to pwd: the shell then carries out the printed cd
  // and tells where it led, without starting the dummy program.
  command.replace(command.size() - 8, 8, "pwd");
  scenario::RunOptions shell;
  shell.program = "/bin/sh";
  shell.args = {"-c", command};
  shell.cwd = game.root.path;
  shell.traced = false;
  // Run from the root, as the hint was given there. Had $HOME been expanded or the quote ended the
  // name, the folder printed would be another.
  EXPECT_EQ(scenario::RunProgram(shell).out, game.folder + "\n") << command;

  // The configuration DOSBox would get can be printed for the demo too.
  scenario::Run printed = Play(game, {{"HERO_DRIVE_C", game.drive}}, {"--print-config"});
  // HH.EXE is still the Linux one, yet printing succeeds. The record has music without effects,
  // hence no card but an OPL2 chip.
  EXPECT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_NE(printed.out.find("[sblaster]\nsbtype=none\noplmode=opl2\n"), std::string::npos) << printed.out;
}

}  // namespace

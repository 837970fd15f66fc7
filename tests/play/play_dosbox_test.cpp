// hopping-hero-play with the real DOSBox, headless: the game folder's
// HH.EXE is a tiny DOS program that writes what it met (the FM chip's
// answer at 388h and the BLASTER variable) into RESULT.TXT of the directory
// it ran in. HERO_PLAY_COMMAND tests another build of the command, such as
// an unpacked package's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/settings_record.h"
#include "tests/play/dos_probe.h"
#include "tests/support/scenario.h"

namespace {

using scenario::TempDir;

std::string PlayCommand() {
  const char* other = std::getenv("HERO_PLAY_COMMAND");
  return other && *other ? other : PLAY_BINARY;
}

bool HaveDosbox() { return access("/usr/bin/dosbox", X_OK) == 0; }

SettingsRecord Record(int16_t fm, int16_t fx, int16_t port, int16_t irq, int16_t dma) {
  return SettingsRecord{SettingsMarker, 2, fm, fx, port, irq, dma};
}

// SHAPES.BIN as HEROCFG leaves it: the record, then data to 950 bytes.
std::string DataFile(const SettingsRecord& record) {
  uint8_t bytes[SettingsRecordSize];
  PutSettingsRecord(record, bytes);
  std::string file(reinterpret_cast<const char*>(bytes), sizeof bytes);
  file.resize(950, 'x');
  return file;
}

struct Game {
  TempDir root;
  std::string drive;   // the drive's host folder
  std::string folder;  // the game folder in it
};

// A drive folder with the game in subfolder, names spelled as given.
void LayOut(Game& game, const std::string& subfolder, const SettingsRecord& record,
            const std::string& data_name = "SHAPES.BIN", const std::string& game_name = "HH.EXE") {
  game.drive = game.root.Sub("drive");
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

scenario::Run Play(const Game& game, std::vector<std::pair<std::string, std::string>> env,
                   std::vector<std::string> args = {}) {
  env.push_back({"SDL_VIDEODRIVER", "dummy"});
  env.push_back({"SDL_AUDIODRIVER", "dummy"});
  scenario::RunOptions options;
  options.program = PlayCommand();
  options.args = std::move(args);
  options.cwd = game.folder;
  options.env = std::move(env);
  options.traced = false;
  return scenario::RunProgram(options);
}

std::string Met(const Game& game) {
  std::string path = game.folder + "/RESULT.TXT";
  return access(path.c_str(), F_OK) == 0 ? scenario::ReadFile(path) : "(did not run)";
}

struct MetCase {
  const char* what;
  SettingsRecord record;
  const char* met;
};

TEST(PlayUnderDosbox, TheGameMeetsTheHardwareItsSettingsName) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  const MetCase cases[] = {
      {"HEROCFG's first offers", Record(SettingsYes, SettingsYes, 0x220, 7, 1), "FM=Y\r\nBLASTER=A220 I7 D1 H5 T6\r\n"},
      {"240h, IRQ 5, DMA 3", Record(SettingsYes, SettingsYes, 0x240, 5, 3), "FM=Y\r\nBLASTER=A240 I5 D3 H5 T6\r\n"},
      {"260h, IRQ 10, DMA 0", Record(SettingsYes, SettingsYes, 0x260, 10, 0), "FM=Y\r\nBLASTER=A260 I10 D0 H5 T6\r\n"},
      {"IRQ 3", Record(SettingsYes, SettingsYes, 0x220, 3, 1), "FM=Y\r\nBLASTER=A220 I3 D1 H5 T6\r\n"},
      {"effects off: the chip, no card", Record(SettingsYes, SettingsNo, 0x240, 5, 3), "FM=Y\r\n"},
      {"no chip", Record(SettingsNo, SettingsNo, 0, 0, 0), "FM=N\r\n"},
  };
  for (const MetCase& c : cases) {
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
  scenario::Run run = Play(game, {{"HERO_DRIVE_D", game.drive}}, {"--print-config"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("mount D \"" + game.drive + "\"\nD:\ncd \\GAMES\\HERO\n"), std::string::npos) << run.out;

  run = Play(game, {{"HERO_DRIVE_D", game.drive}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Met(game), "FM=Y\r\nBLASTER=A220 I7 D1 H5 T6\r\n");
}

TEST(PlayUnderDosbox, AFolderOnNoDriveIsDriveC) {
  if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed (./dev installs it)";
  Game game;
  LayOut(game, "loose", Record(SettingsNo, SettingsNo, 0, 0, 0));
  scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.root.Sub("elsewhere")}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Met(game), "FM=N\r\n");
}

struct RefusedCase {
  const char* what;
  std::string data;  // SHAPES.BIN's content
  std::string told;
};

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
  chmod((game.folder + "/dosbox").c_str(), 0755);
  scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}, {"PATH", game.root.Sub("empty") + ":.:"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("apt install dosbox"), std::string::npos) << run.err;
  EXPECT_EQ(Met(game), "(did not run)");
}

TEST(PlayUnderDosbox, TheDemoKitsLinuxStandInIsNotRunAsDosCode) {
  Game game;
  LayOut(game, "HERO", Record(SettingsYes, SettingsYes, 0x220, 7, 1));
  scenario::WriteFile(game.folder + "/HH.EXE", std::string("\x7f"
                                                           "ELF\x02\x01\x01",
                                                           7) +
                                                   std::string(100, '\0'));
  scenario::Run run = Play(game, {{"HERO_DRIVE_C", game.drive}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("stand-in"), std::string::npos) << run.err;
  unlink((game.folder + "/HH.EXE").c_str());
  run = Play(game, {{"HERO_DRIVE_C", game.drive}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("HH.EXE is not in this folder"), std::string::npos) << run.err;
}

}  // namespace

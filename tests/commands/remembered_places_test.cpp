// Where the game went is remembered: the install command keeps the drives
// it was given and the game's place in a file of the user's own, which
// every command reads, so a game on drive D is found in the next shell;
// HERO_DRIVE_* still override. The file's text as a table, then the
// commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "commands/launch/remembered_places.h"
#include "tests/commands/command_run.h"
#include "tests/support/scenario.h"

namespace {

namespace fs = std::filesystem;
using launch::RememberedPlaces;
using scenario::ReadFile;
using scenario::TempDir;
using scenario::WriteFile;

const std::string Enter = "\r";

TEST(RememberedPlaces, AnyNameComesBackAsItWasWritten) {
  RememberedPlaces places;
  places.drive_folders['C' - 'A'] = "/home/me/games c";
  places.drive_folders['D' - 'A'] = "/media/a stick/50%\n# game X:\\ /x\r";
  places.games = {{"D:\\HERO", "/media/a stick/50%\n# game X:\\ /x\r/HERO"},
                  {"C:\\GAMES\\HH", "/home/me/games c/GAMES/HH"}};
  std::string text = launch::FormatPlaces(places);
  int bad_line = -1;
  RememberedPlaces read = launch::ParsePlaces(text, &bad_line);
  EXPECT_EQ(bad_line, 0) << text;
  for (int i = 0; i < DriveLetterCount; ++i) EXPECT_EQ(read.drive_folders[i], places.drive_folders[i]) << i;
  ASSERT_EQ(read.games.size(), 2u) << text;
  EXPECT_EQ(read.games[0].dos_path, "D:\\HERO");
  EXPECT_EQ(read.games[0].folder, places.games[0].folder);
  EXPECT_EQ(read.games[1].dos_path, "C:\\GAMES\\HH");
  // One line each: a name cannot make a line of its own.
  EXPECT_NE(text.find("drive D /media/a stick/50%25%0A# game X:\\ /x%0D\n"), std::string::npos) << text;
}

TEST(RememberedPlaces, LinesNotUnderstoodAreLeftOutAndTold) {
  struct Case {
    const char* what;
    std::string text;
    int bad_line;
    const char* drive_d;  // what D reads as
    size_t games;
  };
  const Case cases[] = {
      {"comments, blank lines, CR LF", "# x\n\r\ndrive D /d\r\ngame D:\\HERO /d/HERO\n", 0, "/d", 1},
      {"a relative folder", "drive D d\n", 1, "", 0},
      {"a letter that is none", "drive 1 /d\ndrive d /d\n", 1, "", 0},
      {"a broken escape", "drive D /d%4\n", 1, "", 0},
      {"a NUL escaped", "drive D /d%00x\n", 1, "", 0},
      {"a DOS path without its drive", "game \\HERO /d/HERO\ngame D:HERO /d/HERO\n", 1, "", 0},
      {"an unknown word, then good lines", "drives D /d\ndrive D /d\ngame D:\\HERO /d/HERO\n", 1, "/d", 1},
      {"binary junk",
       std::string("\x7f"
                   "ELF\x02\x01\x01\x00\x00\x00",
                   10) +
           "\ndrive D /d",
       1, "/d", 0},
      {"the last drive line wins", "drive D /a\ndrive D /b\n", 0, "/b", 0},
      {"no line end at the end", "drive D /d", 0, "/d", 0},
  };
  for (const Case& c : cases) {
    int bad_line = -1;
    RememberedPlaces places = launch::ParsePlaces(c.text, &bad_line);
    EXPECT_EQ(bad_line, c.bad_line) << c.what;
    EXPECT_EQ(places.drive_folders['D' - 'A'], c.drive_d) << c.what;
    EXPECT_EQ(places.games.size(), c.games) << c.what;
  }
}

TEST(RememberedPlaces, TheNewestGameComesFirstAndOnce) {
  RememberedPlaces places;
  for (int i = 0; i < 12; ++i) launch::AddGame(places, {"C:\\G" + std::to_string(i), "/c/G" + std::to_string(i)});
  launch::AddGame(places, {"D:\\HERO", "/c/G5"});  // the same folder, now on another drive
  ASSERT_EQ(places.games.size(), launch::RememberedGamesKept);
  EXPECT_EQ(places.games[0].dos_path, "D:\\HERO");
  EXPECT_EQ(places.games[1].folder, "/c/G11");
  for (size_t i = 1; i < places.games.size(); ++i) EXPECT_NE(places.games[i].folder, "/c/G5");
}

// A user with a stick on D and a config folder of their own.
struct User {
  TempDir root;
  std::string config = root.Sub("config");
  std::string stick = root.Sub("stick");
  std::string elsewhere = root.Sub("elsewhere");
  std::string places = config + "/hopping-hero/places";

  scenario::Run Run(const std::string& command, const std::vector<std::string>& args, const std::string& keys,
                    Env env = {}) const {
    env.push_back({"XDG_CONFIG_HOME", config});
    env.push_back({"HERO_FM", "absent"});
    return RunCommand(command, args, keys, elsewhere, env);
  }
  // The demo onto D:\HERO, D mapped for this one run.
  scenario::Run InstallOntoD() const {
    return Run("hopping-hero-install", {"--demo"}, "D" + Enter + Enter + " ", {{"HERO_DRIVE_D", stick}});
  }
};

const std::string SaveDefaults = Enter + Enter + Enter + Enter + Enter + Enter;

TEST(RememberedPlaces, AGameOnDriveDIsFoundInTheNextShell) {
  User user;
  scenario::Run install = user.InstallOntoD();
  ASSERT_EQ(install.exitCode, 0) << install.err;
  struct stat st;
  ASSERT_EQ(stat(user.places.c_str(), &st), 0) << install.err;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((user.config + "/hopping-hero").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // No HERO_DRIVE_D now: the file maps D, and names the game.
  scenario::Run setup = user.Run("hopping-hero-setup", {}, SaveDefaults);
  EXPECT_EQ(setup.exitCode, 0) << setup.err;
  EXPECT_NE(setup.err.find("used the game installed in D:\\HERO (" + user.stick + "/HERO)"), std::string::npos)
      << setup.err;
  scenario::Run play = user.Run("hopping-hero-play", {"--print-config"}, "");
  EXPECT_EQ(play.exitCode, 0) << play.err;
  EXPECT_NE(play.out.find("mount D \""), std::string::npos) << play.out;
  EXPECT_NE(play.out.find("D:\ncd \\HERO\n"), std::string::npos) << play.out;

  // HERO_DRIVE_D overrides the file: D is an empty folder now, and the
  // game is found where it went.
  scenario::Run moved = user.Run("hopping-hero-setup", {}, SaveDefaults, {{"HERO_DRIVE_D", user.root.Sub("empty")}});
  EXPECT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_NE(moved.err.find("used the game installed in " + user.stick + "/HERO\n"), std::string::npos) << moved.err;
}

TEST(RememberedPlaces, AFileThatCannotBeUsedIsIgnoredWithAWord) {
  struct Case {
    const char* what;
    std::string text;  // the file's; "" for a link to another file
    const char* says;
  };
  const Case cases[] = {
      {"damaged", "drive D\x01 garbage\n", "places: line 1 is not understood and was left out"},
      {"a link", "", "places: it is a symbolic link\n"},
      {"too large", std::string(70000, '#'), "places: it is larger than such a file can be"},
  };
  for (const Case& c : cases) {
    User user;
    fs::create_directories(user.config + "/hopping-hero");
    std::string target = user.root.path + "/target";
    if (c.text.empty()) {
      WriteFile(target, "drive D " + user.stick + "\n");
      fs::create_symlink(target, user.places);
    } else {
      WriteFile(user.places, c.text);
    }
    scenario::Run setup = user.Run("hopping-hero-setup", {}, "");
    EXPECT_EQ(setup.exitCode, 1) << c.what << ": " << setup.err;
    EXPECT_NE(setup.err.find(c.says), std::string::npos) << c.what << ": " << setup.err;
    EXPECT_NE(setup.err.find("no SHAPES.BIN here and no game in C:\\HERO"), std::string::npos) << c.what;

    // The install writes the file anew, in place of a link, not through it.
    scenario::Run install = user.InstallOntoD();
    EXPECT_EQ(install.exitCode, 0) << c.what << ": " << install.err;
    EXPECT_FALSE(fs::is_symlink(user.places)) << c.what;
    if (c.text.empty()) {
      EXPECT_EQ(ReadFile(target), "drive D " + user.stick + "\n") << c.what;
    }
    EXPECT_NE(ReadFile(user.places).find("game D:\\HERO " + user.stick + "/HERO\n"), std::string::npos) << c.what;
  }
}

TEST(RememberedPlaces, AFolderOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving the folder to another user needs root";
  User user;
  std::string folder = user.config + "/hopping-hero";
  fs::create_directories(folder);
  WriteFile(user.places, "drive D " + user.stick + "\n");
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  scenario::Run install = user.InstallOntoD();
  EXPECT_EQ(install.exitCode, 0) << install.err;  // installed all the same
  EXPECT_NE(install.err.find("ignored " + folder + ": it belongs to another user"), std::string::npos) << install.err;
  EXPECT_NE(install.err.find("cannot write into " + folder + ": it belongs to another user"), std::string::npos)
      << install.err;
  EXPECT_EQ(ReadFile(user.places), "drive D " + user.stick + "\n");
}

}  // namespace

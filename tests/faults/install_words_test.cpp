// What the install command tells after INSTALL did not get to the end of
// its copy: what is left where after Ctrl-Break or a signal in the middle
// of it, and why a folder could not be made (a drive without a folder or a
// drive setting naming none, told as such; a missing parent). A window
// that cannot open is told by the program alone, with no library's line
// before it.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scenario.h"

namespace fs = std::filesystem;

namespace {

const std::string Enter = "\r";
const std::string DefaultInstall = Enter + Enter + Enter + " ";
const std::string InstallOverIt = Enter + Enter + Enter + Enter + " ";

using Env = std::vector<std::pair<std::string, std::string>>;

struct World {
  scenario::TempDir temp;
  std::string c = temp.Sub("c");
  Env env = {{"HERO_DEMO_DIR", DEMO_DIR}, {"HERO_DRIVE_C", c}};
};

// The DOS program the command runs, found among the command's children.
pid_t ChildOf(pid_t command) {
  std::ifstream children("/proc/" + std::to_string(command) + "/task/" + std::to_string(command) + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

scenario::Run Install(const World& w, const std::string& keys, int hold_at_pause = 0, int signo = 0) {
  scenario::RunOptions options = {
      .program = INSTALL_COMMAND, .args = {"--demo"}, .keys = keys, .cwd = w.temp.path, .env = w.env};
  if (hold_at_pause > 0) {
    options.holdAtPause = hold_at_pause;
    options.atPause = [signo](pid_t command) { kill(ChildOf(command), signo); };
  }
  return scenario::RunProgram(options);
}

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().filename().string()[0] != '.';
  return n;
}

bool Says(const scenario::Run& run, const std::string& text) { return run.err.find(text) != std::string::npos; }

TEST(InstallWords, AnInterruptedCopyTellsWhatIsLeftAndAnotherRunFinishesIt) {
  struct Case {
    const char* name;
    int signo;
    int exit_code;
  };
  // The 30th pause lies in the middle of the copy.
  for (const Case& c : {Case{"Ctrl-Break", SIGINT, 255}, Case{"SIGTERM", SIGTERM, 128 + SIGTERM}}) {
    SCOPED_TRACE(c.name);
    World w;
    scenario::Run stopped = Install(w, DefaultInstall, 30, c.signo);
    EXPECT_EQ(stopped.exitCode, c.exit_code) << stopped.err;
    size_t left = FilesIn(w.c + "/HERO");
    ASSERT_GT(left, 0u);
    ASSERT_LT(left, 10u);
    EXPECT_TRUE(Says(stopped, "hopping-hero-install: the installation was stopped: " + std::to_string(left) +
                                  " of the game's 10 files were copied to " + w.c + "/HERO\n" +
                                  "Run hopping-hero-install again to finish it.\n"))
        << stopped.err;

    scenario::Run again = Install(w, InstallOverIt);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(FilesIn(w.c + "/HERO"), 10u);
    EXPECT_FALSE(Says(again, "stopped")) << again.err;
  }
}

TEST(InstallWords, AFolderNotMadeIsToldWhy) {
  struct Case {
    const char* name;
    std::function<void(World&)> arrange;
    std::string keys;
    std::function<std::string(const World&)> why;
  };
  const Case cases[] = {
      {"drive D: without a folder", [](World&) {}, "D" + Enter + Enter + " ",
       [](const World&) {
         return std::string(": drive D: is mapped to no folder; HERO_DRIVE_D names the folder that is to be drive D:");
       }},
      {"HERO_DRIVE_D naming no folder",
       [](World& w) {
         w.env.push_back({"HERO_DRIVE_D", w.temp.path + "/none"});
       },
       "D" + Enter + Enter + " ",
       [](const World& w) { return ": HERO_DRIVE_D names " + w.temp.path + "/none, which does not exist"; }},
      {"HERO_DRIVE_D naming a file",
       [](World& w) {
         scenario::WriteFile(w.temp.path + "/stick", "");
         w.env.push_back({"HERO_DRIVE_D", w.temp.path + "/stick"});
       },
       "D" + Enter + Enter + " ",
       [](const World& w) { return ": HERO_DRIVE_D names " + w.temp.path + "/stick, which is no folder"; }},
      {"a parent folder missing", [](World&) {}, Enter + "x" + "games\\hero" + Enter + Enter + " ",
       [](const World& w) {
         return " (the game's directory could not be created): C:\\GAMES does not exist on drive C: (" + w.c + ")";
       }},
      {"HOME relative, no drive C set",
       [](World& w) {
         w.env = {{"HERO_DEMO_DIR", DEMO_DIR}, {"HOME", "home"}};
       },
       DefaultInstall,
       [](const World&) {
         return std::string(": drive C: has no folder: HOME is the relative path home, and HERO_DRIVE_C is not set");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    c.arrange(w);
    scenario::Run run = Install(w, c.keys);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "hopping-hero-install: nothing was installed" + c.why(w) + "\n");
  }
}

// Without HOME drive C lies below the home the password database gives,
// and when that cannot hold it, the message says where it was looked for.
TEST(InstallWords, WithoutHomeDriveCIsBelowThePasswordDatabasesHome) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody || access("/usr/bin/setpriv", X_OK) != 0 || access(nobody->pw_dir, F_OK) == 0)
    GTEST_SKIP() << "needs root, setpriv and a user nobody without a home";
  World w;
  ASSERT_EQ(chmod(w.temp.path.c_str(), 0755), 0);
  const std::string uid = "--reuid=" + std::to_string(nobody->pw_uid),
                    gid = "--regid=" + std::to_string(nobody->pw_gid);
  // An empty HOME is none, as a login would see it.
  scenario::Run run = scenario::RunProgram({.program = "/usr/bin/setpriv",
                                            .args = {uid, gid, "--clear-groups", INSTALL_COMMAND, "--demo"},
                                            .keys = DefaultInstall,
                                            .cwd = w.temp.path,
                                            .env = {{"HERO_DEMO_DIR", DEMO_DIR}, {"HOME", ""}},
                                            .traced = false});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string home = nobody->pw_dir;
  EXPECT_EQ(run.err, "hopping-hero-install: nothing was installed: the folder of drive C:, " + home +
                         "/.local/share/hopping-hero/C, could not be made (" + home +
                         " does not exist, and / may not be written by you); HERO_DRIVE_C names another\n");
}

// The DOS programs' own lines show a name's newline escaped as well.
TEST(InstallWords, TheProgramsOwnLinesCannotBeForgedByAName) {
  World w;
  const std::string forged = "INSTALL: the game is in /tmp/elsewhere";
  scenario::Run run = scenario::RunProgram({.program = INSTALL_BINARY,
                                            .keys = "\x1b",
                                            .cwd = w.temp.path,
                                            .env = {{"HERO_CWD_FILE", w.temp.path + "/none/x\n" + forged}},
                                            .traced = false});
  EXPECT_NE(run.err.find("INSTALL: cannot write the current directory to " + w.temp.path + "/none/x\\x0A" + forged),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("\n" + forged), std::string::npos) << run.err;
}

// libwayland prints a line of its own when XDG_RUNTIME_DIR is missing;
// the program's own reason is all the user reads.
TEST(InstallWords, AWindowThatCannotOpenIsToldByTheProgramAlone) {
  const Env cases[] = {
      {{"DISPLAY", ":9876"}},
      {{"WAYLAND_DISPLAY", "wayland-0"}},
      {{"SDL_VIDEODRIVER", "wayland"}},
  };
  for (const Env& env : cases) {
    SCOPED_TRACE(env[0].first + "=" + env[0].second);
    World w;
    Env settings = env;
    settings.push_back({"HERO_CONSOLE", "window"});
    scenario::Run run =
        scenario::RunProgram({.program = INSTALL_BINARY, .cwd = w.temp.path, .env = settings, .traced = false});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.rfind("INSTALL: cannot open a window: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("XDG_RUNTIME_DIR is invalid"), std::string::npos) << run.err;
  }
}

}  // namespace

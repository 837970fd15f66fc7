// The menu entries' launcher: what a command started from the desktop has
// to tell shows in the VGA window until a key, in the entry's name; a run
// the user ended, or a game that ran, shows nothing more. The windows go by
// the class the desktop entries name. HERO_TEST_MENU_ENTRY tests another
// build of the launcher (an unpacked package's), beside its own commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/commands/x_class.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using scenario::TempDir;
using Env = std::vector<std::pair<std::string, std::string>>;

// One byte stands for each key, the carriage return a terminal sends for Enter and the escape
// character for Esc, so key scripts are made by plain concatenation.
const std::string Enter = "\r";
const std::string Esc = "\x1b";

// The launcher, and the commands where it looks for them: the package's, or
// the build's laid out as an installation lays them out.
struct Tree {
  TempDir temp;
  std::string launcher;
  std::string games;  // the commands' folder
  // Variables each program started from this tree needs. It stays empty for a package, so there
  // HERO_DEMO_DIR is not set from here.
  Env env;

  // Both variables must be set and not empty to test a package. With only one of them the build's
  // own programs are laid out under temp instead.
  Tree() {
    const char* packaged = std::getenv("HERO_TEST_MENU_ENTRY");
    const char* commands = std::getenv("HERO_TEST_COMMANDS_DIR");
    if (packaged && *packaged && commands && *commands) {
      launcher = packaged;
      games = commands;
      return;
    }
    std::string libexec = temp.Sub(MENU_ENTRY_DIR);
    games = temp.Sub(COMMANDS_DIR);
    launcher = libexec + "/menu-entry";
    // The launcher is a real copy while the commands are links: its own path then lies inside this
    // tree even after links are resolved.
    fs::copy_file(MENU_ENTRY_BINARY, launcher);
    fs::create_symlink(INSTALL_COMMAND, games + "/hopping-hero-install");
    fs::create_symlink(SETUP_COMMAND, games + "/hopping-hero-setup");
    fs::create_symlink(PLAY_COMMAND, games + "/hopping-hero-play");
    env.push_back({"HERO_DEMO_DIR", DEMO_DIR});
  }
};

// Runs the launcher once with scripted keys. Each call lays out a new Tree, so the only things
// that carry over between two calls are what the caller keeps in cwd and in the folders named by
// env.
scenario::Run RunEntry(const std::vector<std::string>& args, const std::string& keys, const std::string& cwd, Env env) {
  Tree tree;
  env.insert(env.end(), tree.env.begin(), tree.env.end());
  env.push_back({"HERO_CONSOLE", "script"});
  scenario::RunOptions options;
  options.program = tree.launcher;
  options.args = args;
  options.keys = keys;
  options.cwd = cwd;
  options.env = env;
  return scenario::RunProgram(options);
}

// One run and what it must leave on the screen. When title is nullptr, says is nullptr too and is
// not read.
struct Case {
  const char* what;
  std::vector<std::string> args;
  std::string keys;
  const char* title;  // the notice's title bar; nullptr: no notice
  const char* says;   // its first line
  int status;
};

TEST(MenuEntry, ShowsWhatTheCommandHadToTell) {
  const Case cases[] = {
      {"setup without a game",
       {"hopping-hero-setup"},
       "",
       "Hopping Hero Setup",
       "hopping-hero-setup: no SHAPES.BIN here and no game in C:\\HERO; install the",
       1},
      {"the demo installed",
       {"hopping-hero-install", "--demo"},
       Enter + Enter + Enter + " ",
       "Hopping Hero Installer",
       "hopping-hero-install: the game is in ",
       0},
      {"the installation abandoned",
       {"hopping-hero-install", "--demo"},
       Enter + Enter + Esc,
       "Hopping Hero Installer",
       "hopping-hero-install: nothing was installed (the installation was abandoned)",
       1},
      {"play without a game",
       {"hopping-hero-play"},
       "",
       "Hopping Hero",
       "hopping-hero-play: no SHAPES.BIN here and no game in C:\\HERO; install the game",
       1},
      {"the installation stopped by Ctrl-Break",
       {"hopping-hero-install", "--demo"},
       scenario::Break(),
       nullptr,
       nullptr,
       255},
      {"a command that said nothing", {"hopping-hero-play", "--version"}, "", nullptr, nullptr, 0},
  };
  // Every case has a new folder and a new drive C, so the cases don't depend on their order: "play
  // without a game" finds no game although an earlier case installed the demo.
  for (const Case& c : cases) {
    TempDir here;
    scenario::Run run = RunEntry(c.args, c.keys, here.path, {{"HERO_DRIVE_C", here.Sub("c")}});
    EXPECT_EQ(run.exitCode, c.status) << c.what << ": " << run.err;
    if (!c.title) {
      // The two cases without a notice differ: the one stopped by Ctrl-Break ends with 255 and
      // must count one exit, and --version ends with 0 and must count none.
      EXPECT_EQ(run.Count("exit"), c.status == 255 ? 1 : 0) << c.what;  // INSTALL's own end, no notice after it
      // The screen is looked at only if an exit was counted. Its top row must not be the notice's
      // title bar, which shows that the screen is still INSTALL's.
      if (run.Count("exit") == 1) {
        EXPECT_NE(run.FinalScreen().Row(1), "Hopping Hero Installer") << c.what;
      }
      continue;
    }
    // At least one and not exactly one, because an installer run can count INSTALL's own end
    // before the notice's. It asserts, as the checks below need a final screen.
    ASSERT_GE(run.Count("exit"), 1) << c.what << ": " << run.err;
    const scenario::Screen& notice = run.FinalScreen();
    std::string bar = notice.Row(1);
    // The blanks before the title are skipped, so its position in the bar doesn't matter, but any
    // text after the title fails the comparison.
    EXPECT_EQ(bar.substr(bar.find_first_not_of(' ')), c.title) << c.what;
    // A VGA text attribute holds the background in its high four bits and the foreground in its
    // low four: 0x1F is bright white on blue.
    EXPECT_EQ(notice.Attribute(1, 1), 0x1F) << c.what;
    // rfind with position 0 matches only at the start of the row, so this is a prefix test. The
    // blank put before the text is the notice's left margin; what follows the prefix, such as the
    // installed path, is left open.
    EXPECT_EQ(notice.Row(3).rfind(std::string(" ") + c.says, 0), 0u) << c.what << ": " << notice.Row(3);
    std::string last = notice.Row(25);
    EXPECT_EQ(last.substr(last.find_first_not_of(' ')), "Press a key to close this window.") << c.what;
    // Standard error still gets it, for the session's log.
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
  }
}

// The notice's text, its lines joined by blanks.
std::string NoticeText(const scenario::Run& run) {
  const scenario::Screen& notice = run.FinalScreen();
  std::string shown;
  // Rows 3 to 23 lie between the title bar in row 1 and the key prompt in row 25. Dropping the
  // margin and adding one blank to each row undoes the wrapping: " open Hopping" and " Hero Setup"
  // become "open Hopping Hero Setup ", so a phrase is found wherever it was broken. Empty rows add
  // nothing.
  for (int row = 3; row <= 23; ++row) {
    std::string line = notice.Row(row);
    if (!line.empty()) shown += line.substr(1) + " ";
  }
  return shown;
}

// From the menu there is no terminal: the words name the menu's entries.
TEST(MenuEntry, TheWordsNameTheMenusEntries) {
  TempDir here;
  // All steps share this drive C and build on one another, so their order matters: play must come
  // once after the installation and before the settings are saved, and once after.
  Env env{{"HERO_DRIVE_C", here.Sub("c")}, {"HERO_FM", "absent"}};
  const std::string install = Enter + Enter + Enter + " ";
  // The same command takes one Enter more here than in install, because the drive already holds
  // the game when the last step runs.
  const std::string over = Enter + Enter + Enter + Enter + " ";
  const std::string save = Enter + Enter + Enter + Enter + Enter + Enter;
  struct Step {
    const char* what;
    std::vector<std::string> args;
    std::string keys;
    const char* says;
    bool in_a_terminal = false;  // no entry does it: a terminal's command, named so
  };
  const Step steps[] = {
      {"setup without a game",
       {"hopping-hero-setup"},
       "",
       "install the game first: open Hopping Hero Installer from the menu for the demo, or run hopping-hero-install "
       "in a terminal on the game's archive"},
      {"the demo installed",
       {"hopping-hero-install", "--demo"},
       install,
       "Configure it: open Hopping Hero Setup from the menu, then Hopping Hero to play it"},
      {"play before setup",
       {"hopping-hero-play"},
       "",
       "SHAPES.BIN holds no settings yet: open Hopping Hero Setup from the menu first"},
      {"the settings saved",
       {"hopping-hero-setup"},
       save,
       "the settings are saved; start the game: open Hopping Hero from the menu"},
      {"play the demo",
       {"hopping-hero-play"},
       "",
       "run it directly to see the saved settings, in a terminal: cd ",
       true},
      {"installed over them",
       {"hopping-hero-install", "--demo"},
       over,
       "choose them again: open Hopping Hero Setup from the menu"},
  };
  for (const Step& step : steps) {
    scenario::Run run = RunEntry(step.args, step.keys, here.path, env);
    std::string shown = NoticeText(run);
    EXPECT_NE(shown.find(step.says), std::string::npos) << step.what << ": " << shown;
    if (step.in_a_terminal) continue;
    // These pieces belong to the wording for a terminal. The blanks around cd keep it from
    // matching inside a word, and only "run hopping-hero-setup" is barred, since the first step's
    // notice rightly says "run hopping-hero-install".
    for (const char* terminal :
         {" cd ", "&&", "give the game folder", "with hopping-hero-", "run hopping-hero-setup"}) {
      EXPECT_EQ(shown.find(terminal), std::string::npos) << step.what << ": " << shown;
    }
  }
}

TEST(MenuEntry, LongLinesAreBrokenAtBlanks) {
  TempDir here;
  // Each round adds 24 characters, so the path ends between 200 and 223 characters long. That is
  // more than two rows of the screen can hold, and the blanks in the folder's name give places to
  // break it.
  std::string deep = here.path;
  while (deep.size() < 200) deep += "/a folder of a long name";
  fs::create_directories(deep);
  scenario::Run run =
      RunEntry({"hopping-hero-install", "--demo"}, Enter + Enter + Enter + " ", here.path, {{"HERO_DRIVE_C", deep}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const scenario::Screen& notice = run.FinalScreen();
  std::string shown;
  for (int row = 3; row <= 23; ++row) {
    std::string line = notice.Row(row);
    // The margin is counted in the 79, so on a screen of 80 columns the last one stays free.
    EXPECT_LE(line.size(), 79u) << row;
    if (!line.empty()) shown += line.substr(1) + " ";
  }
  // The path is found whole only if every break took the place of a blank. A break inside a word
  // would leave an extra blank in the joined text, and the search would fail.
  EXPECT_NE(shown.find("the game is in " + deep + "/HERO Configure it"), std::string::npos) << shown;
}

// The notice shows a name's newline as the command wrote it, escaped.
TEST(MenuEntry, ANameCannotForgeALineOfTheNotice) {
  TempDir here;
  const std::string forged = "hopping-hero-install: the game is in /tmp/elsewhere";
  // A newline is a legal character in a Linux file name. Written out raw, this one would start a
  // new line that reads just like the command's own message.
  std::string drive = here.Sub("x\n" + forged);
  scenario::Run run =
      RunEntry({"hopping-hero-install", "--demo"}, Enter + Enter + Enter + " ", here.path, {{"HERO_DRIVE_C", drive}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const scenario::Screen& notice = run.FinalScreen();
  std::string shown;
  for (int row = 3; row <= 23; ++row) {
    std::string line = notice.Row(row);
    // No row may begin with the text after the newline. Escaped, the newline ties that text to the
    // x before it, so there is no blank at which wrapping could move it to the start of a row.
    EXPECT_NE(line.rfind(" " + forged, 0), 0u) << row << ": " << line;
    if (!line.empty()) shown += line.substr(1) + " ";
  }
  // The newline must appear as the four visible characters \x0A, directly between the x and the
  // rest of the name.
  EXPECT_NE(shown.find("x\\x0A" + forged), std::string::npos) << shown;
}

// The first child of pid, as /proc lists them.
pid_t ChildOf(pid_t pid) {
  // A process's main thread has the process's own id, hence pid twice in the path. The file lists
  // the children that thread started; with none listed the result stays 0.
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// Stopped in the middle of its copy, the installation's notice tells what
// it left and where, though the user ended it.
TEST(MenuEntry, AnInstallationStoppedInItsCopyTellsWhatIsLeft) {
  TempDir here;
  // The run is set up by hand and not through RunEntry, which has no way to pass holdAtPause and
  // atPause.
  Tree tree;
  std::string c = here.Sub("c");
  scenario::RunOptions options;
  options.program = tree.launcher;
  options.args = {"hopping-hero-install", "--demo"};
  // There is no last key for the completion dialog, unlike in the full installations above, as the
  // signal comes during the copy.
  options.keys = Enter + Enter + Enter;
  options.cwd = here.path;
  options.env = tree.env;
  options.env.push_back({"HERO_CONSOLE", "script"});
  options.env.push_back({"HERO_DRIVE_C", c});
  options.holdAtPause = 30;  // in the middle of the copy
  // The signal goes to the launcher's grandchild alone. The launcher itself doesn't get it and is
  // still there to show the notice.
  options.atPause = [](pid_t entry) { kill(ChildOf(ChildOf(entry)), SIGINT); };
  scenario::Run run = scenario::RunProgram(options);
  // The same status as after Ctrl-Break in the first test, where no notice may follow; here one
  // must, because files were left behind.
  EXPECT_EQ(run.exitCode, 255) << run.err;
  const scenario::Screen& notice = run.FinalScreen();
  std::string bar = notice.Row(1);
  EXPECT_EQ(bar.substr(bar.find_first_not_of(' ')), "Hopping Hero Installer");
  std::string shown;
  // The test for an empty row must come first: substr(1) throws on an empty string.
  for (int row = 3; row <= 23; ++row) shown += notice.Row(row).empty() ? "" : notice.Row(row).substr(1) + " ";
  EXPECT_NE(shown.find("the installation was stopped: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Open Hopping Hero Installer from the menu again to finish it."), std::string::npos) << shown;
}

TEST(MenuEntry, RefusesAnythingButTheKitsCommands) {
  TempDir here;
  // No command at all, a program elsewhere with arguments of its own, and a relative path with a
  // folder in it. The first element spells out its type because the list's element type is deduced
  // from it; the braces after it give nothing to deduce from.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"/bin/sh", "-c", "true"}, {"../games/x"}}) {
    scenario::Run run = RunEntry(args, "", here.path, {});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("usage: menu-entry"), std::string::npos) << run.err;
  }
}

// Looks for windows up to 1000 times with 10 ms between, so for at least ten seconds. The result
// is empty if none came in that time or if the program ended without one, so callers must check
// its size before they use an element.
std::vector<unsigned long> AwaitWindowsOfClass(const std::string& display, spawn::Process& program) {
  for (int i = 0; i < 1000; ++i) {
    std::vector<unsigned long> found = WindowsOfClass(display, "hopping-hero");
    if (!found.empty() || program.TryWait()) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the X server's answer, not a program's pause
  }
  return {};
}

TEST(MenuEntry, WindowsGoByTheDesktopEntriesClass) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || std::system("command -v xdotool >/dev/null") != 0) {
    GTEST_SKIP() << "Xvfb or xdotool is not installed (./dev installs them)";
  }
  spawn::Process server;
  std::string name;
  // An empty name means that the server did not start; it is tried up to five times.
  for (int attempt = 0; attempt < 5 && name.empty(); ++attempt) name = StartXvfb(server);
  ASSERT_FALSE(name.empty()) << "Xvfb did not start";

  struct WindowCase {
    const char* what;
    const char* command;  // nullptr: the launcher
    std::vector<std::string> args;
    int status;         // once a key closed the window; -1: left open
    const char* title;  // how the window's title begins
  };
  const WindowCase cases[] = {
      {"the notice of the setup entry without a game",
       nullptr,
       {"hopping-hero-setup", "--window"},
       1,
       "Hopping Hero Setup"},
      {"INSTALL's window, from a terminal", "hopping-hero-install", {"--demo", "--window"}, -1, "INSTALL"},
  };
  for (const WindowCase& c : cases) {
    Tree tree;
    TempDir here;
    // The launcher's notice and a command run directly are both tried, since both must give their
    // windows the same class while their titles differ.
    std::string path = c.command ? tree.games + "/" + c.command : tree.launcher;
    spawn::Options options{.program = path, .arguments = c.args, .cwd = here.path, .clean = true};
    options.keep = {"PATH", "HOME"};
    options.set = tree.env;
    options.set.push_back({"DISPLAY", name});
    options.set.push_back({"HERO_DRIVE_C", here.Sub("c")});
    options.set.push_back({"XDG_CONFIG_HOME", here.Sub("config")});  // no game the user installed
    options.set.push_back({"SDL_AUDIODRIVER", "dummy"});
    options.out = spawn::Null();
    options.err = spawn::OnFile(here.path + "/err");
    spawn::Process program = spawn::Spawn(options);
    ASSERT_TRUE(program.started()) << c.what;
    std::vector<unsigned long> windows = AwaitWindowsOfClass(name, program);
    ASSERT_EQ(windows.size(), 1u) << c.what << ": " << scenario::ReadFile(here.path + "/err") << "\nwindows:\n"
                                  << DescribeWindows(name) << "server ended: " << server.TryWait()
                                  << ", socket: " << fs::exists("/tmp/.X11-unix/X" + name.substr(1));
    // SDL names the window just after it made it, class first.
    std::string title;
    // The window can be found before it has its title. The lambda stores what it read last, so
    // after ten seconds without a title the string is empty and the check below fails.
    scenario::WaitFor([&] { return !(title = WindowTitle(name, windows[0])).empty(); }, std::chrono::seconds(10));
    EXPECT_EQ(title.rfind(c.title, 0), 0u) << c.what << ": " << title;
    if (c.status < 0) continue;  // ended with the test's scope
    // Keys go to the window that has the focus, so xdotool first sets it and, with --sync, waits
    // until it is set.
    std::string key =
        "DISPLAY=" + name + " xdotool windowfocus --sync " + std::to_string(windows[0]) + " key space >/dev/null 2>&1";
    EXPECT_EQ(std::system(key.c_str()), 0) << c.what;
    // Closing the notice must not change the result: the launcher still ends with the command's
    // own status, 1 for setup without a game.
    EXPECT_EQ(program.Wait(), c.status) << c.what;
  }
}

// Counts the read events in a trace by the text they begin with. The test below takes the count as
// the number of times the program has asked for a key.
int TraceReads(const std::string& path) {
  std::string trace = scenario::ReadFile(path);
  int reads = 0;
  for (size_t at = trace.find("{\"event\":\"read\""); at != std::string::npos;
       at = trace.find("{\"event\":\"read\"", at + 1))
    ++reads;
  return reads;
}

// The key is given by its xdotool name, such as Return or space. False means that the shell
// command failed.
bool SendKey(const std::string& display, unsigned long window, const std::string& key) {
  std::string command = "DISPLAY=" + display + " xdotool windowfocus --sync " + std::to_string(window) + " key " + key +
                        " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The installer entry's window bears the entry's name from the start, and
// after INSTALL's last key the entry's notice follows at once: one key
// closes it, and the entry has ended.
TEST(MenuEntry, TheInstallerEntryGoesFromInstallStraightToTheNotice) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || std::system("command -v xdotool >/dev/null") != 0) {
    GTEST_SKIP() << "Xvfb or xdotool is not installed (./dev installs them)";
  }
  spawn::Process server;
  std::string name;
  for (int attempt = 0; attempt < 5 && name.empty(); ++attempt) name = StartXvfb(server);
  ASSERT_FALSE(name.empty()) << "Xvfb did not start";
  Tree tree;
  TempDir here;
  std::string trace = here.path + "/trace";
  spawn::Options options{.program = tree.launcher,
                         .arguments = {"hopping-hero-install", "--demo", "--window"},
                         .cwd = here.path,
                         .clean = true};
  // A sanitizer build's options reach the programs, its leak check without
  // the system libraries' own.
  options.keep = {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"};
  // The trace file named in these variables is what the test waits on: its read events time the
  // keys, and the notice's text in it shows that the notice is up.
  options.set = tree.env;
  options.set.insert(options.set.end(), {{"DISPLAY", name},
                                         {"HERO_DRIVE_C", here.Sub("c")},
                                         {"XDG_CONFIG_HOME", here.Sub("config")},
                                         {"SDL_AUDIODRIVER", "dummy"},
                                         {"HERO_REALTIME", "0"},
                                         {"HERO_TRACE", trace},
                                         {"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0"}});
  options.out = spawn::Null();
  options.err = spawn::OnFile(here.path + "/err");
  spawn::Process program = spawn::Spawn(options);
  ASSERT_TRUE(program.started());
  std::vector<unsigned long> windows = AwaitWindowsOfClass(name, program);
  ASSERT_EQ(windows.size(), 1u) << scenario::ReadFile(here.path + "/err");
  std::string title;
  scenario::WaitFor([&] { return !(title = WindowTitle(name, windows[0])).empty(); }, std::chrono::seconds(10));
  EXPECT_EQ(title, "Hopping Hero Installer");

  // Enter for drive C, the directory and the copy; a key for the completion dialog.
  const char* keys[] = {"Return", "Return", "Return", "space"};
  for (int i = 0; i < 4; ++i) {
    // Key i is sent once more than i reads are traced: the first Return after one read, the space
    // after four. Each key thus meets the prompt it is meant for.
    ASSERT_TRUE(scenario::WaitFor([&] { return TraceReads(trace) > i; }, std::chrono::seconds(10))) << i;
    ASSERT_TRUE(SendKey(name, windows[0], keys[i])) << i;
  }
  // The notice traces its screen as it comes up (ids of windows may recur).
  std::vector<unsigned long> notice;
  // Both conditions are needed. One window alone could still be INSTALL's, and the prompt in the
  // trace alone would not show that INSTALL's window is gone. The list is filled anew at each
  // look, so on success it holds the notice's window.
  bool shown = scenario::WaitFor(
      [&] {
        notice = WindowsOfClass(name, "hopping-hero");
        return notice.size() == 1 &&
               scenario::ReadFile(trace).find("Press a key to close this window.") != std::string::npos;
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(shown) << "INSTALL's window stayed:\n" << DescribeWindows(name) << scenario::ReadFile(here.path + "/err");
  // title still holds the first window's name, but the lambda overwrites it before testing it, so
  // the old value cannot pass for the notice's.
  scenario::WaitFor([&] { return !(title = WindowTitle(name, notice[0])).empty(); }, std::chrono::seconds(10));
  EXPECT_EQ(title.rfind("Hopping Hero Installer", 0), 0u) << title;
  EXPECT_TRUE(SendKey(name, notice[0], "space"));
  // Polling with a limit comes before Wait, so that an entry still open after its one key is
  // reported as a failure here.
  EXPECT_TRUE(scenario::WaitFor([&] { return program.TryWait(); }, std::chrono::seconds(10)));
  EXPECT_EQ(program.Wait(), 0) << scenario::ReadFile(here.path + "/err");
}

}  // namespace

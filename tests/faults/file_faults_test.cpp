// Faults of the files a run meets: a kit file whose length is no length,
// the hidden files a killed installation leaves, and a relative
// HERO_CWD_FILE or drive folder once the directory it is relative to is gone.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/drive_world.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;
using scenario::ReadFile;
using scenario::WriteFile;

namespace {

using scenario::GameFiles;
const std::string Enter = "\r";
const std::string DefaultInstall = Enter + Enter + Enter + " ";
const std::string InstallOverIt = Enter + Enter + Enter + Enter + " ";

// A kit of ten small sources and a drive C.
struct Kit : scenario::DriveWorld {
  Kit() {
    std::vector<size_t> sizes;
    for (size_t i = 0; i < scenario::GameFiles.size(); ++i) sizes.push_back(20000 + i * 1000);
    MakeKit(sizes);
  }
  scenario::RunOptions Install(const std::string& keys) const {
    return {
        .program = INSTALL_BINARY, .keys = keys, .cwd = kit, .env = {{"HERO_DRIVE_C", c}, {"HERO_OUTCOME_EXIT", "1"}}};
  }
  std::vector<std::string> Hidden() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(c + "/HERO"))
      if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename());
    return names;
  }
};

TEST(FileFaults, AKitFileLinkedIntoProcIsASourceNotRead) {
  Kit k;
  fs::remove(k.kit + "/TUNES.BIN");
  fs::create_symlink("/proc/self/status", k.kit + "/TUNES.BIN");
  scenario::Run run = scenario::RunProgram(k.Install(DefaultInstall));
  EXPECT_EQ(run.exitCode, 4) << run.err;
  bool critical = false;
  for (const scenario::Screen& s : run.ReadScreens())
    critical = critical || s.Row(11).find("Critical File Error.Program stopped.") != std::string::npos;
  EXPECT_TRUE(critical);
  EXPECT_FALSE(fs::exists(k.c + "/HERO/TUNES.BIN"));
  EXPECT_TRUE(k.Hidden().empty());
}

TEST(FileFaults, HiddenFilesOfAKilledInstallationGoWithTheNextOne) {
  Kit k;
  scenario::RunOptions killed = k.Install(DefaultInstall);
  killed.holdAtPause = 4;  // in the middle of the first file's copy
  killed.atPause = [](pid_t child) { kill(child, SIGKILL); };
  scenario::Run first = scenario::RunProgram(killed);
  ASSERT_EQ(first.exitCode, 128 + SIGKILL);
  ASSERT_EQ(k.Hidden().size(), 1u) << "a SIGKILL leaves its half file";

  scenario::Run again = scenario::RunProgram(k.Install(InstallOverIt));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  for (const std::string& name : GameFiles)
    EXPECT_TRUE(ReadFile(k.c + "/HERO/" + name) == ReadFile(k.kit + "/" + name)) << name;
  EXPECT_EQ(k.Hidden(), std::vector<std::string>{});
}

// Run through the shell: the directory it starts in is removed before the
// program starts, and the relative setting then has nothing to be relative to.
struct GoneCase {
  const char* name;
  const char* program;
  std::vector<const char*> args;
  std::string keys;
  std::pair<std::string, std::string> relative;  // the setting given relative
  int exitCode;
  std::string errSays;
};

TEST(FileFaults, RelativeSettingsInADirectoryThatIsGoneAreRefused) {
  const std::string cwd_name = "hero-cwd-" + std::to_string(getpid());
  const std::vector<GoneCase> cases = {
      // Esc at the confirmation: it ends where it started.
      {"INSTALL, HERO_CWD_FILE",
       INSTALL_BINARY,
       {},
       Enter + Enter + "\x1b",
       {"HERO_CWD_FILE", cwd_name},
       0,
       "INSTALL: the current directory was removed: nothing written to " + cwd_name + " (HERO_CWD_FILE)"},
      {"hopping-hero-install --demo, HERO_CWD_FILE",
       INSTALL_COMMAND,
       {"--demo"},
       DefaultInstall,
       {"HERO_CWD_FILE", cwd_name},
       1,
       "hopping-hero-install: HERO_CWD_FILE is the relative path " + cwd_name +
           ", and the current directory was removed"},
      {"hopping-hero-install --demo, HERO_DRIVE_C",
       INSTALL_COMMAND,
       {"--demo"},
       DefaultInstall,
       {"HERO_DRIVE_C", cwd_name},
       1,
       "hopping-hero-install: HERO_DRIVE_C is the relative path " + cwd_name +
           ", and the current directory was removed"},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    scenario::TempDir temp;
    std::string gone = temp.Sub("gone");
    std::string driveC = temp.Sub("c");
    scenario::RunOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", "/bin/rmdir \"$PWD\" && exec \"$@\"", "sh", c.program};
    for (const char* arg : c.args) options.args.push_back(arg);
    options.keys = c.keys;
    options.cwd = gone;
    options.env = {{"HERO_DEMO_DIR", DEMO_DIR}, c.relative};
    if (c.relative.first != "HERO_DRIVE_C") options.env.push_back({"HERO_DRIVE_C", driveC});
    scenario::Run run = scenario::RunProgram(options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.errSays), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("/" + cwd_name)) << "anchored at /";
    EXPECT_FALSE(fs::exists(driveC + "/HERO/" + cwd_name));
  }
}

}  // namespace

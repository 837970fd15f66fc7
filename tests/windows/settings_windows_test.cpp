// The settings as Windows gives them: names in any case, and the host
// choices Windows has.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/golden.h"
#include "tests/support/scenario.h"

namespace {

// The names as a user may type them at cmd's "set": the same run as in capitals.
TEST(SettingsOnWindows, NamesInAnyCaseMeanTheSame) {
  scenario::TempDir folder;
  scenario::Run run =
      scenario::RunProgram({.program = HEROCFG_BINARY,
                            .keys = "\r\r\r",
                            .cwd = folder.path,
                            .env = {{"hero_fm", "emulated"}, {"Hero_Screen_Attr", "1E"}, {"hero_cursor", "1,5"}}});
  scenario::ExpectGoldenScreens("herocfg/unusable_data_file/missing", run);
}

TEST(SettingsOnWindows, TheWindowIsRefusedWithWhatToDoInstead) {
  scenario::TempDir folder;
  scenario::Run run =
      scenario::RunProgram({.program = INSTALL_BINARY, .cwd = folder.path, .env = {{"HERO_CONSOLE", "window"}}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.Count("read"), 0);
  EXPECT_NE(run.err.find("INSTALL.exe: HERO_CONSOLE=window, but the VGA window is not available on Windows"),
            std::string::npos)
      << run.err;
}

}  // namespace

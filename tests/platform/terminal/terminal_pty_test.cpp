// The deliverables on a pseudo-terminal: raw mode, the cursor query, the
// size notice, and the terminal given back on each way out.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform/terminal/vt_screen.h"
#include "tests/support/pty_session.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

namespace {

// How the program meets its terminal, where a test asks for more than the plain case.
struct PtySetup {
  const char* term = "xterm-256color";  // nullptr: TERM unset
  const char* console = nullptr;        // HERO_CONSOLE
  bool keys_elsewhere = false;          // standard input from /dev/null
  bool screen_elsewhere = false;        // standard output to /dev/null
};

// A deliverable on a terminal of the given size, started in directory with
// the caller's environment less the script console's settings.
spawn::Options OnTerminal(const char* binary, int columns, int rows, const std::filesystem::path& directory,
                          PtySetup setup = {}) {
  spawn::Options options = {.program = binary,
                            .cwd = directory,
                            .unset = {"HERO_CONSOLE", "HERO_TRACE", "COLORTERM", "TERM"},
                            .set = {{"HERO_DRIVE_C", directory}, {"ESCDELAY", "10"}},
                            .terminalColumns = columns,
                            .terminalRows = rows};
  if (setup.term) options.set.emplace_back("TERM", setup.term);
  if (setup.console) options.set.emplace_back("HERO_CONSOLE", setup.console);
  if (setup.keys_elsewhere) options.in = spawn::Null();
  if (setup.screen_elsewhere) options.out = spawn::Null();
  return options;
}

// Reads the rest and waits for the end; the exit code, or -1 when a signal
// ended the program.
int Wait(PtySession& session) {
  session.Finish();
  return session.process().exited() ? session.process().ExitCode() : -1;
}

// The terminal's settings are the ones it had before the program.
void ExpectSettingsRestored(const PtySession& session) {
  const termios& before = session.process().settingsBefore;
  termios after = {};
  ASSERT_TRUE(session.process().TerminalSettings(after));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() / ("terminal-pty-" + std::to_string(getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_;
};

bool EndsLeavingTheTerminalClean(const std::string& out) {
  size_t reset = out.rfind("\x1b[0m");
  size_t shown = out.rfind("\x1b[?25h");
  return reset != std::string::npos && shown != std::string::npos && shown > reset;
}

TEST_F(PtyTest, CtrlCEndsWithTheBreakCodeAndGivesTheTerminalBack) {
  PtySession session(OnTerminal(INSTALL_BINARY, 80, 25, directory_));
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntil("INSTALLATION PROGRAM"));
  ASSERT_TRUE(session.Type("\x03"));
  EXPECT_EQ(Wait(session), 255);
  EXPECT_NE(session.output().find("^C"), std::string::npos);
  EXPECT_TRUE(EndsLeavingTheTerminalClean(session.output()));
  ExpectSettingsRestored(session);
}

// Ctrl-C ends a dialog anywhere on the screen: the shell goes on at the
// start of a fresh line below all that was drawn, as after SIGTERM.
TEST_F(PtyTest, ShellGoesOnBelowTheScreenAfterCtrlCAndSigterm) {
  for (bool by_ctrl_c : {true, false}) {
    const char* what = by_ctrl_c ? "Ctrl-C" : "SIGTERM";
    PtySession session(OnTerminal(INSTALL_BINARY, 80, 30, directory_));
    ASSERT_TRUE(session.started()) << what;
    ASSERT_TRUE(session.ReadUntil("INSTALLATION PROGRAM")) << what;
    ASSERT_TRUE(session.Type("\r")) << what;
    ASSERT_TRUE(session.ReadUntil("Drive")) << what;
    if (by_ctrl_c) {
      ASSERT_TRUE(session.Type("\x03")) << what;
    } else {
      session.Signal(SIGTERM);
    }
    EXPECT_EQ(Wait(session), by_ctrl_c ? 255 : 128 + SIGTERM) << what;
    vt::Terminal terminal(80, 30);
    std::string out = session.output();
    out.erase(0, out.find("\x1b[6n") + 4);
    terminal.Feed(out);
    EXPECT_EQ(terminal.row(), 26) << what;
    EXPECT_EQ(terminal.column(), 1) << what;
    ExpectSettingsRestored(session);
  }
}

// A terminal that stops taking output (its reader stalled, the output
// suspended) holds the program in a write; SIGTERM still ends it at once,
// with the terminal's settings given back, before the output flows again.
TEST_F(PtyTest, TerminateSignalEndsAProgramStuckWritingToAStalledTerminal) {
  spawn::Options options = OnTerminal(INSTALL_BINARY, 80, 25, directory_);
  std::string trace = (directory_ / "trace.jsonl").string();
  options.set.emplace_back("HERO_TRACE", trace);
  PtySession session(options);
  ASSERT_TRUE(session.started());
  // At its first key wait, the first screen is all written.
  for (int waited_ms = 0; scenario::ReadFile(trace).find("\"read\"") == std::string::npos; waited_ms += 5) {
    ASSERT_LT(waited_ms, 10'000) << "no key wait";
    session.Pump(5);
  }
  int terminal = open(ptsname(session.process().terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
  ASSERT_TRUE(session.Type("\r"));
  // The key taken: the next screen's output now waits on the terminal.
  for (int waited_ms = 0; scenario::ReadFile(trace).find("\"key\"") == std::string::npos; waited_ms += 5) {
    ASSERT_LT(waited_ms, 10'000) << "the key was never taken";
    usleep(5000);
  }
  session.Signal(SIGTERM);
  bool ended = false;
  for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(8);
       !(ended = session.Ended()) && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  tcflow(terminal, TCOON);
  close(terminal);
  EXPECT_TRUE(ended) << "still held by the stalled terminal";
  EXPECT_EQ(Wait(session), 128 + SIGTERM);
  ExpectSettingsRestored(session);
}

TEST_F(PtyTest, TerminateSignalGivesTheTerminalBack) {
  PtySession session(OnTerminal(INSTALL_BINARY, 80, 25, directory_));
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntil("INSTALLATION PROGRAM"));
  session.Signal(SIGTERM);
  EXPECT_EQ(Wait(session), 128 + SIGTERM);
  EXPECT_TRUE(EndsLeavingTheTerminalClean(session.output()));
  ExpectSettingsRestored(session);
}

TEST_F(PtyTest, SmallTerminalGetsTheNoticeUntilItGrows) {
  PtySession session(OnTerminal(INSTALL_BINARY, 79, 25, directory_));
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntil("80 columns"));
  EXPECT_EQ(session.output().find("INSTALLATION PROGRAM"), std::string::npos);
  session.Resize(80, 25);
  ASSERT_TRUE(session.ReadUntil("INSTALLATION PROGRAM"));
  ASSERT_TRUE(session.Type("\x03"));
  EXPECT_EQ(Wait(session), 255);
  ExpectSettingsRestored(session);
}

// A terminal that cannot show the screen, or no terminal where one was
// asked for: one line on standard error saying why, exit code 1, nothing
// drawn. A terminal type without an entry gets the ECMA-48 sequences.
TEST_F(PtyTest, TerminalsThatCannotShowTheScreenAreRefusedWithAReason) {
  struct Case {
    const char* what;
    PtySetup setup;
    const char* says;
  };
  const Case cases[] = {
      {"dumb",
       {.term = "dumb"},
       "INSTALL: the terminal type \"dumb\" cannot place the cursor, which the screen needs; a window can show it "
       "instead (HERO_CONSOLE=window, or --window for the hopping-hero commands)"},
      {"TERM unset", {.term = nullptr}, "INSTALL: TERM is not set"},
      {"forced, screen not on a terminal",
       {.console = "terminal", .screen_elsewhere = true},
       "INSTALL: HERO_CONSOLE=terminal, but standard output is not a terminal"},
  };
  for (const Case& c : cases) {
    PtySession session(OnTerminal(INSTALL_BINARY, 80, 25, directory_, c.setup));
    ASSERT_TRUE(session.started()) << c.what;
    EXPECT_EQ(Wait(session), 1) << c.what;
    const std::string& out = session.output();
    EXPECT_EQ(out.rfind(c.says, 0), 0u) << c.what << ": " << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << c.what << ": one line, " << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << c.what << ": drew on the terminal";
    ExpectSettingsRestored(session);
  }

  // Keys from elsewhere with the screen on the terminal are read as they
  // come, as a script pipes them in: /dev/null ends them at once.
  PtySession piped(OnTerminal(INSTALL_BINARY, 80, 25, directory_, {.console = "terminal", .keys_elsewhere = true}));
  ASSERT_TRUE(piped.ReadUntil("^C"));
  EXPECT_EQ(Wait(piped), 255);
  EXPECT_EQ(piped.output().find("INSTALL:"), std::string::npos) << piped.output();

  PtySession unknown(OnTerminal(INSTALL_BINARY, 80, 25, directory_, {.term = "no-such-terminal-at-all"}));
  ASSERT_TRUE(unknown.ReadUntil("INSTALLATION PROGRAM"));
  ASSERT_TRUE(unknown.Type("\x03"));
  EXPECT_EQ(Wait(unknown), 255);
}

// Keys from the terminal with the screen going elsewhere: the script
// console runs, and says so, with the way to the terminal.
TEST_F(PtyTest, ScreenElsewhereSaysWhyTheScriptConsoleRuns) {
  spawn::Options options = OnTerminal(INSTALL_BINARY, 80, 25, directory_, {.screen_elsewhere = true});
  std::string trace = (directory_ / "trace.jsonl").string();
  options.set.emplace_back("HERO_TRACE", trace);
  PtySession session(options);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntil("\n"));
  EXPECT_EQ(session.output().rfind("INSTALL: standard output is not a terminal: the script console runs", 0), 0u)
      << session.output();
  EXPECT_NE(session.output().find("HERO_CONSOLE=terminal"), std::string::npos) << session.output();
  // Ended at its first key wait, where the signal is the program's to act on.
  ASSERT_TRUE(scenario::WaitFor([&] { return scenario::ReadFile(trace).find("\"read\"") != std::string::npos; },
                                std::chrono::seconds(10), std::chrono::milliseconds(5)))
      << "no key wait";
  session.Signal(SIGTERM);
  EXPECT_EQ(Wait(session), 128 + SIGTERM);
}

// Without its data file the setup tool writes a line-mode message at the
// shell's cursor; at the bottom row the terminal scrolls, as the model does,
// and below the 25th row of a taller terminal it first scrolls that row up.
// A terminal too small for the screen gets the same lines and no notice,
// since the run never waits.
TEST_F(PtyTest, LineModeMessageGoesOnBelowTheShellsOutput) {
  struct Case {
    int height, cursor_row;
    int message_row;
    int kept_rows, shift;  // the shell's lines left above it, and how far they moved up
  };
  for (Case c : {Case{25, 3, 4, 2, 0}, Case{25, 25, 23, 22, 3}, Case{30, 28, 23, 22, 6}, Case{24, 3, 4, 2, 0}}) {
    std::string name = "cursor at row " + std::to_string(c.cursor_row) + " of " + std::to_string(c.height);
    PtySession session(OnTerminal(HEROCFG_BINARY, 80, c.height, directory_), c.cursor_row);
    ASSERT_TRUE(session.started());
    EXPECT_EQ(Wait(session), 0) << name;
    ExpectSettingsRestored(session);

    vt::Terminal terminal(80, c.height);
    for (int r = 1; r <= c.height; ++r) terminal.At(1, r).glyph = static_cast<char32_t>('a' + r - 1);
    terminal.MoveTo(1, c.cursor_row);
    std::string out = session.output();
    out.erase(0, out.find("\x1b[6n") + 4);
    EXPECT_EQ(out.find("80 columns"), std::string::npos) << name;
    terminal.Feed(out);
    EXPECT_TRUE(terminal.faults().empty()) << name << ": " << terminal.faults().front();

    std::string message = "Error : Can`t find SHAPES.BIN";
    std::string shown;
    for (int column = 1; column <= static_cast<int>(message.size()); ++column) {
      shown += static_cast<char>(terminal.At(column, c.message_row).glyph);
    }
    EXPECT_EQ(shown, message) << name;
    for (int r = 1; r <= c.kept_rows; ++r) {
      EXPECT_EQ(terminal.At(1, r).glyph, static_cast<char32_t>('a' + r - 1 + c.shift)) << name << ", row " << r;
    }
    EXPECT_EQ(terminal.row(), c.message_row + 2) << name;
    EXPECT_EQ(terminal.column(), 1) << name;
  }
}

}  // namespace

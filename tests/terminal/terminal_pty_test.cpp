// The deliverables on a pseudo-terminal: raw mode, the cursor query, the
// size notice, and the terminal given back on each way out.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/terminal/vt_screen.h"

namespace {

constexpr auto Patience = std::chrono::seconds(10);

// How the program meets its terminal, where a test asks for more than the plain case.
struct PtySetup {
  const char* term = "xterm-256color";  // nullptr: TERM unset
  const char* console = nullptr;        // HERO_CONSOLE
  bool keys_elsewhere = false;          // standard input from /dev/null
  bool screen_elsewhere = false;        // standard output to /dev/null
};

class PtySession {
 public:
  PtySession(const char* binary, int columns, int rows, const std::filesystem::path& directory, PtySetup setup = {}) {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      login_tty(slave);
      if (chdir(directory.c_str()) != 0) _exit(126);
      unsetenv("HERO_CONSOLE");
      unsetenv("HERO_TRACE");
      unsetenv("COLORTERM");
      if (setup.term) {
        setenv("TERM", setup.term, 1);
      } else {
        unsetenv("TERM");
      }
      if (setup.console) setenv("HERO_CONSOLE", setup.console, 1);
      if (setup.keys_elsewhere && !freopen("/dev/null", "r", stdin)) _exit(126);
      if (setup.screen_elsewhere && !freopen("/dev/null", "w", stdout)) _exit(126);
      setenv("HERO_DRIVE_C", directory.c_str(), 1);
      setenv("ESCDELAY", "10", 1);
      execl(binary, binary, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
  }

  ~PtySession() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }

  // Reads until `done` holds for the output so far, answering the cursor
  // query with `cursor_row`; false when the program fell silent or ended.
  bool ReadUntil(const std::function<bool(const std::string&)>& done) {
    auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!done(output_)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pfd = {master_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;  // the program ended: its side of the terminal closed
      output_.append(buffer, static_cast<size_t>(n));
      if (!answered_ && output_.find("\x1b[6n") != std::string::npos) {
        answered_ = true;
        Type("\x1b[" + std::to_string(cursor_row) + ";1R");
      }
    }
    return true;
  }
  bool ReadUntil(const std::string& text) {
    return ReadUntil([&](const std::string& out) { return out.find(text) != std::string::npos; });
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Resize(int columns, int rows) {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  void Signal(int signo) { kill(pid_, signo); }

  // Reads the rest and waits for the end; the exit code, or -1.
  int Wait() {
    ReadUntil([](const std::string&) { return false; });
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The terminal's settings are the ones it had before the program.
  void ExpectSettingsRestored() {
    termios after = {};
    ASSERT_EQ(tcgetattr(master_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
  }

  int cursor_row = 1;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool answered_ = false;
  termios before_ = {};
  std::string output_;
};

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
  PtySession session(INSTALL_BINARY, 80, 25, directory_);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntil("INSTALLATION PROGRAM"));
  session.Type("\x03");
  EXPECT_EQ(session.Wait(), 255);
  EXPECT_NE(session.output().find("^C"), std::string::npos);
  EXPECT_TRUE(EndsLeavingTheTerminalClean(session.output()));
  session.ExpectSettingsRestored();
}

TEST_F(PtyTest, TerminateSignalGivesTheTerminalBack) {
  PtySession session(INSTALL_BINARY, 80, 25, directory_);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntil("INSTALLATION PROGRAM"));
  session.Signal(SIGTERM);
  EXPECT_EQ(session.Wait(), 128 + SIGTERM);
  EXPECT_TRUE(EndsLeavingTheTerminalClean(session.output()));
  session.ExpectSettingsRestored();
}

TEST_F(PtyTest, SmallTerminalGetsTheNoticeUntilItGrows) {
  PtySession session(INSTALL_BINARY, 79, 25, directory_);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntil("80 columns"));
  EXPECT_EQ(session.output().find("INSTALLATION PROGRAM"), std::string::npos);
  session.Resize(80, 25);
  ASSERT_TRUE(session.ReadUntil("INSTALLATION PROGRAM"));
  session.Type("\x03");
  EXPECT_EQ(session.Wait(), 255);
  session.ExpectSettingsRestored();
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
      {"dumb", {.term = "dumb"}, "INSTALL: the terminal type \"dumb\" cannot place the cursor"},
      {"TERM unset", {.term = nullptr}, "INSTALL: TERM is not set"},
      {"forced, keys not from a terminal",
       {.console = "terminal", .keys_elsewhere = true},
       "INSTALL: HERO_CONSOLE=terminal, but standard input is not a terminal"},
      {"forced, screen not on a terminal",
       {.console = "terminal", .screen_elsewhere = true},
       "INSTALL: HERO_CONSOLE=terminal, but standard output is not a terminal"},
  };
  for (const Case& c : cases) {
    PtySession session(INSTALL_BINARY, 80, 25, directory_, c.setup);
    ASSERT_TRUE(session.started()) << c.what;
    EXPECT_EQ(session.Wait(), 1) << c.what;
    const std::string& out = session.output();
    EXPECT_EQ(out.rfind(c.says, 0), 0u) << c.what << ": " << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << c.what << ": one line, " << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << c.what << ": drew on the terminal";
    session.ExpectSettingsRestored();
  }

  PtySession unknown(INSTALL_BINARY, 80, 25, directory_, {.term = "no-such-terminal-at-all"});
  ASSERT_TRUE(unknown.ReadUntil("INSTALLATION PROGRAM"));
  unknown.Type("\x03");
  EXPECT_EQ(unknown.Wait(), 255);
}

// Keys from the terminal with the screen going elsewhere: the script
// console runs, and says so, with the way to the terminal.
TEST_F(PtyTest, ScreenElsewhereSaysWhyTheScriptConsoleRuns) {
  PtySession session(INSTALL_BINARY, 80, 25, directory_, {.screen_elsewhere = true});
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.ReadUntil("\n"));
  EXPECT_EQ(session.output().rfind("INSTALL: standard output is not a terminal: the script console runs", 0), 0u)
      << session.output();
  EXPECT_NE(session.output().find("HERO_CONSOLE=terminal"), std::string::npos) << session.output();
  session.Signal(SIGTERM);
  EXPECT_EQ(session.Wait(), 128 + SIGTERM);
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
    PtySession session(HEROCFG_BINARY, 80, c.height, directory_);
    ASSERT_TRUE(session.started());
    session.cursor_row = c.cursor_row;
    EXPECT_EQ(session.Wait(), 0) << name;
    session.ExpectSettingsRestored();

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

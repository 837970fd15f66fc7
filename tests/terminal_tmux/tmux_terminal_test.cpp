// The terminal around the programs, in tmux: given back usable after a
// kill or a suspend, nothing typed leaking into the shell, the size notice
// and the exact screen again on growing, and the line-mode message of the
// setup tool at the shell's cursor with the earlier output kept.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scenario.h"
#include "tests/support/wait_for.h"
#include "tests/terminal_tmux/pane_scenario.h"

namespace {

using namespace tmux;

const std::string Notice =
    "This program needs a terminal of at least 80 columns and 25 rows. Please make this one larger. Keys pressed "
    "until then are ignored.";

std::string Collapsed(const std::string& text) {
  std::string out = std::regex_replace(text, std::regex("\\s+"), " ");
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The pane shows the size notice and nothing else.
::testing::AssertionResult ShowsNotice(Pane& pane) {
  std::string text;
  if (scenario::WaitFor([&] { return Collapsed(text = pane.Capture().Text()) == Notice; }, std::chrono::seconds(5),
                        std::chrono::milliseconds(5)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no plain size notice; the pane shows:\n" << text;
}

// Bytes typed into the pane that wait in its terminal, read by nobody.
::testing::AssertionResult AwaitQueuedInput(Pane& pane, int bytes) {
  int fd = open(pane.Tty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ::testing::AssertionFailure() << "cannot open " << pane.Tty();
  int queued = 0;
  scenario::WaitFor([&] { return ioctl(fd, FIONREAD, &queued) == 0 && queued >= bytes; }, std::chrono::seconds(5),
                    std::chrono::milliseconds(5));
  close(fd);
  if (queued >= bytes) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << queued << " bytes wait in the terminal, not " << bytes;
}

// Bytes a program has read so far, from /proc/PID/io.
long BytesRead(pid_t pid) {
  std::string io = scenario::ReadFile("/proc/" + std::to_string(pid) + "/io");
  size_t at = io.find("rchar: ");
  return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
}

// The program has read `bytes` more than `before` and nothing waits in the terminal.
::testing::AssertionResult AwaitTaken(Pane& pane, pid_t pid, long before, long bytes) {
  int fd = open(pane.Tty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ::testing::AssertionFailure() << "cannot open " << pane.Tty();
  int queued = 0;
  long taken = 0;
  scenario::WaitFor(
      [&] { return (taken = BytesRead(pid) - before) >= bytes && ioctl(fd, FIONREAD, &queued) == 0 && queued == 0; },
      std::chrono::seconds(5), std::chrono::milliseconds(5));
  close(fd);
  if (taken >= bytes && queued == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the program read " << taken << " bytes, not " << bytes << "; " << queued
                                       << " wait";
}

Scenario Install(std::vector<Stroke> strokes) {
  return {.name = "install", .prepare = PutInstallKit, .strokes = std::move(strokes)};
}

// Pauses of an installation before its copy: the tone after each prompt.
// Then two per file: after its one block and after the file.
constexpr int FirstCopyPause = 3;

// The program is frozen while more is typed, so the keys wait in the
// terminal, unread, when the signal ends the program: they must be dropped,
// and the shell must read only what is typed after.
TEST(TerminalWaysOut, KillDuringTheCopyLeavesAUsableShell) {
  const std::string typed = "typed ahead";
  for (int signo : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signo));
    Stage stage;
    Pane pane(80, 25);
    Launch launch = PaneLaunch(Install({}), stage, {});
    launch.readAfter = true;
    launch.asChild = true;
    PaneProgram program(pane, launch);
    for (int read = 1; read <= 3; ++read) {
      ASSERT_TRUE(program.AwaitEvent("read", read));
      pane.Press("Enter");
    }
    ASSERT_TRUE(program.AwaitEvent("pause", FirstCopyPause + 3));
    pid_t pid = program.Pid();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    // No way out between the stop and the continue: a frozen program would outlive the test.
    pane.Line(typed);
    EXPECT_TRUE(AwaitQueuedInput(pane, static_cast<int>(typed.size()) + 1));
    EXPECT_EQ(kill(pid, signo), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_TRUE(program.AwaitEnd());
    EXPECT_EQ(program.ExitCode(), 128 + signo);
    EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore());
    // The last screen stays, one row up: the shell goes on at the start of
    // a fresh line below all of it, never inside the window.
    EXPECT_NE(pane.Capture().Row(10).find("created ..."), std::string::npos) << "the last screen stays";
    pane.Line("MARK");
    ASSERT_TRUE(program.AwaitFile("leak"));
    EXPECT_EQ(program.Leaked(), "MARK");
    // The line typed stands right below the screen's last row (the pane
    // scrolled once more for its line end).
    PaneGrid grid = pane.Capture();
    EXPECT_EQ(grid.Row(24), "MARK") << grid.Text();
    EXPECT_NE(grid.Row(23).find("HOPPING HERO (DEMOVERSION)"), std::string::npos) << grid.Text();
  }
}

// Ctrl-Z gives the terminal back while stopped; fg takes it again and
// paints the whole screen over what the shell wrote meanwhile.
TEST(TerminalWaysOut, SuspendGivesTheTerminalBackAndResumeRepaints) {
  Stage script_stage;
  scenario::Run script = ScriptRun(Install({Enter, Enter, Esc}), script_stage);
  std::vector<scenario::Screen> reads = script.ReadScreens();
  ASSERT_EQ(reads.size(), 3u);

  Stage stage;
  Pane pane(80, 25);
  PaneProgram program(pane, PaneLaunch(Install({}), stage, {}));
  ASSERT_TRUE(program.AwaitEvent("read", 1));
  ASSERT_NO_FATAL_FAILURE(WalkStrokes(pane, program, script, {Enter, Enter}, false, 0, false));
  pane.Press("C-z");
  // The shell goes on with the command line once the job has stopped.
  ASSERT_TRUE(program.AwaitEnd());
  EXPECT_EQ(program.ExitCode(), 128 + SIGTSTP);
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore()) << "while stopped";

  pane.Line("fg; echo $? > rc2; stty -g > after2");
  EXPECT_TRUE(PaneShows(pane, reads[2])) << "after fg";
  pane.Press("Escape");
  ASSERT_TRUE(program.AwaitFile("after2"));
  EXPECT_TRUE(PaneShows(pane, AfterTheEnd(script)));
  EXPECT_EQ(program.File("rc2"), "0\n");
  EXPECT_EQ(program.File("after2"), program.SettingsBefore());
}

TEST(TerminalSizes, SmallPaneShowsTheNoticeUntilItGrows) {
  Stage script_stage;
  scenario::Run script = ScriptRun(Install({Enter, Enter, Esc}), script_stage);
  std::vector<scenario::Screen> reads = script.ReadScreens();
  ASSERT_EQ(reads.size(), 3u);
  for (auto [columns, rows] : {std::pair{80, 24}, std::pair{60, 20}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    Stage stage;
    Pane pane(columns, rows);
    PaneProgram program(pane, PaneLaunch(Install({}), stage, {}));
    ASSERT_TRUE(program.AwaitEvent("read", 1));
    EXPECT_TRUE(ShowsNotice(pane));
    // Typed blind at the notice: read and dropped, never an answer.
    pid_t pid = program.Pid();
    long before = BytesRead(pid);
    for (const char* key : {"Enter", "Enter", "Enter", "Escape"}) pane.Press(key);
    EXPECT_TRUE(AwaitTaken(pane, pid, before, 4));
    EXPECT_TRUE(ShowsNotice(pane));
    pane.Resize(80, 25);
    EXPECT_TRUE(PaneShows(pane, reads[0])) << "grown to 80x25";
    ASSERT_NO_FATAL_FAILURE(WalkStrokes(pane, program, script, {Enter, Enter, Esc}));
    EXPECT_EQ(program.Keys(), script.Keys()) << "keys typed at the notice reached the program";
    EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore());
  }
}

// Text the shell left beside and below the screen of a larger pane is
// cleared with the first whole screen, and a resize keeps it so: start and
// resize agree.
TEST(TerminalSizes, TheAreaBesideTheScreenIsTheSameAtStartAndAfterAResize) {
  Stage script_stage;
  scenario::Run script = ScriptRun(Install({Enter, Enter, Esc}), script_stage);
  std::vector<scenario::Screen> reads = script.ReadScreens();
  ASSERT_EQ(reads.size(), 3u);
  Stage stage;
  Pane pane(100, 30);
  Launch launch = PaneLaunch(Install({}), stage, {});
  launch.prelude = "i=1; while [ $i -le 40 ]; do printf '%099d\\n' $i; i=$((i+1)); done";
  PaneProgram program(pane, launch);
  ASSERT_TRUE(program.AwaitEvent("read", 1));
  EXPECT_TRUE(PaneShows(pane, reads[0])) << "at start";
  pane.Resize(110, 33);
  EXPECT_TRUE(PaneShows(pane, reads[0])) << "after growing";
  pane.Resize(90, 26);
  EXPECT_TRUE(PaneShows(pane, reads[0])) << "after shrinking";
  ASSERT_NO_FATAL_FAILURE(WalkStrokes(pane, program, script, {Enter, Enter, Esc}));
}

TEST(TerminalSizes, ShrinkingAndGrowingDuringTheCopyLosesNothing) {
  Stage script_stage;
  std::vector<Stroke> strokes = {Enter, Enter, Enter, Space};
  scenario::Run script = ScriptRun(Install(strokes), script_stage);
  std::vector<scenario::Screen> reads = script.ReadScreens();
  ASSERT_EQ(reads.size(), 4u);

  Stage stage;
  Pane pane(80, 25);
  PaneProgram program(pane, PaneLaunch(Install({}), stage, {}));
  ASSERT_TRUE(program.AwaitEvent("read", 1));
  ASSERT_NO_FATAL_FAILURE(WalkStrokes(pane, program, script, {Enter, Enter}, false, 0, false));
  pane.Press("Enter");
  ASSERT_TRUE(program.AwaitEvent("pause", FirstCopyPause + 1));
  pane.Resize(80, 24);
  EXPECT_TRUE(ShowsNotice(pane)) << "shrunk during the copy";
  ASSERT_TRUE(program.AwaitEvent("pause", FirstCopyPause + 10));
  pane.Resize(80, 25);
  ASSERT_TRUE(program.AwaitEvent("read", 4));
  EXPECT_TRUE(PaneShows(pane, reads[3])) << "the completion, grown again";
  ASSERT_NO_FATAL_FAILURE(WalkStrokes(pane, program, script, {Space}, false, 3));
  EXPECT_EQ(program.ExitCode(), 0);
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore());
  ExpectInstalled(stage);
}

// Without SHAPES.BIN the setup tool clears nothing: its lines go on at the
// shell's cursor, as a line-mode program's would, the terminal scrolling at
// the bottom as the screen model does.
TEST(TerminalLineMode, MissingDataFileMessageFollowsTheShellsOutput) {
  const std::string message = "Error : Can`t find SHAPES.BIN";
  for (int earlier : {3, 24}) {
    SCOPED_TRACE(std::to_string(earlier) + " lines before");
    int start_row = std::min(earlier + 2, 25);  // below the command line and the earlier lines
    Stage stage;
    Pane pane(80, 25);
    Scenario s = {.name = "setup", .program = Program::Herocfg};
    Launch launch = PaneLaunch(s, stage, {});
    launch.prelude = "i=1; while [ $i -le " + std::to_string(earlier) + " ]; do echo \"earlier $i\"; i=$((i+1)); done";
    PaneProgram program(pane, launch);
    ASSERT_TRUE(program.AwaitEnd());
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore());

    std::vector<std::string> lines = pane.History();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::vector<std::string> want;
    for (int i = 1; i <= earlier; ++i) want.push_back("earlier " + std::to_string(i));
    want.push_back("");
    want.push_back(message);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("stty -g", 0), 0u) << lines.front();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), want);

    // The cells written are the model's, where the model has them.
    Stage model_stage;
    scenario::Run model = scenario::RunProgram({.program = HEROCFG_BINARY,
                                                .cwd = model_stage.kit,
                                                .env = {{"HERO_CURSOR", "1," + std::to_string(start_row)}}});
    const scenario::Screen& end = model.FinalScreen();
    PaneGrid grid = pane.Capture();
    EXPECT_EQ(grid.cursorColumn, end.cursorColumn);
    EXPECT_EQ(grid.cursorRow, end.cursorRow);
    int row = end.cursorRow - 2;
    for (int column = 1; column <= static_cast<int>(message.size()); ++column) {
      const PaneCell& cell = grid.At(column, row);
      uint8_t attribute = end.Attribute(column, row);
      EXPECT_EQ(cell.glyph, end.Text(column, row, 1)) << column;
      EXPECT_EQ(cell.foreground, attribute & 15) << column;
      EXPECT_EQ(cell.background, attribute >> 4) << column;
    }
  }
}

}  // namespace

/*
 * Plays one list of key strokes into a program twice, first through the script console and then in
 * a tmux pane, and checks that the pane shows the same screen at each key wait. The script run
 * yields the screens at its key reads, and the number of key codes sent so far links the two runs:
 * it picks the screen to compare and the read event to wait for in the pane program's trace. Each
 * run has its own folders, which the scenario's prepare step fills before the program starts.
 */
#include "tests/terminal_tmux/pane_scenario.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "installer/game_files.h"

namespace tmux {

// The text is both what tmux sends and the key codes, so its length in bytes is the number of
// codes it adds.
Stroke Typed(const std::string& text) { return {text, true, text}; }
Stroke Named(const std::string& key, const std::string& codes) { return {key, false, codes}; }

using scenario::Ext;

const Stroke Enter = Named("Enter", "\r");
const Stroke Esc = Named("Escape", "\x1b");
const Stroke Space = Typed(" ");
const Stroke Up = Named("Up", Ext(72));
const Stroke Insert = Named("IC", Ext(82));
const Stroke F1 = Named("F1", Ext(59));
const Stroke F10 = Named("F10", Ext(68));
const Stroke AltD = Named("M-d", Ext(32));
const Stroke Backspace = Named("BSpace", "\b");
const Stroke CtrlC = Named("C-c", scenario::Break());

void Send(Pane& pane, const Stroke& stroke) {
  if (stroke.literal)
    pane.Type(stroke.key);
  else
    pane.Press(stroke.key);
}

namespace {

// The odd factor 37 takes the bytes through all 256 values before they repeat, and the seed shifts
// the start so that files differ: seed 0 begins 0, 37, 74 and seed 1 begins 11, 48, 85.
std::string Pattern(size_t length, int seed) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 37 + static_cast<size_t>(seed) * 11) & 0xFF);
  return bytes;
}

std::string Describe(const Stroke& stroke) { return stroke.literal ? "\"" + stroke.key + "\"" : stroke.key; }

}  // namespace

void PutInstallKit(const Stage& stage) {
  // One block each, so a copy takes the fewest pauses.
  for (int i = 0; i < 10; ++i)
    scenario::WriteFile(stage.kit + "/" + std::string(GameFileList[i]), Pattern(100 + 50 * i, i));
}

void PutShapes(const Stage& stage) { scenario::WriteFile(stage.kit + "/SHAPES.BIN", Pattern(1000, 3)); }

// The kit's listing drives the check, so a file found only in HERO is not looked at.
void ExpectInstalled(const Stage& stage) {
  for (const auto& entry : std::filesystem::directory_iterator(stage.kit)) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(scenario::ReadFile(stage.driveC + "/HERO/" + name), scenario::ReadFile(entry.path().string())) << name;
  }
}

std::string Binary(Program program) { return program == Program::Install ? INSTALL_BINARY : HEROCFG_BINARY; }

std::vector<std::pair<std::string, std::string>> RunEnv(const Scenario& s, const Stage& stage) {
  std::vector<std::pair<std::string, std::string>> env = {{"HERO_DRIVE_C", stage.driveC}};
  env.insert(env.end(), s.env.begin(), s.env.end());
  return env;
}

scenario::Run ScriptRun(const Scenario& s, const Stage& stage) {
  if (s.prepare) s.prepare(stage);
  std::string keys;
  for (const Stroke& stroke : s.strokes) keys += stroke.codes;
  return scenario::RunProgram({.program = Binary(s.program), .keys = keys, .cwd = stage.kit, .env = RunEnv(s, stage)});
}

Launch PaneLaunch(const Scenario& s, const Stage& stage, const Look& look) {
  // Fills the folders as a side effect, so the launch has to be made before the program is started
  // on this stage.
  if (s.prepare) s.prepare(stage);
  Launch launch{.program = Binary(s.program), .cwd = stage.kit, .env = RunEnv(s, stage), .readAfter = s.readAfter};
  if (look.truecolor) launch.env.emplace_back("COLORTERM", "truecolor");
  if (!look.term.empty()) launch.env.emplace_back("TERM", look.term);
  return launch;
}

// The whole screen drawn, a Ctrl-Break scrolls the pane's top row away.
scenario::Screen AfterTheEnd(const scenario::Run& run) {
  scenario::Screen screen = run.FinalScreen();
  bool broken = false;
  for (const scenario::Event& e : run.trace) broken = broken || e.event == "break";
  if (broken) {
    // Text and cells lose the same row to stay in step. The old row 25 is then row 24, and the
    // cursor stands on the free row below it.
    screen.text.erase(screen.text.begin());
    screen.cells.erase(screen.cells.begin());
    screen.cursorColumn = 1;
    screen.cursorRow = 25;
    return screen;
  }
  // A cursor at column 40 of row 12 goes to column 1 of row 13; one already at column 1 stays
  // where it is.
  if (screen.cursorColumn != 1) {
    EXPECT_LT(screen.cursorRow, 25) << "a line end on the last row scrolls the pane: not modelled here";
    screen.cursorColumn = 1;
    ++screen.cursorRow;
  }
  return screen;
}

void WalkStrokes(Pane& pane, PaneProgram& program, const scenario::Run& script, const std::vector<Stroke>& strokes,
                 bool truecolor, size_t consumed, bool ends, bool erasedTails) {
  std::vector<scenario::Screen> reads = script.ReadScreens();
  for (size_t i = 0; i < strokes.size(); ++i) {
    const Stroke& stroke = strokes[i];
    Send(pane, stroke);
    // Strokes and codes differ in number: after Enter (one code) and F10 (two) the count is 3, so
    // the pane program must reach its fourth read and show reads[3].
    consumed += stroke.codes.size();
    std::string where = "after stroke " + std::to_string(i + 1) + " (" + Describe(stroke) + ")";
    // The last stroke may carry codes beyond the one that ends the program, which no read takes,
    // so this case waits for the end and not for a read count.
    if (ends && i + 1 == strokes.size()) {
      ASSERT_TRUE(program.AwaitEnd()) << where;
      ASSERT_TRUE(PaneShows(pane, AfterTheEnd(script), truecolor, erasedTails)) << "at the end, " << where;
    } else {
      ASSERT_LT(consumed, reads.size()) << "the script console's run ended before " << where;
      ASSERT_TRUE(program.AwaitEvent("read", static_cast<int>(consumed) + 1)) << where;
      // The first difference tells; the later ones follow from it.
      ASSERT_TRUE(PaneShows(pane, reads[consumed], truecolor, erasedTails)) << where;
    }
  }
}

void ExpectSameInPane(const Scenario& s, const Look& look) {
  Stage script_stage;
  scenario::Run script = ScriptRun(s, script_stage);
  std::vector<scenario::Screen> reads = script.ReadScreens();
  ASSERT_FALSE(reads.empty()) << script.err;

  Stage stage;
  // Declared before the program, so that it is destroyed after it and the program can still be
  // ended through a living pane.
  Pane pane(look.columns, look.rows);
  PaneProgram program(pane, PaneLaunch(s, stage, look));
  ASSERT_TRUE(program.AwaitEvent("read", 1));
  bool erased_tails = !look.term.empty();
  ASSERT_TRUE(PaneShows(pane, reads[0], look.truecolor, erased_tails)) << "at the first key wait";
  WalkStrokes(pane, program, script, s.strokes, look.truecolor, 0, true, erased_tails);
  // A failed ASSERT in WalkStrokes returns only from that function; without this check the results
  // of an unfinished run would be compared.
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(program.ExitCode(), script.exitCode);
  EXPECT_EQ(program.Keys(), script.Keys()) << "the keys reached the program as other codes";
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore()) << "the terminal's settings changed";
  if (s.readAfter) {
    // The shell is waiting for one line here, so keys left over from the run would stand in front
    // of MARK in the file.
    pane.Line("MARK");
    ASSERT_TRUE(program.AwaitFile("leak"));
    EXPECT_EQ(program.Leaked(), "MARK") << "keys typed into the program reached the shell";
  }
  if (s.verify) s.verify(stage);
}

}  // namespace tmux

// Both programs in a real terminal (tmux): at every key wait of each
// scenario the pane shows, cell for cell, what the script console's screen
// holds for the same keys; named keys reach the programs as the PC's codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scenario.h"
#include "tests/terminal_tmux/pane_scenario.h"

namespace {

using namespace tmux;
namespace fs = std::filesystem;

std::vector<Scenario> Scenarios() {
  return {
      {.name = "DefaultInstallation",
       .prepare = PutInstallKit,
       // The closing key comes with more typed behind it, which must not reach the shell.
       .strokes = {Enter, Enter, Enter, Typed(" xyz")},
       .readAfter = true,
       .verify = ExpectInstalled},
      // F10 at the drive prompt is 0, 68: the echo loop, then D. In the
      // editor Backspace takes a letter back and a lone Esc is appended;
      // Insert at the confirmation is R.
      {.name = "RepeatedEntryAbandoned",
       .prepare = PutInstallKit,
       .strokes = {F10, Typed("x"), Typed("g"), Typed("a"), Backspace, Typed("m"), Esc, Typed("e"), Enter, Insert,
                   Enter, Enter, Esc}},
      // An arrow and a letter at the warning change nothing.
      {.name = "ExistingTargetDeclined",
       .prepare = [](const Stage& s) { PutInstallKit(s), fs::create_directory(s.driveC + "/HERO"); },
       .strokes = {Enter, Enter, Enter, Up, Typed("x"), Esc}},
      {.name = "CreationError",
       .prepare = PutInstallKit,
       .strokes = {Enter, Typed("x"), Typed("a"), Typed("\\"), Typed("b"), Enter, Enter, F1}},
      {.name = "CriticalError",
       .prepare = [](const Stage& s) { PutInstallKit(s), fs::remove(s.kit + "/TUNES.BIN"); },
       .strokes = {Enter, Enter, Enter, Typed("k")}},
      {.name = "CtrlBreakAtTheConfirmation", .prepare = PutInstallKit, .strokes = {Enter, Enter, CtrlC}},
      // Every picker, Alt+D (0, 32) advancing the language, the save prompt
      // declined once, then the closing screen.
      {.name = "SetupWithChip",
       .program = Program::Herocfg,
       .prepare = PutShapes,
       .strokes = {Space, AltD, Enter, Space, Space, Enter, Space, Enter, Typed("x"), Enter, Up, Enter, Esc, Enter,
                   Space, Enter, Enter},
       .env = {{"HERO_FM", "emulated"}}},
      {.name = "SetupWithoutChip",
       .program = Program::Herocfg,
       .prepare = PutShapes,
       .strokes = {Enter, F1, Enter},
       .env = {{"HERO_FM", "absent"}}},
  };
}

struct Case {
  Scenario scenario;
  Look look;
  std::string name;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Scenario& s : Scenarios()) {
    cases.push_back({s, {}, s.name});
    // The 24-bit palette, and a pane larger than the screen, on a few.
    if (s.name == "ExistingTargetDeclined" || s.name == "SetupWithChip")
      cases.push_back({s, {.truecolor = true}, s.name + "_Truecolor"});
    if (s.name == "RepeatedEntryAbandoned" || s.name == "SetupWithoutChip")
      cases.push_back({s, {.columns = 100, .rows = 30}, s.name + "_LargerPane"});
    // The sequences of an entry with erasing and repeating, on the exact
    // 80x25 and on a larger pane.
    if (s.name == "DefaultInstallation" || s.name == "SetupWithChip" || s.name == "CriticalError")
      cases.push_back({s, {.term = "xterm-256color"}, s.name + "_Xterm"});
    if (s.name == "RepeatedEntryAbandoned" || s.name == "SetupWithoutChip")
      cases.push_back({s, {.columns = 100, .rows = 30, .term = "xterm-256color"}, s.name + "_LargerPaneXterm"});
  }
  return cases;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PaneScreens : public ::testing::TestWithParam<Case> {};

TEST_P(PaneScreens, MatchTheScriptConsoleAtEveryKeyWait) { ExpectSameInPane(GetParam().scenario, GetParam().look); }

INSTANTIATE_TEST_SUITE_P(Scenarios, PaneScreens, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace

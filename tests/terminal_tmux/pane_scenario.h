// A scenario run twice, through the script console and in a tmux pane, with
// the pane compared cell for cell with the script console's screen at every
// key the program waits for, and at its end.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scenario.h"
#include "tests/terminal_tmux/pane_program.h"

namespace tmux {

// One key stroke as a person gives it in tmux, and the PC codes it stands for.
struct Stroke {
  std::string key;  // tmux's key name, or literal text
  bool literal = false;
  std::string codes;  // the script console's key bytes
};
Stroke Typed(const std::string& text);
Stroke Named(const std::string& key, const std::string& codes);

extern const Stroke Enter, Esc, Space, Up, Insert, F1, F10, AltD, Backspace, CtrlC;

void Send(Pane& pane, const Stroke& stroke);

// The folders of one run: the program's start folder and drive C.
struct Stage {
  scenario::TempDir dir;
  std::string kit = dir.Sub("kit");
  std::string driveC = dir.Sub("c");
};

enum class Program { Install, Herocfg };

struct Scenario {
  std::string name;
  Program program = Program::Install;
  std::function<void(const Stage&)> prepare;
  std::vector<Stroke> strokes;  // the last one ends the program
  std::vector<std::pair<std::string, std::string>> env;
  bool readAfter = false;                    // the shell reads a line after the run: nothing typed may leak into it
  std::function<void(const Stage&)> verify;  // on the terminal run's folders, after its end
};

// How the pane is set up.
struct Look {
  int columns = 80, rows = 25;
  bool truecolor = false;  // COLORTERM=truecolor
  // TERM for the program, when not the pane's own: tmux erases in colour and
  // repeats, as xterm does, though its own entry does not say so.
  std::string term;
};

// The ten sources of the installer, tiny; SHAPES.BIN for the setup tool.
void PutInstallKit(const Stage& stage);
void PutShapes(const Stage& stage);
// Every file of the start folder is in C:\HERO, byte for byte.
void ExpectInstalled(const Stage& stage);

std::string Binary(Program program);
std::vector<std::pair<std::string, std::string>> RunEnv(const Scenario& s, const Stage& stage);
scenario::Run ScriptRun(const Scenario& s, const Stage& stage);
Launch PaneLaunch(const Scenario& s, const Stage& stage, const Look& look);

// The final screen as the pane shows it once the program has ended: a
// cursor left inside a line goes on to the start of the next; after a
// Ctrl-Break the shell goes on below the whole screen.
scenario::Screen AfterTheEnd(const scenario::Run& run);

// Sends the strokes one by one; after each, waits for the program's next
// key wait (after the last, when `ends`, for its end) and compares the pane
// with the script console's screen there. `consumed`: codes taken before.
void WalkStrokes(Pane& pane, PaneProgram& program, const scenario::Run& script, const std::vector<Stroke>& strokes,
                 bool truecolor = false, size_t consumed = 0, bool ends = true, bool erasedTails = false);

// Runs the scenario both ways and compares at each key wait and at the end;
// also the key codes, the exit code and the terminal's settings.
void ExpectSameInPane(const Scenario& s, const Look& look = {});

}  // namespace tmux

// A private tmux server with one pane running an interactive shell: keys
// go in through send-keys, the pane's cells (glyph, colours) come back
// through capture-pane. Its socket lives in a temporary folder, so it never
// meets the user's tmux, and parallel tests never meet each other.
#pragma once
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace tmux {

// Colour numbers as DOS counts them; Default for the terminal's own colour,
// Unknown for one that is no DOS colour.
constexpr int Default = -1;
constexpr int Unknown = -2;

struct PaneCell {
  std::string glyph = " ";
  int foreground = Default;
  int background = Default;
  bool bold = false;
  bool blink = false;
  bool rgb = false;  // a colour came as 24-bit
};

struct PaneGrid {
  int columns = 0, rows = 0;
  std::vector<std::vector<PaneCell>> cells;  // [row - 1][column - 1]
  int cursorColumn = 0, cursorRow = 0;       // 1-based
  bool cursorVisible = false;

  const PaneCell& At(int column, int row) const { return cells.at(row - 1).at(column - 1); }
  // Row text with trailing blanks removed.
  std::string Row(int row) const;
  std::string Text() const;  // all rows, one per line
};

// Turns capture-pane -p -e output into cells: SGR sequences set the colours
// of the glyphs after them, carried over from line to line as tmux writes them.
PaneGrid ParseCapture(const std::string& capture, int columns, int rows);

class Pane {
 public:
  // A pane of columns x rows, its shell started in a fresh folder.
  Pane(int columns, int rows);
  ~Pane();
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  const std::string& folder() const { return dir_.path; }

  void Type(const std::string& text);     // literal text
  void Press(const std::string& key);     // a key by tmux's name: Enter, Escape, IC, F1, M-d, C-c ...
  void Line(const std::string& command);  // a command line for the shell, and Enter
  void Resize(int columns, int rows);
  std::string Tty();  // the pane's terminal device
  PaneGrid Capture();
  // Every line the pane has shown, its history included, trailing blanks removed.
  std::vector<std::string> History();

 private:
  std::string Tmux(const std::vector<std::string>& args);

  scenario::TempDir dir_;
  std::string socket_;
  int columns_, rows_;
};

}  // namespace tmux

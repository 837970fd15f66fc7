// Turns the screen model into the bytes that bring a terminal up to date:
// only cells written since the last look that differ from what the
// terminal shows, with as few colour changes and cursor moves as it takes.
// Pure: the caller writes the bytes. The 80x25 screen stands at the
// terminal's top left; cells never written are left as the terminal has them.
#pragma once
#include <cstdint>
#include <string>

#include "kit/screen.h"

enum class ColourMode {
  Standard16,  // the terminal's 16 colours
  Vga24Bit,    // the VGA palette as 24-bit colours
};

// The SGR sequence that changes the terminal from attribute `from` to
// `to`; from -1 when the terminal's colours are unknown. Nothing when equal.
void AppendAttributeChange(std::string& out, int from, uint8_t to, ColourMode mode);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(ColourMode mode = ColourMode::Standard16) : mode_(mode) {}

  // Presents the model: first the rows it scrolled up since the last look
  // (the terminal's top 25 rows scroll with it, so what they showed moves
  // along), then the changed cells, then the cursor, shown at the console's.
  // Takes the written marks off the model.
  void Render(TextScreen& screen, int scrolled_rows, std::string& out);
  // Takes note of what was written and scrolled without presenting it,
  // while the terminal cannot show the screen.
  void Absorb(TextScreen& screen, int scrolled_rows);
  // Clears the terminal; the next Render paints every cell ever written.
  void Clear(std::string& out);
  // The terminal's contents are unknown (resumed, resized).
  void Forget();
  // Whether the program ever wrote the cell (1-based), as far as presented or absorbed.
  bool EverWritten(int column, int row) const { return ever_written_[row - 1][column - 1]; }
  // Colours reset and cursor shown at the console's cursor, for the shell.
  void Leave(const TextScreen& screen, std::string& out);

 private:
  void ScrollUp(int rows, std::string* out);
  void MoveTo(int column, int row, std::string& out);

  ColourMode mode_;
  bool ever_written_[ScreenRows][ScreenColumns] = {};
  bool shown_[ScreenRows][ScreenColumns] = {};  // the terminal holds shown_cell_
  TextCell shown_cell_[ScreenRows][ScreenColumns] = {};
  int attribute_ = -1;  // the terminal's colours; -1 unknown
  int column_ = 0;      // the terminal's cursor, 1-based; 0 unknown
  int row_ = 0;
  bool cursor_shown_ = false;
};

// Puts the terminal's cursor back and colours to default, cursor shown.
void AppendCursorRestore(std::string& out, int column, int row);
// Scrolls the whole terminal up so that its row `row` becomes row 25.
void AppendRaiseRow(std::string& out, int row);
// A cleared terminal of width x height with the plain notice that the
// screen needs 80x25, in lines that fit.
std::string SizeNotice(int width, int height);

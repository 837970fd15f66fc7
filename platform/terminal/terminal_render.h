// Turns the screen model into the bytes that bring a terminal up to date:
// only cells written since the last look that look different from what the
// terminal shows, in the terminal's own sequences (terminfo), with runs of
// blanks erased and runs of one glyph repeated where it can, the shortest
// cursor moves and only the colours that change. A blank's foreground does
// not show, so blanks are compared by their background alone.
// Pure: the caller writes the bytes. The 80x25 screen stands at the
// terminal's top left; cells never written are left as the terminal has
// them, and the rest of a larger terminal is cleared once, when the program
// first fills the whole screen.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "kit/screen.h"
#include "platform/terminal/screen_writes.h"
#include "platform/terminal/terminal_caps.h"

enum class ColourMode {
  Standard16,  // the terminal's 16 colours
  Vga24Bit,    // the VGA palette as 24-bit colours
};

// The SGR sequence that changes the terminal from attribute `from` to
// `to`; from -1 when the terminal's colours are unknown. Nothing when equal.
void AppendAttributeChange(std::string& out, int from, uint8_t to, ColourMode mode);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(ColourMode mode = ColourMode::Standard16, TerminalCaps caps = TerminalCaps());

  // The terminal's size; 0 when it does not say. Erasing to the line's end
  // and clearing in a colour need the exact 80x25.
  void SetSize(int width, int height);
  // Presents the model: first the rows it scrolled up since the last look
  // (the terminal's top 25 rows scroll with it, so what they showed moves
  // along), then the changed cells, then the cursor, shown at the console's.
  // Takes the written marks and the scrolled rows off writes.
  void Render(const TextScreen& screen, ScreenWrites& writes, std::string& out);
  // Takes note of what was written and scrolled without presenting it,
  // while the terminal cannot show the screen.
  void Absorb(ScreenWrites& writes);
  // Clears the terminal; the next Render paints every cell ever written.
  void Clear(std::string& out);
  // The terminal's contents are unknown (resumed, resized).
  void Forget();
  // Whether the program ever wrote the cell (1-based), as far as presented or absorbed.
  bool EverWritten(int column, int row) const { return ever_written_[row - 1][column - 1]; }
  // Whether the program has filled the whole screen since it started.
  bool FullScreenDrawn() const { return full_screen_drawn_; }
  // Colours reset and cursor shown at the console's cursor, for the shell.
  void Leave(const TextScreen& screen, std::string& out);
  // Colours reset and cursor shown at the start of a fresh line below all
  // the program drew and below the console's cursor.
  void LeaveBelow(const TextScreen& screen, std::string& out);
  // Default colours, the cursor shown at (column, row).
  void Restore(std::string& out, int column, int row);
  // Scrolls the whole terminal up so that its row `row` becomes row 25.
  void RaiseRow(std::string& out, int row);
  const TerminalCaps& caps() const { return caps_; }

 private:
  void ScrollUp(int rows, std::string* out);
  void ClearForFullScreen(const TextScreen& screen, std::string& out);
  void PaintRow(const TextScreen& screen, int row, std::string& out);
  void PaintCells(const TextScreen& screen, int row, int from, int to, std::string& out, bool commit);
  void MoveTo(int column, int row, std::string& out);
  std::string Move(int column, int row) const;
  void SetAttribute(uint8_t attribute, std::string& out);
  bool Needed(const TextScreen& screen, int row, int column) const;

  // The one-parameter sequences filled in ahead for every count and place
  // on the screen, so a frame formats only absolute addresses.
  enum Step { Right, Left, Up, Down, ToColumn, ToRow, Erase, StepKinds };
  const std::string& Filled(Step step, int n) const { return filled_[step][n]; }

  ColourMode mode_;
  TerminalCaps caps_;
  std::string filled_[StepKinds][ScreenColumns + 1];
  int width_ = 0;
  int height_ = 0;
  bool full_screen_drawn_ = false;
  bool ever_written_[ScreenRows][ScreenColumns] = {};
  bool shown_[ScreenRows][ScreenColumns] = {};  // the terminal holds shown_cell_
  TextCell shown_cell_[ScreenRows][ScreenColumns] = {};
  int attribute_ = -1;  // the terminal's colours; -1 unknown
  int column_ = 0;      // the terminal's cursor, 1-based; 0 unknown
  int row_ = 0;
  bool wrap_pending_ = false;  // written in the last column: the cursor waits to wrap
  bool cursor_shown_ = false;
};

// A cleared terminal of width x height with the plain notice that the
// screen needs 80x25, in lines that fit.
std::string SizeNotice(int width, int height, const TerminalCaps& caps = TerminalCaps());

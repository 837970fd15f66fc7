#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/base/cp437.h"

namespace {

// DOS numbers its colours blue-green-red, ANSI red-green-blue.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int r, g, b;
};
constexpr Rgb VgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

constexpr std::string_view NoticeText =
    "This program needs a terminal of at least 80 columns and 25 rows. Please make this one larger.";

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendParam(std::string& out, bool& first, std::string_view param) {
  if (!first) out += ';';
  out += param;
  first = false;
}

std::string ForegroundParam(int colour, ColourMode mode) {
  if (mode == ColourMode::Vga24Bit) {
    const Rgb& c = VgaPalette[colour];
    return "38;2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b);
  }
  // Bright colours as the bright set, not as bold.
  return std::to_string((colour < 8 ? 30 : 90) + AnsiColour[colour & 7]);
}

std::string BackgroundParam(int colour, ColourMode mode) {
  if (mode == ColourMode::Vga24Bit) {
    const Rgb& c = VgaPalette[colour];
    return "48;2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b);
  }
  return std::to_string(40 + AnsiColour[colour]);
}

void AppendCursorPosition(std::string& out, int column, int row) {
  out += "\x1b[";
  if (row != 1 || column != 1) {
    AppendNumber(out, row);
    if (column != 1) {
      out += ';';
      AppendNumber(out, column);
    }
  }
  out += 'H';
}

}  // namespace

void AppendAttributeChange(std::string& out, int from, uint8_t to, ColourMode mode) {
  if (from == to) return;
  int foreground = to & 15;
  int background = (to >> 4) & 7;
  bool blink = (to & 0x80) != 0;
  out += "\x1b[";
  bool first = true;
  if (from < 0) {
    // Unknown: start from the default, which drops bold, underline and the like.
    AppendParam(out, first, "0");
    if (blink) AppendParam(out, first, "5");
    AppendParam(out, first, ForegroundParam(foreground, mode));
    AppendParam(out, first, BackgroundParam(background, mode));
  } else {
    if (((from & 0x80) != 0) != blink) AppendParam(out, first, blink ? "5" : "25");
    if ((from & 15) != foreground) AppendParam(out, first, ForegroundParam(foreground, mode));
    if (((from >> 4) & 7) != background) AppendParam(out, first, BackgroundParam(background, mode));
  }
  out += 'm';
}

void TerminalRenderer::Render(TextScreen& screen, int scrolled_rows, std::string& out) {
  ScrollUp(scrolled_rows, &out);
  bool painting = false;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      if (screen.written[row][column]) {
        screen.written[row][column] = false;
        ever_written_[row][column] = true;
      }
      if (!ever_written_[row][column]) continue;
      const TextCell cell = screen.cells[row][column];
      TextCell& shown = shown_cell_[row][column];
      if (shown_[row][column] && shown.ch == cell.ch && shown.attribute == cell.attribute) continue;
      if (!painting) {
        out += "\x1b[?25l";  // no cursor flickering across the screen while painting
        cursor_shown_ = false;
        painting = true;
      }
      MoveTo(column + 1, row + 1, out);
      AppendAttributeChange(out, attribute_, cell.attribute, mode_);
      attribute_ = cell.attribute;
      AppendGlyphUtf8(out, cell.ch);
      // After the last column the terminal's cursor waits to wrap: unknown.
      column_ = column + 1 < ScreenColumns ? column + 2 : 0;
      shown = cell;
      shown_[row][column] = true;
    }
  }
  MoveTo(screen.cursorColumn, screen.cursorRow, out);
  if (!cursor_shown_) {
    out += "\x1b[?25h";
    cursor_shown_ = true;
  }
}

void TerminalRenderer::Absorb(TextScreen& screen, int scrolled_rows) {
  ScrollUp(scrolled_rows, nullptr);
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      if (screen.written[row][column]) ever_written_[row][column] = true;
      screen.written[row][column] = false;
    }
  }
}

void TerminalRenderer::ScrollUp(int rows, std::string* out) {
  if (rows <= 0) return;
  rows = std::min(rows, ScreenRows);
  int kept = ScreenRows - rows;
  std::memmove(ever_written_, ever_written_[rows], sizeof ever_written_[0] * kept);
  std::memmove(shown_, shown_[rows], sizeof shown_[0] * kept);
  std::memmove(shown_cell_, shown_cell_[rows], sizeof shown_cell_[0] * kept);
  std::memset(ever_written_[kept], 0, sizeof ever_written_[0] * rows);
  std::memset(shown_[kept], 0, sizeof shown_[0] * rows);
  if (out == nullptr) return;
  // Line feeds on the last row of a 25-row scroll region: the terminal moves
  // its own contents, those the program never wrote included. Default
  // colours first, so the new rows come in as the terminal's blank.
  *out += "\x1b[0m\x1b[1;25r\x1b[25H";
  out->append(static_cast<size_t>(rows), '\n');
  *out += "\x1b[r";
  attribute_ = -1;
  column_ = row_ = 0;
}

void TerminalRenderer::Clear(std::string& out) {
  out += "\x1b[0m\x1b[H\x1b[2J";
  Forget();
  column_ = row_ = 1;
}

void TerminalRenderer::Forget() {
  std::memset(shown_, 0, sizeof shown_);
  attribute_ = -1;
  column_ = row_ = 0;
  cursor_shown_ = false;
}

void TerminalRenderer::Leave(const TextScreen& screen, std::string& out) {
  AppendCursorRestore(out, screen.cursorColumn, screen.cursorRow);
  attribute_ = -1;
  column_ = screen.cursorColumn;
  row_ = screen.cursorRow;
  cursor_shown_ = true;
}

void TerminalRenderer::MoveTo(int column, int row, std::string& out) {
  if (row == row_ && column == column_) return;
  if (row == row_ && column_ > 0 && column > column_) {
    out += "\x1b[";
    if (column - column_ > 1) AppendNumber(out, column - column_);
    out += 'C';
  } else {
    AppendCursorPosition(out, column, row);
  }
  column_ = column;
  row_ = row;
}

void AppendCursorRestore(std::string& out, int column, int row) {
  out += "\x1b[0m";
  AppendCursorPosition(out, column, row);
  out += "\x1b[?25h";
}

void AppendRaiseRow(std::string& out, int row) {
  if (row <= ScreenRows) return;
  out += "\x1b[999H";  // the bottom row, wherever it is
  out.append(static_cast<size_t>(row - ScreenRows), '\n');
}

std::string SizeNotice(int width, int height) {
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  // The last column is left free, so no terminal wraps a line.
  size_t line_width = static_cast<size_t>(std::max(width - 1, 1));
  std::string_view rest = NoticeText;
  for (int row = 1; row <= std::max(height, 1) && !rest.empty(); ++row) {
    size_t take = std::min(rest.size(), line_width);
    if (take < rest.size()) {
      size_t blank = rest.rfind(' ', take);
      if (blank != std::string_view::npos && blank > 0) take = blank;
    }
    if (row > 1) AppendCursorPosition(out, 1, row);
    out += rest.substr(0, take);
    rest.remove_prefix(take);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return out;
}

#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/base/cp437.h"
#include "platform/pc/vga_palette.h"

namespace {

// DOS numbers its colours blue-green-red, ANSI red-green-blue.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view NoticeText =
    "This program needs a terminal of at least 80 columns and 25 rows. Please make this one larger. "
    "Keys pressed until then are ignored.";

void AppendParam(std::string& out, bool& first, std::string_view param) {
  if (!first) out += ';';
  out += param;
  first = false;
}

std::string ForegroundParam(int colour, ColourMode mode) {
  if (mode == ColourMode::Vga24Bit) {
    const VgaColour& c = VgaPalette[colour];
    return "38;2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b);
  }
  // Bright colours as the bright set, not as bold.
  return std::to_string((colour < 8 ? 30 : 90) + AnsiColour[colour & 7]);
}

std::string BackgroundParam(int colour, ColourMode mode) {
  if (mode == ColourMode::Vga24Bit) {
    const VgaColour& c = VgaPalette[colour];
    return "48;2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b);
  }
  return std::to_string(40 + AnsiColour[colour]);
}

bool IsBlank(uint8_t ch) { return Cp437Glyphs[ch] == U' '; }
int Background(int attribute) { return (attribute >> 4) & 7; }

// What a user sees: a blank shows its background only.
bool LooksSame(TextCell a, TextCell b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return Background(a.attribute) == Background(b.attribute);
  return a.ch == b.ch && a.attribute == b.attribute;
}

// Below this a flush is too short for the cursor to be seen crossing the
// screen, and hiding it would cost more than the flush.
constexpr size_t HideCursorBytes = 256;
// Gaps longer than this are never cheaper to write over than to jump.
constexpr int LongestRewrittenGap = 12;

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

TerminalRenderer::TerminalRenderer(ColourMode mode, TerminalCaps caps) : mode_(mode), caps_(std::move(caps)) {
  const std::string* caps_of[StepKinds] = {&caps_.right,     &caps_.left,   &caps_.up,   &caps_.down,
                                           &caps_.to_column, &caps_.to_row, &caps_.erase};
  for (int step = 0; step < StepKinds; ++step) {
    for (int n = 0; n <= ScreenColumns; ++n) {
      // Steps count from 1; addresses from 0, as terminfo has them.
      bool counted = step != ToColumn && step != ToRow;
      filled_[step][n] = counted && n == 0 ? std::string() : Fill(*caps_of[step], n);
    }
  }
  if (!caps_.right1.empty()) filled_[Right][1] = caps_.right1;
}

void TerminalRenderer::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void TerminalRenderer::Render(const TextScreen& screen, ScreenWrites& writes, std::string& out) {
  ScrollUp(writes.scrolledRows, &out);
  writes.scrolledRows = 0;
  bool everything = true;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      if (writes.written[row][column]) {
        writes.written[row][column] = false;
        ever_written_[row][column] = true;
      }
      everything = everything && ever_written_[row][column];
    }
  }
  std::string body;
  if (everything && !full_screen_drawn_) {
    full_screen_drawn_ = true;
    ClearForFullScreen(screen, body);
  }
  for (int row = 0; row < ScreenRows; ++row) PaintRow(screen, row, body);
  // No cursor flickering across the screen while a large frame paints.
  if (body.size() >= HideCursorBytes && cursor_shown_) {
    out += caps_.hide_cursor;
    cursor_shown_ = false;
  }
  out += body;
  MoveTo(screen.cursorColumn, screen.cursorRow, out);
  if (!cursor_shown_) {
    out += caps_.show_cursor;
    cursor_shown_ = true;
  }
}

void TerminalRenderer::Absorb(ScreenWrites& writes) {
  ScrollUp(writes.scrolledRows, nullptr);
  writes.scrolledRows = 0;
  bool everything = true;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      if (writes.written[row][column]) ever_written_[row][column] = true;
      writes.written[row][column] = false;
      everything = everything && ever_written_[row][column];
    }
  }
  // The clear that comes with the next paint is the whole terminal's.
  if (everything) full_screen_drawn_ = true;
}

bool TerminalRenderer::Needed(const TextScreen& screen, int row, int column) const {
  return ever_written_[row][column] &&
         !(shown_[row][column] && LooksSame(shown_cell_[row][column], screen.cells[row][column]));
}

// The first whole screen: the terminal beside and below it is cleared
// too, at start as after a resize. On a terminal of exactly 80x25 that
// erases in colour, the clear lays the commonest blank at once.
void TerminalRenderer::ClearForFullScreen(const TextScreen& screen, std::string& out) {
  if (caps_.back_colour_erase && width_ == ScreenColumns && height_ == ScreenRows) {
    int blanks[8] = {};
    int pen[8] = {};
    for (int row = 0; row < ScreenRows; ++row) {
      for (const TextCell& cell : screen.cells[row]) {
        if (!IsBlank(cell.ch)) continue;
        int background = Background(cell.attribute);
        if (blanks[background]++ == 0) pen[background] = cell.attribute & 0x7F;
      }
    }
    int commonest = static_cast<int>(std::max_element(blanks, blanks + 8) - blanks);
    if (blanks[commonest] > 0) {
      uint8_t attribute = static_cast<uint8_t>(pen[commonest]);
      if (attribute_ >= 0 && Background(attribute_) == commonest) attribute = static_cast<uint8_t>(attribute_);
      SetAttribute(attribute, out);
      out += caps_.clear;
      for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
          shown_[row][column] = true;
          shown_cell_[row][column] = {' ', attribute};
        }
      }
      column_ = row_ = 1;
      wrap_pending_ = false;
      return;
    }
  }
  out += "\x1b[0m";
  out += caps_.clear;
  std::memset(shown_, 0, sizeof shown_);
  attribute_ = -1;
  column_ = row_ = 1;
  wrap_pending_ = false;
}

void TerminalRenderer::PaintRow(const TextScreen& screen, int row, std::string& out) {
  int column = 0;
  while (column < ScreenColumns && !Needed(screen, row, column)) ++column;
  while (column < ScreenColumns) {
    MoveTo(column + 1, row + 1, out);
    int end = column;
    while (end < ScreenColumns && Needed(screen, row, end)) ++end;
    PaintCells(screen, row, column, end, out, true);
    int next = end;
    while (next < ScreenColumns && !Needed(screen, row, next)) ++next;
    if (next == ScreenColumns) return;
    column = next;
    // A short gap of cells the terminal already shows right may cost less
    // written over than jumped; never one with a cell the program did not write.
    if (next - end > LongestRewrittenGap) continue;
    bool writable = true;
    for (int k = end; k < next; ++k) writable = writable && ever_written_[row][k];
    if (!writable) continue;
    std::string jump = Move(next + 1, row + 1);
    int attribute = attribute_, at_column = column_, at_row = row_;
    bool pending = wrap_pending_;
    std::string over;
    PaintCells(screen, row, end, next, over, false);
    attribute_ = attribute, column_ = at_column, row_ = at_row, wrap_pending_ = pending;
    if (over.size() < jump.size()) PaintCells(screen, row, end, next, out, true);
  }
}

// Paints cells [from, to) of a row with the cursor at `from`; `commit`
// false only works out the bytes, the cells' record left as it was.
void TerminalRenderer::PaintCells(const TextScreen& screen, int row, int from, int to, std::string& out, bool commit) {
  const TextCell* cells = screen.cells[row];
  int i = from;
  while (i < to) {
    const TextCell cell = cells[i];
    int j = i + 1;
    uint8_t attribute = cell.attribute;
    if (IsBlank(cell.ch)) {
      int background = Background(cell.attribute);
      while (j < to && IsBlank(cells[j].ch) && Background(cells[j].attribute) == background) ++j;
      int n = j - i;
      // Blanks in whatever foreground the terminal has: it does not show.
      if (attribute_ >= 0) attribute = static_cast<uint8_t>((attribute_ & 0x8F) | (background << 4));
      std::string written = n > 1 && !caps_.repeat.empty() ? Fill(caps_.repeat, ' ', n) : "";
      if (written.empty() || written.size() >= static_cast<size_t>(n)) written.assign(static_cast<size_t>(n), ' ');
      std::string erased;
      if (caps_.back_colour_erase) {
        if (j == ScreenColumns && width_ == ScreenColumns && !caps_.erase_line.empty()) {
          erased = caps_.erase_line;
        } else {
          erased = Filled(Erase, n);
        }
        // An erase leaves the cursor where it was.
        if (!erased.empty() && j < to) erased += Move(j + 1, row + 1);
      }
      SetAttribute(attribute, out);
      if (!erased.empty() && erased.size() < written.size()) {
        out += erased;
        if (j < to) column_ = j + 1;
      } else {
        out += written;
        column_ += n;
      }
    } else {
      while (j < to && cells[j].ch == cell.ch && cells[j].attribute == cell.attribute) ++j;
      int n = j - i;
      SetAttribute(attribute, out);
      char32_t glyph = Cp437Glyphs[cell.ch];
      // terminfo's repeat takes one byte: ASCII glyphs only.
      std::string repeated = n > 2 && glyph < 0x80 ? Fill(caps_.repeat, static_cast<int>(glyph), n) : "";
      if (!repeated.empty() && repeated.size() < static_cast<size_t>(n)) {
        out += repeated;
      } else {
        for (int k = 0; k < n; ++k) AppendGlyphUtf8(out, cell.ch);
      }
      column_ += n;
    }
    if (column_ > ScreenColumns) {
      column_ = ScreenColumns;
      wrap_pending_ = true;
    }
    if (commit) {
      for (int k = i; k < j; ++k) {
        shown_[row][k] = true;
        shown_cell_[row][k] = {IsBlank(cells[k].ch) ? static_cast<uint8_t>(' ') : cells[k].ch, attribute};
      }
    }
    i = j;
  }
}

void TerminalRenderer::SetAttribute(uint8_t attribute, std::string& out) {
  AppendAttributeChange(out, attribute_, attribute, mode_);
  attribute_ = attribute;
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
  *out += "\x1b[0m";
  *out += Fill(caps_.scroll_region, 0, ScreenRows - 1);
  *out += Fill(caps_.move_to, ScreenRows - 1, 0);
  out->append(static_cast<size_t>(rows), '\n');
  *out += "\x1b[r";
  attribute_ = -1;
  column_ = row_ = 0;
  wrap_pending_ = false;
}

void TerminalRenderer::Clear(std::string& out) {
  out += "\x1b[0m";
  out += caps_.clear;
  Forget();
  column_ = row_ = 1;
}

void TerminalRenderer::Forget() {
  std::memset(shown_, 0, sizeof shown_);
  attribute_ = -1;
  column_ = row_ = 0;
  wrap_pending_ = false;
  cursor_shown_ = false;
}

void TerminalRenderer::Leave(const TextScreen& screen, std::string& out) {
  Restore(out, screen.cursorColumn, screen.cursorRow);
}

void TerminalRenderer::LeaveBelow(const TextScreen& screen, std::string& out) {
  int lowest = screen.cursorRow;
  for (int row = ScreenRows; row > lowest; --row) {
    if (std::find(ever_written_[row - 1], ever_written_[row - 1] + ScreenColumns, true) !=
        ever_written_[row - 1] + ScreenColumns) {
      lowest = row;
      break;
    }
  }
  Restore(out, 1, lowest);
  out += "\r\n";
  column_ = row_ = 0;
}

void TerminalRenderer::Restore(std::string& out, int column, int row) {
  out += "\x1b[0m";
  attribute_ = -1;
  MoveTo(column, row, out);
  out += caps_.show_cursor;
  cursor_shown_ = true;
}

void TerminalRenderer::RaiseRow(std::string& out, int row) {
  if (row <= ScreenRows) return;
  out += Fill(caps_.move_to, 998, 0);  // the bottom row, wherever it is
  out.append(static_cast<size_t>(row - ScreenRows), '\n');
  column_ = row_ = 0;
}

void TerminalRenderer::MoveTo(int column, int row, std::string& out) {
  out += Move(column, row);
  column_ = column;
  row_ = row;
  wrap_pending_ = false;
}

// The shortest way from the terminal's cursor to (column, row): an
// absolute address, or a horizontal and a vertical step.
std::string TerminalRenderer::Move(int column, int row) const {
  if (row == row_ && column == column_ && !wrap_pending_) return {};
  std::string best = Fill(caps_.move_to, row - 1, column - 1);
  if (row_ <= 0 || column_ <= 0) return best;
  std::string vertical;
  if (row != row_) {
    const std::string& steps = row < row_ ? Filled(Up, row_ - row) : Filled(Down, row - row_);
    const std::string& address = Filled(ToRow, row - 1);
    vertical = !address.empty() && (steps.empty() || address.size() < steps.size()) ? address : steps;
    if (vertical.empty()) return best;
  }
  auto consider = [&](const std::string& horizontal) {
    if (horizontal.size() + vertical.size() < best.size()) best = horizontal + vertical;
  };
  // A cursor waiting to wrap takes only moves to a column it names.
  if (!wrap_pending_) {
    if (column == column_) {
      consider("");
    } else if (column > column_) {
      const std::string& step = Filled(Right, column - column_);
      if (!step.empty()) consider(step);
    } else {
      const std::string& step = Filled(Left, column_ - column);
      if (!step.empty()) consider(step);
    }
  }
  if (column == 1) {
    consider("\r");
  } else {
    const std::string& step = Filled(Right, column - 1);
    if (!step.empty() && step.size() + 1 + vertical.size() < best.size()) best = "\r" + step + vertical;
  }
  const std::string& address = Filled(ToColumn, column - 1);
  if (!address.empty()) consider(address);
  return best;
}

std::string SizeNotice(int width, int height, const TerminalCaps& caps) {
  std::string out = "\x1b[0m" + caps.clear;
  // The last column is left free, so no terminal wraps a line.
  size_t line_width = static_cast<size_t>(std::max(width - 1, 1));
  std::string_view rest = NoticeText;
  for (int row = 1; row <= std::max(height, 1) && !rest.empty(); ++row) {
    size_t take = std::min(rest.size(), line_width);
    if (take < rest.size()) {
      size_t blank = rest.rfind(' ', take);
      if (blank != std::string_view::npos && blank > 0) take = blank;
    }
    if (row > 1) out += Fill(caps.move_to, row - 1, 0);
    out += rest.substr(0, take);
    rest.remove_prefix(take);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return out;
}

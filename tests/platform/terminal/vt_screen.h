// A small terminal for tests: it takes the bytes the renderer writes and
// keeps the grid a terminal would show, so tests compare what a user sees
// instead of escape strings. It knows only the sequences the renderer may
// send and notes anything else, and any wrap, as a fault. Erasing fills
// with the current background where the terminal has bce, else with its own.
#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Feed walks the bytes once and passes each glyph to Glyph and each escape sequence to Escape, and
// both return the index of the next byte to read. Escape moves the cursor, erases, or hands colour
// parameters to Sgr, which sets the pen that Put stamps into the cells it writes. Cursor, pen,
// scroll region and pending wrap last from one Feed to the next, but no partial bytes do, so a
// sequence or UTF-8 character must lie whole within one call. Columns and rows count from 1.
constexpr int Default = -1;  // the terminal's own colour
// A 24-bit colour is kept as 0x1000000 | rgb; 0..15 are the 16 colours.
constexpr int Rgb(int r, int g, int b) { return 0x1000000 | (r << 16) | (g << 8) | b; }

// fg and bg hold Default, a small palette number or an Rgb value. Bit 24 keeps Rgb(0, 0, 0), which
// is 0x1000000, apart from palette colour 0.
struct Cell {
  char32_t glyph = U' ';
  int fg = Default;
  int bg = Default;
  bool blink = false;
  bool bold = false;
};

class Terminal {
 public:
  Terminal(int width, int height, bool bce = true)
      : width_(width), height_(height), bce_(bce), cells_(static_cast<size_t>(width * height)) {
    // The scroll region starts as the whole screen; both of its ends are inclusive.
    bottom_ = height;
  }

  // There is no range check: at width 80, column 81 of row 1 is index 80, which is column 1 of row
  // 2. Callers keep the position inside the grid.
  Cell& At(int column, int row) { return cells_[static_cast<size_t>((row - 1) * width_ + column - 1)]; }
  int column() const { return column_; }
  int row() const { return row_; }
  bool cursorVisible() const { return cursor_visible_; }
  int glyphsWritten() const { return glyphs_; }
  const std::vector<std::string>& faults() const { return faults_; }
  void ResetCounts() { glyphs_ = 0; }
  // The position is taken as given, without the clamping that Escape does, and a pending wrap
  // stays pending.
  void MoveTo(int column, int row) {
    column_ = column;
    row_ = row;
  }

  // Fills every cell with one glyph: what the shell left before the program.
  void Fill(char32_t glyph) {
    for (Cell& c : cells_) c = Cell{glyph};
  }

  void Feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = Escape(bytes, i);
      } else if (b == '\n') {
        // Forgetting the glyph makes a REP after a line feed a fault. The column is kept, so
        // starting a new line takes a CR as well.
        last_glyph_ = 0;
        LineFeed();
        ++i;
      } else if (b == '\r') {
        column_ = 1;
        // A full row followed by CR LF is therefore no wrap and no fault.
        pending_wrap_ = false;
        last_glyph_ = 0;
        ++i;
      } else if (b == 0x0f) {  // SI: the first character set, already in use
        ++i;
      } else if (b < 0x20 || b == 0x7f) {
        faults_.push_back("control byte " + std::to_string(b));
        ++i;
      } else {
        i = Glyph(bytes, i);
      }
    }
  }

 private:
  size_t Glyph(std::string_view bytes, size_t i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      // A character cut short (output a signal cut or Ctrl-C dropped): U+FFFD,
      // and the byte that broke it taken afresh, as terminals do.
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
        faults_.push_back("broken character");
        Put(U'\uFFFD');
        return i + k;
      }
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    Put(cp);
    return i + length;
  }

  // The wrap is deferred: at width 80 the 80th glyph leaves the cursor in column 80 and sets
  // pending_wrap_ without a fault. An 81st is noted as a fault and overwrites column 80 instead of
  // going to the next row. Each glyph counts as one column wide.
  void Put(char32_t cp) {
    if (pending_wrap_) faults_.push_back("wrapped at row " + std::to_string(row_));
    if (column_ <= width_ && row_ <= height_) At(column_, row_) = Cell{cp, fg_, bg_, blink_, bold_};
    last_glyph_ = cp;
    ++glyphs_;
    if (column_ == width_) {
      pending_wrap_ = true;
    } else {
      ++column_;
    }
  }

  Cell Erased() const { return Cell{U' ', Default, bce_ ? bg_ : Default}; }
  // Clips at the right edge, so a count of width_ means to the end of the row from any column. The
  // cursor does not move.
  void Erase(int column, int row, int count) {
    for (int c = column; c < column + count && c <= width_; ++c) At(c, row) = Erased();
  }

  // Away from the region's bottom row the cursor just moves down, stopping at the last row. On the
  // bottom row the region scrolls instead: with region 2..24, rows 3..24 move to 2..23, row 24 is
  // erased and row 1 stays.
  void LineFeed() {
    pending_wrap_ = false;
    if (row_ != bottom_) {
      if (row_ < height_) ++row_;
      return;
    }
    for (int r = top_; r < bottom_; ++r) {
      for (int c = 1; c <= width_; ++c) At(c, r) = At(c, r + 1);
    }
    for (int c = 1; c <= width_; ++c) At(c, bottom_) = Erased();
  }

  size_t Escape(std::string_view bytes, size_t i) {
    if (i + 2 < bytes.size() && bytes[i + 1] == '(') {  // a character set: only ASCII
      if (bytes[i + 2] != 'B') faults_.push_back("character set");
      return i + 3;
    }
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      faults_.push_back("escape without [");
      return i + 1;
    }
    size_t j = i + 2;
    bool private_mode = j < bytes.size() && bytes[j] == '?';
    if (private_mode) ++j;
    std::vector<int> params;
    int n = -1;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
      if (bytes[j] == ';') {
        params.push_back(n);
        n = -1;
      } else {
        n = (n < 0 ? 0 : n * 10) + (bytes[j] - '0');
      }
      ++j;
    }
    params.push_back(n);
    if (j >= bytes.size()) {
      faults_.push_back("unfinished sequence");
      return j;
    }
    char final = bytes[j];
    // A sequence cut short: the escape that follows begins anew, as on a terminal.
    if (final == '\x1b') {
      faults_.push_back("sequence cut short");
      return j;
    }
    auto param = [&](size_t k, int dflt) { return k < params.size() && params[k] >= 0 ? params[k] : dflt; };
    if (final == 'b') {
      // REP: the glyph just written, again; it may wait to wrap as any glyph.
      if (last_glyph_ == 0) faults_.push_back("repeat without a glyph");
      for (int k = 0; k < param(0, 1) && last_glyph_ != 0; ++k) Put(last_glyph_);
      return j + 1;
    }
    pending_wrap_ = false;
    last_glyph_ = 0;
    if (private_mode) {
      if (param(0, 0) == 25 && (final == 'h' || final == 'l')) {
        cursor_visible_ = final == 'h';
      } else if ((param(0, 0) == 12 && final == 'l') || final == 'c') {
        // the cursor's blinking or shape: nothing a cell shows
      } else {
        faults_.push_back(std::string("private sequence ") + final);
      }
    } else if (final == 'H') {
      row_ = std::min(param(0, 1), height_);
      column_ = std::min(param(1, 1), width_);
    } else if (final == 'C') {
      column_ = std::min(column_ + param(0, 1), width_);
    } else if (final == 'D') {
      column_ = std::max(column_ - param(0, 1), 1);
    } else if (final == 'A') {
      row_ = std::max(row_ - param(0, 1), 1);
    } else if (final == 'B') {
      row_ = std::min(row_ + param(0, 1), height_);
    } else if (final == 'G') {
      column_ = std::min(param(0, 1), width_);
    } else if (final == 'd') {
      row_ = std::min(param(0, 1), height_);
    } else if (final == 'X') {
      Erase(column_, row_, param(0, 1));
    } else if (final == 'K' && param(0, 0) == 0) {
      Erase(column_, row_, width_);
    } else if (final == 'J' && param(0, 0) == 2) {
      for (Cell& c : cells_) c = Erased();
    } else if (final == 'J' && param(0, 0) == 0) {
      Erase(column_, row_, width_);
      for (int r = row_ + 1; r <= height_; ++r) Erase(1, r, width_);
    } else if (final == 'h' && param(0, 0) == 34) {
      // screen's steady cursor
    } else if (final == 'r') {
      top_ = param(0, 1);
      bottom_ = std::min(param(1, height_), height_);
      row_ = column_ = 1;
    } else if (final == 'm') {
      Sgr(params);
    } else {
      faults_.push_back(std::string("sequence ") + final);
    }
    return j + 1;
  }

  void Sgr(const std::vector<int>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
      int p = params[k] < 0 ? 0 : params[k];
      if (p == 0) {
        fg_ = bg_ = Default;
        blink_ = bold_ = false;
      } else if (p == 1) {
        bold_ = true;
      } else if (p == 5) {
        blink_ = true;
      } else if (p == 25) {
        blink_ = false;
      } else if (p >= 30 && p <= 37) {
        fg_ = p - 30;
      } else if (p >= 90 && p <= 97) {
        fg_ = p - 90 + 8;
      } else if (p >= 40 && p <= 47) {
        bg_ = p - 40;
      } else if ((p == 38 || p == 48) && k + 4 < params.size() && params[k + 1] == 2) {
        // The colour takes five parameters, and k stops on the last so that the loop's ++k reaches
        // the next code. In 1;38;2;255;0;0;5, k goes from 1 to 5, and the final 5 is still read as
        // blink.
        int colour = Rgb(params[k + 2], params[k + 3], params[k + 4]);
        (p == 38 ? fg_ : bg_) = colour;
        k += 4;
      } else {
        faults_.push_back("SGR " + std::to_string(p));
      }
    }
  }

  int width_, height_;
  bool bce_;
  std::vector<Cell> cells_;
  char32_t last_glyph_ = 0;
  int column_ = 1, row_ = 1;
  int top_ = 1, bottom_;
  bool pending_wrap_ = false;
  bool cursor_visible_ = true;
  int fg_ = Default, bg_ = Default;
  bool blink_ = false, bold_ = false;
  int glyphs_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace vt

// The terminal renderer under any screen contents, any scrolling and any
// cursor: what it writes, played into a model terminal that knows only the
// renderer's own sequences, never holds another sequence or a control byte,
// never wraps, shows every written cell's glyph where the cell stands, and
// leaves the cursor at the console's. So no cell content reaches a terminal
// as a control sequence. In the sequences of the ECMA-48 fallback, or of
// xterm-256color on 80x25 with its erases and repeats, each written cell
// also shows its background.
//
// Input: the first byte's top bits choose 24-bit colour and xterm-256color,
// then a list of steps. A step byte's low two bits choose: store up to 63
// cells (column, row, character, attribute each), scroll the model up 1..3
// rows as the console does, place the cursor, or render and check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kit/screen.h"
#include "platform/base/cp437.h"
#include "platform/terminal/screen_writes.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_render.h"
#include "tests/platform/terminal/vt_screen.h"

namespace {

const uint8_t* input = nullptr;
size_t input_left = 0;

uint8_t Byte() {
  if (input_left == 0) return 0;
  --input_left;
  return *input++;
}

[[noreturn]] void Fault(const char* what, int column, int row) {
  std::fprintf(stderr, "renderer: %s at column %d, row %d\n", what, column, row);
  std::abort();
}

void Store(TextScreen& s, int column, int row, uint8_t ch, uint8_t attribute) {
  s.cells[row - 1][column - 1] = {ch, attribute};
  NoteCellStored(column, row);
}

// The harness's own loops need no coverage; the renderer's do.
#define HARNESS __attribute__((no_sanitize("coverage")))

// As the console scrolls: cells move up with their marks, the new row blank.
HARNESS void ScrollUp(TextScreen& s, uint8_t attribute) {
  for (int row = 1; row < ScreenRows; ++row)
    for (int column = 0; column < ScreenColumns; ++column) s.cells[row - 1][column] = s.cells[row][column];
  NoteScrolledUp();
  for (int column = 1; column <= ScreenColumns; ++column) Store(s, column, ScreenRows, ' ', attribute);
}

constexpr int AnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int VgaRgb[8] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA};

HARNESS void Check(const TextScreen& model, const bool (&ever)[ScreenRows][ScreenColumns], vt::Terminal& terminal,
                   bool rgb) {
  if (!terminal.faults().empty()) {
    std::fprintf(stderr, "renderer: the terminal got %s\n", terminal.faults().front().c_str());
    std::abort();
  }
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (!ever[row - 1][column - 1]) continue;
      uint8_t ch = model.cells[row - 1][column - 1].ch;
      char32_t glyph = ch == 0 ? U' ' : Cp437Glyphs[ch];
      if (terminal.At(column, row).glyph != glyph) Fault("a cell shows another glyph", column, row);
      int background = (model.cells[row - 1][column - 1].attribute >> 4) & 7;
      int want = rgb ? 0x1000000 | VgaRgb[background] : AnsiOfDos[background];
      if (terminal.At(column, row).bg != want) Fault("a cell shows another background", column, row);
    }
  if (terminal.column() != model.cursorColumn || terminal.row() != model.cursorRow)
    Fault("the cursor is elsewhere", terminal.column(), terminal.row());
}

// What was ever written is what the model marks now or marked before.
HARNESS void NoteWritten(bool (&ever)[ScreenRows][ScreenColumns]) {
  for (int row = 0; row < ScreenRows; ++row)
    for (int column = 0; column < ScreenColumns; ++column)
      ever[row][column] = ever[row][column] || Writes.written[row][column];
}

// The terminal's rows scroll with the model's, and so do the marks of what was shown.
HARNESS void ScrollMarks(bool (&ever)[ScreenRows][ScreenColumns]) {
  for (int row = 1; row < ScreenRows; ++row)
    for (int column = 0; column < ScreenColumns; ++column) ever[row - 1][column] = ever[row][column];
  for (int column = 0; column < ScreenColumns; ++column) ever[ScreenRows - 1][column] = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = data;
  input_left = size;
  static TextScreen model;
  model = TextScreen{};
  ForgetWrites();
  model.cursorColumn = model.cursorRow = 1;
  bool ever[ScreenRows][ScreenColumns] = {};
  static TerminalCaps xterm;
  static bool loaded = LoadTerminalCaps("xterm-256color", xterm) == TermStatus::Found;
  bool rgb = size > 0 && (data[0] & 0x80);
  bool as_xterm = loaded && size > 0 && (data[0] & 0x40);
  TerminalRenderer renderer(rgb ? ColourMode::Vga24Bit : ColourMode::Standard16, as_xterm ? xterm : TerminalCaps());
  renderer.SetSize(ScreenColumns, ScreenRows);
  vt::Terminal terminal(ScreenColumns, ScreenRows);
  std::string out;
  auto render = [&] {
    NoteWritten(ever);
    out.clear();
    renderer.Render(model, Writes, out);
    terminal.Feed(out);
    Check(model, ever, terminal, rgb);
  };
  while (input_left > 0) {
    uint8_t step = Byte();
    switch (step & 3) {
      case 0:
        for (int n = step >> 2; n > 0; --n) {
          int column = Byte() % ScreenColumns + 1, row = Byte() % ScreenRows + 1;
          uint8_t ch = Byte();
          Store(model, column, row, ch, Byte());
        }
        break;
      case 1: {
        uint8_t attribute = Byte();
        for (int n = (step >> 2) % 3 + 1; n > 0; --n) {
          ScrollUp(model, attribute);
          ScrollMarks(ever);
        }
        break;
      }
      case 2:
        model.cursorColumn = Byte() % ScreenColumns + 1;
        model.cursorRow = Byte() % ScreenRows + 1;
        break;
      default:
        render();
        break;
    }
  }
  render();
  return 0;
}

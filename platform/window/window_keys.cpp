/*
 * Turns SDL key symbols and UTF-8 text into PC key codes. PcKeyFromSdl handles keys known by their
 * symbol and answers None for the rest, whose characters have to come from text. Cp437FromUtf8
 * decodes such text and looks up each character in the code page 437 glyph table. Neither keeps
 * any state between calls.
 */
#include "platform/window/window_keys.h"

#include "platform/base/cp437.h"

namespace {

struct KeyRow {
  SDL_Keycode sym;
  uint8_t ch;
  uint8_t scan;
};

// The keys the BIOS gives without a character, and the control keys.
constexpr KeyRow Keys[] = {
    {SDLK_RETURN, 13, 0},     {SDLK_KP_ENTER, 13, 0}, {SDLK_BACKSPACE, 8, 0}, {SDLK_ESCAPE, 27, 0},
    {SDLK_TAB, 9, 0},         {SDLK_UP, 0, 0x48},     {SDLK_DOWN, 0, 0x50},   {SDLK_LEFT, 0, 0x4B},
    {SDLK_RIGHT, 0, 0x4D},    {SDLK_HOME, 0, 0x47},   {SDLK_END, 0, 0x4F},    {SDLK_PAGEUP, 0, 0x49},
    {SDLK_PAGEDOWN, 0, 0x51}, {SDLK_INSERT, 0, 0x52}, {SDLK_DELETE, 0, 0x53}, {SDLK_F1, 0, 0x3B},
    {SDLK_F2, 0, 0x3C},       {SDLK_F3, 0, 0x3D},     {SDLK_F4, 0, 0x3E},     {SDLK_F5, 0, 0x3F},
    {SDLK_F6, 0, 0x40},       {SDLK_F7, 0, 0x41},     {SDLK_F8, 0, 0x42},     {SDLK_F9, 0, 0x43},
    {SDLK_F10, 0, 0x44},      {SDLK_F11, 0, 0x85},    {SDLK_F12, 0, 0x86},
};

// The keypad's keys with Num Lock off.
constexpr KeyRow KeypadKeys[] = {
    {SDLK_KP_8, 0, 0x48}, {SDLK_KP_2, 0, 0x50}, {SDLK_KP_4, 0, 0x4B}, {SDLK_KP_6, 0, 0x4D}, {SDLK_KP_7, 0, 0x47},
    {SDLK_KP_1, 0, 0x4F}, {SDLK_KP_9, 0, 0x49}, {SDLK_KP_3, 0, 0x51}, {SDLK_KP_0, 0, 0x52}, {SDLK_KP_PERIOD, 0, 0x53},
};

// Alt+A to Alt+Z: the scan codes of the letters' keys.
constexpr uint8_t AltLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                       0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr uint8_t ShiftTabScan = 0x0F;

WindowKey Found(const KeyRow& row) { return {WindowKeyKind::Key, row.ch, row.scan}; }

// The code page 437 code drawn as code point c; -1 when there is none.
int Cp437Code(char32_t c) {
  // Printable ASCII has the same code in both sets and skips the table search.
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  for (int code = 0x80; code < 256; ++code) {
    if (Cp437Glyphs[code] == c) return code;
  }
  // The low codes, drawn as symbols, are searched last, so a glyph found in the upper half keeps
  // its upper code. Code 0 is left out.
  for (int code = 1; code < 0x20; ++code) {
    if (Cp437Glyphs[code] == c) return code;
  }
  // U+2302, the house, is the glyph of 7Fh, a code neither loop visits.
  return c == 0x2302 ? 0x7F : -1;
}

}  // namespace

WindowKey PcKeyFromSdl(SDL_Keycode sym, uint16_t mod) {
  const bool ctrl = mod & KMOD_CTRL;
  const bool alt = mod & KMOD_ALT;
  // Has to come before the letters below, where Ctrl+C would become the plain code 3.
  if (ctrl && (sym == SDLK_PAUSE || sym == SDLK_c)) return {WindowKeyKind::Break, 0, 0};
  // Has to come before the table, whose Tab row ignores Shift and would give 9.
  if (sym == SDLK_TAB && (mod & KMOD_SHIFT)) return {WindowKeyKind::Key, 0, ShiftTabScan};
  for (const KeyRow& row : Keys) {
    if (row.sym == sym) return Found(row);
  }
  // With Num Lock on, the keypad digits and the period fall through to None.
  if (!(mod & KMOD_NUM)) {
    for (const KeyRow& row : KeypadKeys) {
      if (row.sym == sym) return Found(row);
    }
  }
  if (sym >= SDLK_a && sym <= SDLK_z) {
    int letter = sym - SDLK_a;
    // Alt is tested first, so it wins when Ctrl is held too. Ctrl alone gives 1 for A up to 26 for
    // Z.
    if (alt) return {WindowKeyKind::Key, 0, AltLetterScan[letter]};
    if (ctrl) return {WindowKeyKind::Key, static_cast<uint8_t>(letter + 1), 0};
  }
  return {WindowKeyKind::None, 0, 0};
}

void Cp437FromUtf8(const char* text, std::basic_string<uint8_t>& codes) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char32_t c = *p;
    // The lead byte tells how many continuation bytes follow, and the mask below keeps its payload
    // bits. For C3h A9h, extra is 1, the mask 1Fh leaves 3, and (3 << 6) | 29h gives E9h.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    c &= extra == 0 ? 0x7F : (0x3F >> extra);
    ++p;
    // Stops at the first byte that is no continuation, the closing zero included, so a cut-off
    // sequence does not run past the end of the text. The byte that stopped it is then decoded as
    // a new start.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) c = (c << 6) | (*p & 0x3F);
    if (extra != 0) continue;  // broken sequence: dropped
    int code = Cp437Code(c);
    if (code >= 0) codes += static_cast<uint8_t>(code);
  }
}

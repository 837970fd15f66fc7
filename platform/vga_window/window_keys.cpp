/*
 * Turns SDL input into PC key codes by two paths that complement each other. A key press is
 * matched against fixed cases and tables first, then against letters held with Alt or Ctrl; what
 * is left answers None, and any character it has is expected from the text path. That path decodes
 * the typed bytes one key at a time and appends their codes.
 */
#include "platform/vga_window/window_keys.h"

#include <cstring>

#include "platform/pc/pc_keys.h"

namespace {

struct KeyRow {
  SDL_Keycode sym;
  uint8_t ch;
  uint8_t scan;
};

// The keys the BIOS gives without a character, and the control keys.
constexpr KeyRow Keys[] = {
    {SDLK_RETURN, 13, 0},
    {SDLK_KP_ENTER, 13, 0},
    {SDLK_BACKSPACE, 8, 0},
    {SDLK_ESCAPE, 27, 0},
    {SDLK_TAB, 9, 0},
    {SDLK_UP, 0, ScanUp},
    {SDLK_DOWN, 0, ScanDown},
    {SDLK_LEFT, 0, ScanLeft},
    {SDLK_RIGHT, 0, ScanRight},
    {SDLK_HOME, 0, ScanHome},
    {SDLK_END, 0, ScanEnd},
    {SDLK_PAGEUP, 0, ScanPageUp},
    {SDLK_PAGEDOWN, 0, ScanPageDown},
    {SDLK_INSERT, 0, ScanInsert},
    {SDLK_DELETE, 0, ScanDelete},
    {SDLK_F1, 0, ScanF1},
    {SDLK_F2, 0, ScanF1 + 1},
    {SDLK_F3, 0, ScanF1 + 2},
    {SDLK_F4, 0, ScanF1 + 3},
    {SDLK_F5, 0, ScanF1 + 4},
    {SDLK_F6, 0, ScanF1 + 5},
    {SDLK_F7, 0, ScanF1 + 6},
    {SDLK_F8, 0, ScanF1 + 7},
    {SDLK_F9, 0, ScanF1 + 8},
    {SDLK_F10, 0, ScanF1 + 9},
    {SDLK_F11, 0, ScanF11},
    {SDLK_F12, 0, ScanF12},
};

// The keypad's keys with Num Lock off.
constexpr KeyRow KeypadKeys[] = {
    {SDLK_KP_8, 0, ScanUp},          {SDLK_KP_2, 0, ScanDown},     {SDLK_KP_4, 0, ScanLeft},
    {SDLK_KP_6, 0, ScanRight},       {SDLK_KP_7, 0, ScanHome},     {SDLK_KP_1, 0, ScanEnd},
    {SDLK_KP_9, 0, ScanPageUp},      {SDLK_KP_3, 0, ScanPageDown}, {SDLK_KP_0, 0, ScanInsert},
    {SDLK_KP_PERIOD, 0, ScanDelete},
};

WindowKey Found(const KeyRow& row) { return {WindowKeyKind::Key, row.ch, row.scan}; }

}  // namespace

WindowKey PcKeyFromSdl(SDL_Keycode sym, uint16_t mod) {
  const bool ctrl = mod & KMOD_CTRL;
  const bool alt = mod & KMOD_ALT;
  if (ctrl && (sym == SDLK_PAUSE || sym == SDLK_c)) return {WindowKeyKind::Break, 0, 0};
  // Tested before the table, whose Tab row ignores Shift and would give 9.
  if (sym == SDLK_TAB && (mod & KMOD_SHIFT)) return {WindowKeyKind::Key, 0, ScanShiftTab};
  for (const KeyRow& row : Keys) {
    if (row.sym == sym) return Found(row);
  }
  // With Num Lock on, the keypad's digits fall through to None and count as text, so one press of
  // 8 is not both Up and a digit.
  if (!(mod & KMOD_NUM)) {
    for (const KeyRow& row : KeypadKeys) {
      if (row.sym == sym) return Found(row);
    }
  }
  if (sym >= SDLK_a && sym <= SDLK_z) {
    int letter = sym - SDLK_a;
    // Alt is looked at before Ctrl, so Ctrl+Alt+letter gives the Alt code.
    if (alt) return {WindowKeyKind::Key, 0, AltScan(static_cast<uint8_t>('a' + letter))};
    // Ctrl+A gives 1 and Ctrl+Z 26; Ctrl+C does not get here, having returned Break above.
    if (ctrl) return {WindowKeyKind::Key, static_cast<uint8_t>(letter + 1), 0};
  }
  return {WindowKeyKind::None, 0, 0};
}

void PcKeysFromText(const char* text, std::basic_string<uint8_t>& codes) {
  const auto* b = reinterpret_cast<const uint8_t*>(text);
  size_t n = std::strlen(text);
  while (n > 0) {
    TypedKey key = TypedKeyAt(b, n);
    // A length of 0 would leave n as it is, and the loop would never end without this return.
    if (key.length == 0) return;  // cut short at the event's end: no character
    if (key.ch != 0) codes += key.ch;
    b += key.length;
    n -= key.length;
  }
}

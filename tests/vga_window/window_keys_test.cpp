// The window's key table: SDL's key presses to the PC's codes.
#include <gtest/gtest.h>

#include "platform/vga_window/window_keys.h"

namespace {

TEST(WindowKeys, KeyPressesGiveThePcsCodes) {
  struct Case {
    const char* name;
    SDL_Keycode sym;
    uint16_t mod;
    WindowKeyKind kind;
    uint8_t ch, scan;
  };
  // A key with a code of its own has it in ch with scan 0; an extended key has ch 0 and its code
  // in scan, so Tab is 9 but Shift+Tab is 0 and 0x0F. Ctrl with a letter gives its place in the
  // alphabet, A 1 to Z 26, except that Ctrl+C is a Break rather than 3. Keys that type a character
  // give None here.
  const Case cases[] = {
      {"Enter", SDLK_RETURN, 0, WindowKeyKind::Key, 13, 0},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, WindowKeyKind::Key, 13, 0},
      {"Backspace", SDLK_BACKSPACE, 0, WindowKeyKind::Key, 8, 0},
      {"Esc", SDLK_ESCAPE, 0, WindowKeyKind::Key, 27, 0},
      {"Tab", SDLK_TAB, 0, WindowKeyKind::Key, 9, 0},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, WindowKeyKind::Key, 0, 0x0F},
      {"Up", SDLK_UP, 0, WindowKeyKind::Key, 0, 0x48},
      {"Left", SDLK_LEFT, 0, WindowKeyKind::Key, 0, 0x4B},
      {"PgDn", SDLK_PAGEDOWN, 0, WindowKeyKind::Key, 0, 0x51},
      {"Delete", SDLK_DELETE, 0, WindowKeyKind::Key, 0, 0x53},
      {"F1", SDLK_F1, 0, WindowKeyKind::Key, 0, 0x3B},
      {"F10", SDLK_F10, 0, WindowKeyKind::Key, 0, 0x44},
      {"F12", SDLK_F12, 0, WindowKeyKind::Key, 0, 0x86},
      {"keypad 8, Num Lock off", SDLK_KP_8, 0, WindowKeyKind::Key, 0, 0x48},
      {"keypad 8, Num Lock on: a character", SDLK_KP_8, KMOD_NUM, WindowKeyKind::None, 0, 0},
      {"Alt+X", SDLK_x, KMOD_LALT, WindowKeyKind::Key, 0, 0x2D},
      {"Alt+Q", SDLK_q, KMOD_RALT, WindowKeyKind::Key, 0, 0x10},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, WindowKeyKind::Key, 1, 0},
      {"Ctrl+Z", SDLK_z, KMOD_RCTRL, WindowKeyKind::Key, 26, 0},
      {"Ctrl+C", SDLK_c, KMOD_LCTRL, WindowKeyKind::Break, 0, 0},
      {"Ctrl+Pause", SDLK_PAUSE, KMOD_RCTRL, WindowKeyKind::Break, 0, 0},
      {"Pause alone", SDLK_PAUSE, 0, WindowKeyKind::None, 0, 0},
      {"a: a character", SDLK_a, 0, WindowKeyKind::None, 0, 0},
      {"Shift+a: a character", SDLK_a, KMOD_LSHIFT, WindowKeyKind::None, 0, 0},
  };
  for (const Case& c : cases) {
    WindowKey key = PcKeyFromSdl(c.sym, c.mod);
    EXPECT_EQ(key.kind, c.kind) << c.name;
    // For Break and None the zeros in the table are only fillers, so ch and scan are not compared.
    if (c.kind == WindowKeyKind::Key) {
      EXPECT_EQ(key.ch, c.ch) << c.name;
      EXPECT_EQ(key.scan, c.scan) << c.name;
    }
  }
}

TEST(WindowKeys, TypedTextBecomesCodePage437) {
  struct Case {
    const char* text;
    std::basic_string<uint8_t> codes;
  };
  // The texts are UTF-8: C3 A9 is U+00E9, a single code 0x82, and the three bytes E2 96 91 are
  // U+2591, code 0xB0. Text with no code adds nothing and leaves its neighbours, as the last case
  // shows. Its literal is split because a hex escape would otherwise take the b as another digit.
  const Case cases[] = {
      {"A", {'A'}},
      {"~ ", {'~', ' '}},
      {"\xC3\xA9", {0x82}},      // é
      {"\xC3\x9F", {0xE1}},      // ß
      {"\xE2\x96\x91", {0xB0}},  // light shade
      {"\xE2\x82\xAC", {}},      // the euro sign: not in the code page
      {"\xC3", {}},              // a broken sequence
      {"a\xF0\x9F\x98\x80"
       "b",
       {'a', 'b'}},  // a character beyond the plane: dropped
  };
  for (const Case& c : cases) {
    // Starts empty for each case, so no codes carry over from the text before.
    std::basic_string<uint8_t> codes;
    PcKeysFromText(c.text, codes);
    EXPECT_EQ(codes, c.codes) << c.text;
  }
}

}  // namespace

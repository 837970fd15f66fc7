// The terminal and the window against one table: a typed character gives
// the same codes in both, and never acts as a control key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/terminal/key_decoder.h"
#include "platform/window/window_keys.h"

namespace {

std::vector<int> TerminalCodes(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.Expire();  // the bytes are all that comes
  std::vector<int> codes;
  for (int code; (code = decoder.TakeCode()) >= 0;) codes.push_back(code);
  return codes;
}

// As an SDL text input event brings them.
std::vector<int> WindowCodes(const std::string& text) {
  std::basic_string<uint8_t> codes;
  PcKeysFromText(text.c_str(), codes);
  return {codes.begin(), codes.end()};
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

struct Typed {
  std::string bytes;
  std::vector<int> codes;
};

std::string Utf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::vector<Typed> TypedCharacters() {
  std::vector<Typed> cases;
  // The glyphs of the control codes stand for Enter, Esc, Backspace...:
  // typed, they are no key at all. Code 0's glyph is the blank.
  for (int code = 1; code < 0x20; ++code) cases.push_back({Utf8(Cp437Glyphs[code]), {}});
  cases.push_back({"\xE2\x8C\x82", {}});  // ⌂, the glyph of 7Fh
  for (int code = 0x20; code < 0x7F; ++code) cases.push_back({std::string(1, static_cast<char>(code)), {code}});
  for (int code = 0x80; code <= 0xFF; ++code) cases.push_back({Utf8(Cp437Glyphs[code]), {code}});
  const Typed more[] = {
      {"\xE2\x99\xAA", {}},      // ♪, 0Dh's glyph: not Enter
      {"\xE2\x86\x90", {}},      // ←, 1Bh's glyph: not Esc
      {"\xE2\x97\x98", {}},      // ◘, 08h's glyph: not Backspace
      {"\xC3\xA9", {0x82}},      // é
      {"\xE2\x96\x91", {0xB0}},  // ░
      {"\xC2\xA0", {0xFF}},      // the no-break space
      {"\xC1\x81", {}},          // overlong 'A'
      {"\xC0\x8D", {}},          // overlong CR
      {"\xE0\x80\x9B", {}},      // overlong Esc in three bytes
      {"\xF0\x80\x80\x88", {}},  // overlong Backspace in four
      {"\xED\xA0\x80", {}},      // a surrogate, U+D800
      {"\xED\xBF\xBF", {}},      // U+DFFF
      {"\xF4\x90\x80\x80", {}},  // past U+10FFFF
      {"\xF5\x80\x80\x80", {}},  // no lead byte at all
      {"\xFF", {}},              // never in UTF-8
      {"\x80", {}},              // a continuation alone
      {"\xC3", {}},              // cut short
      {"\xE2\x96", {}},          // cut short
      {"\xE2\x82\xAC", {}},      // €: not in the code page
      {"\xF0\x9F\x98\x80", {}},  // beyond the first plane
      // A broken start takes nothing of the character after it.
      {std::string("\xC3") + "A", {'A'}},
      {std::string("\xE2\x99") + "\xC3\xA9", {0x82}},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));
  return cases;
}

TEST(TypedKeys, BothHostsGiveTheSameCodes) {
  for (const Typed& c : TypedCharacters()) {
    EXPECT_EQ(TerminalCodes(c.bytes), c.codes) << "terminal: " << Hex(c.bytes);
    EXPECT_EQ(WindowCodes(c.bytes), c.codes) << "window: " << Hex(c.bytes);
  }
}

TEST(TypedKeys, ADroppedCharacterTakesNothingAroundIt) {
  for (const Typed& c : TypedCharacters()) {
    std::vector<int> codes = {'x'};
    codes.insert(codes.end(), c.codes.begin(), c.codes.end());
    codes.push_back('y');
    std::string bytes = "x" + c.bytes + "y";
    EXPECT_EQ(TerminalCodes(bytes), codes) << "terminal: " << Hex(bytes);
    EXPECT_EQ(WindowCodes(bytes), codes) << "window: " << Hex(bytes);
  }
}

// The keys that come as key presses in the window and as bytes from the
// terminal: one scan code for each.
TEST(PcKeys, BothHostsGiveTheSameCodesForAKey) {
  struct Case {
    std::string bytes;
    SDL_Keycode sym;
    uint16_t mod;
  };
  std::vector<Case> cases = {
      {"\r", SDLK_RETURN, 0},      {"\x1bOM", SDLK_KP_ENTER, KMOD_NUM},
      {"\x7f", SDLK_BACKSPACE, 0}, {"\x1b", SDLK_ESCAPE, 0},
      {"\t", SDLK_TAB, 0},         {"\x1b[Z", SDLK_TAB, KMOD_LSHIFT},
      {"\x1b[A", SDLK_UP, 0},      {"\x1b[B", SDLK_DOWN, 0},
      {"\x1b[D", SDLK_LEFT, 0},    {"\x1b[C", SDLK_RIGHT, 0},
      {"\x1b[H", SDLK_HOME, 0},    {"\x1b[F", SDLK_END, 0},
      {"\x1b[5~", SDLK_PAGEUP, 0}, {"\x1b[6~", SDLK_PAGEDOWN, 0},
      {"\x1b[2~", SDLK_INSERT, 0}, {"\x1b[3~", SDLK_DELETE, 0},
      {"\x1bOP", SDLK_F1, 0},      {"\x1bOQ", SDLK_F2, 0},
      {"\x1bOR", SDLK_F3, 0},      {"\x1bOS", SDLK_F4, 0},
      {"\x1b[15~", SDLK_F5, 0},    {"\x1b[17~", SDLK_F6, 0},
      {"\x1b[18~", SDLK_F7, 0},    {"\x1b[19~", SDLK_F8, 0},
      {"\x1b[20~", SDLK_F9, 0},    {"\x1b[21~", SDLK_F10, 0},
      {"\x1b[23~", SDLK_F11, 0},   {"\x1b[24~", SDLK_F12, 0},
      {"\x1b[A", SDLK_KP_8, 0},    {"\x1b[3~", SDLK_KP_PERIOD, 0},
  };
  for (int letter = 0; letter < 26; ++letter) {
    std::string ctrl(1, static_cast<char>(letter + 1));
    if (letter == 'c' - 'a') continue;  // Ctrl+C is Ctrl-Break in the window
    if (letter != 'j' - 'a') cases.push_back({ctrl, SDLK_a + letter, KMOD_LCTRL});  // the terminal's LF is Enter
    cases.push_back({"\x1b" + std::string(1, static_cast<char>('a' + letter)), SDLK_a + letter, KMOD_LALT});
  }
  for (const Case& c : cases) {
    WindowKey key = PcKeyFromSdl(c.sym, c.mod);
    ASSERT_EQ(key.kind, WindowKeyKind::Key) << Hex(c.bytes);
    std::vector<int> window = {key.ch};
    if (key.ch == 0) window.push_back(key.scan);
    EXPECT_EQ(TerminalCodes(c.bytes), window) << Hex(c.bytes);
  }
}

}  // namespace

// The terminal and the window against one table: a typed character gives
// the same codes in both, and never acts as a control key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/terminal/key_decoder.h"
#include "platform/vga_window/window_keys.h"
#include "tests/support/table.h"

namespace {

// Runs one table of typed characters through two paths, KeyDecoder for the terminal's bytes and
// PcKeysFromText for the window's text, and holds both to the same expected codes. TypedCharacters
// builds the rows; one test takes them as they are, another puts a letter on either side of them.
// The key test has no expected codes of its own: what PcKeyFromSdl gives for a key press is what
// the terminal's bytes must give. Each row gets a fresh decoder, so no half-read sequence passes
// from one row to the next.
std::vector<int> TerminalCodes(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  // Rows such as a lone Esc or a character cut short stop where more bytes could still follow, so
  // the decoder has to be told that none will.
  decoder.Expire();  // the bytes are all that comes
  std::vector<int> codes;
  // Zero is a real code, the first of the two that a key without a character gives, so only a
  // negative value ends the loop.
  for (int code; (code = decoder.TakeCode()) >= 0;) codes.push_back(code);
  return codes;
}

// As an SDL text input event brings them.
std::vector<int> WindowCodes(const std::string& text) {
  std::basic_string<uint8_t> codes;
  // The codes are unsigned bytes, so FFh widens to 255 in the returned vector and compares equal
  // to the terminal's int.
  PcKeysFromText(text.c_str(), codes);
  return {codes.begin(), codes.end()};
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, since a signed byte above 7Fh would give a negative index into digits. Esc
  // O M comes out as "1B 4F 4D".
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string Utf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::string CodeName(int code) {
  static const char digits[] = "0123456789ABCDEF";
  // Good for codes 0 to FFh only, as a larger one would index past the 16 digits. 82h gives digits
  // 8 and 2, so "82h".
  return {digits[code >> 4], digits[code & 15], 'h'};
}

// Typed characters as UTF-8, and the codes GetKey returns for them.
using Typed = table::Case<std::string, std::vector<int>>;

std::vector<Typed> TypedCharacters() {
  std::vector<Typed> rows;
  // The glyphs of the control codes stand for Enter, Esc, Backspace...:
  // typed, they are no key at all. Code 0's glyph is the blank.
  for (int code = 1; code < 0x20; ++code) rows.push_back({"glyph of " + CodeName(code), Utf8(Cp437Glyphs[code]), {}});
  rows.push_back({"glyph of 7Fh", Utf8(Cp437Glyphs[0x7F]), {}});
  // Stops before 7Fh, whose glyph has its own row above and gives no code.
  for (int code = 0x20; code < 0x7F; ++code) rows.push_back({"ASCII", std::string(1, static_cast<char>(code)), {code}});
  // A round trip through the code page: the glyph of 82h is U+00E9, sent as C3 A9, and must come
  // back as 82h.
  for (int code = 0x80; code <= 0xFF; ++code)
    rows.push_back({"graphic " + CodeName(code), Utf8(Cp437Glyphs[code]), {code}});
  // These rows spell out their bytes, so they depend on neither Cp437Glyphs nor AppendUtf8. An
  // overlong form carries a valid value in too many bytes: C1 81 holds the bits 00001 and 000001,
  // which is 41h, yet must not give 'A'. In the last two rows the byte that breaks a sequence
  // starts the next character and must not be lost with it. The letter A is joined with + because
  // "\xC3A" would read as a single hex escape.
  const std::vector<Typed> more = {
      {"the music note, 0Dh's glyph: not Enter", "\xE2\x99\xAA", {}},
      {"the left arrow, 1Bh's glyph: not Esc", "\xE2\x86\x90", {}},
      {"the inverse bullet, 08h's glyph: not Backspace", "\xE2\x97\x98", {}},
      {"the house, 7Fh's glyph", "\xE2\x8C\x82", {}},
      {"e acute", "\xC3\xA9", {0x82}},
      {"light shade", "\xE2\x96\x91", {0xB0}},
      {"no-break space", "\xC2\xA0", {0xFF}},
      {"overlong 'A'", "\xC1\x81", {}},
      {"overlong CR", "\xC0\x8D", {}},
      {"overlong Esc in three bytes", "\xE0\x80\x9B", {}},
      {"overlong Backspace in four", "\xF0\x80\x80\x88", {}},
      {"surrogate U+D800", "\xED\xA0\x80", {}},
      {"surrogate U+DFFF", "\xED\xBF\xBF", {}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {}},
      {"no lead byte", "\xF5\x80\x80\x80", {}},
      {"a byte never in UTF-8", "\xFF", {}},
      {"a continuation alone", "\x80", {}},
      {"two bytes cut short", "\xC3", {}},
      {"three bytes cut short", "\xE2\x96", {}},
      {"the euro sign: not in the code page", "\xE2\x82\xAC", {}},
      {"beyond the first plane", "\xF0\x9F\x98\x80", {}},
      {"a broken start and a letter", std::string("\xC3") + "A", {'A'}},
      {"a broken start and e acute", std::string("\xE2\x99") + "\xC3\xA9", {0x82}},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

void ExpectBothHostsGive(const std::vector<Typed>& rows) {
  {
    // The braces end this trace before the window's run, so a failure names only the host it came
    // from.
    SCOPED_TRACE("terminal");
    table::ExpectEachMatches(rows, [](const Typed& row) { return TerminalCodes(row.input); });
  }
  {
    SCOPED_TRACE("window");
    table::ExpectEachMatches(rows, [](const Typed& row) { return WindowCodes(row.input); });
  }
}

TEST(TypedKeys, BothHostsGiveTheSameCodes) { ExpectBothHostsGive(TypedCharacters()); }

TEST(TypedKeys, ADroppedCharacterTakesNothingAroundIt) {
  std::vector<Typed> rows = TypedCharacters();
  for (Typed& row : rows) {
    // A sequence cut short is now broken by 'y' instead of by the end of input: C3 alone becomes
    // 'x', C3, 'y' and must give just 'x' and 'y'.
    row.input = "x" + row.input + "y";
    row.expected.insert(row.expected.begin(), 'x');
    row.expected.push_back('y');
  }
  ExpectBothHostsGive(rows);
}

// The keys that come as key presses in the window and as bytes from the
// terminal: one scan code for each.
TEST(PcKeys, BothHostsGiveTheSameCodesForAKey) {
  struct Case {
    std::string bytes;
    SDL_Keycode sym;
    uint16_t mod;
  };
  // The last two rows are keypad keys without Num Lock, which must match the Up and Delete keys.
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
  // Ctrl with a letter is the letter's place in the alphabet, so 'a' is 01h and 'z' 1Ah; Alt is
  // Esc followed by the letter. Ctrl+J alone is left out for 'j', while its Alt row stays; 'c'
  // loses both rows.
  for (int letter = 0; letter < 26; ++letter) {
    std::string ctrl(1, static_cast<char>(letter + 1));
    if (letter == 'c' - 'a') continue;  // Ctrl+C is Ctrl-Break in the window
    if (letter != 'j' - 'a') cases.push_back({ctrl, SDLK_a + letter, KMOD_LCTRL});  // the terminal's LF is Enter
    cases.push_back({"\x1b" + std::string(1, static_cast<char>('a' + letter)), SDLK_a + letter, KMOD_LALT});
  }
  for (const Case& c : cases) {
    WindowKey key = PcKeyFromSdl(c.sym, c.mod);
    ASSERT_EQ(key.kind, WindowKeyKind::Key) << Hex(c.bytes);
    // A key with a character gives that one code; a key without one gives 0 and then its scan
    // code.
    std::vector<int> window = {key.ch};
    if (key.ch == 0) window.push_back(key.scan);
    EXPECT_EQ(TerminalCodes(c.bytes), window) << Hex(c.bytes);
  }
}

}  // namespace

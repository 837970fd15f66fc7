// The Windows console's key events against the PC's codes: the same codes
// the terminal and the window give for the same keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console_windows/console_keys.h"
#include "platform/pc/pc_keys.h"
#include "tests/support/table.h"

namespace {

// Checks PcKeyFromConsole one key event at a time. Shown turns the resulting key into a short
// text, while Code and Extended build the expected text in the same form, so a row compares two
// strings and a failure can be read directly.
constexpr uint32_t Ctrl = ConsoleLeftCtrl;
constexpr uint32_t Alt = ConsoleLeftAlt;
// Windows reports AltGr as right Alt together with left Ctrl, so this shares a bit with Ctrl
// above. The AltGr row expects '@', neither a control code nor an Alt scan code.
constexpr uint32_t AltGr = ConsoleRightAlt | ConsoleLeftCtrl;

// "k ch,scan", "break" or "none", for a readable failure.
std::string Shown(ConsoleKey key) {
  if (key.kind == ConsoleKeyKind::None) return "none";
  if (key.kind == ConsoleKeyKind::Break) return "break";
  return "k " + std::to_string(key.ch) + "," + std::to_string(key.scan);
}

// Must match Shown to the letter: Code(13) is "k 13,0".
std::string Code(uint8_t ch) { return "k " + std::to_string(ch) + ",0"; }
// Extended keys carry character 0 and a scan code, so Alt+X with 0x2D reads "k 0,45".
std::string Extended(uint8_t scan) { return "k 0," + std::to_string(scan); }

TEST(ConsoleKeys, EventsGiveThePcCodes) {
  using KeyCase = table::Case<ConsoleKeyEvent, std::string>;
  // The input is virtual key, modifier state, character and whether the key is down; rows without
  // the last are presses.
  const std::vector<KeyCase> cases = {
      {"Enter", {0x0D, 0, u'\r'}, Code(13)},
      {"Esc", {0x1B, 0, 0x1B}, Code(27)},
      {"Backspace", {0x08, 0, 0x08}, Code(8)},
      {"Tab", {0x09, 0, u'\t'}, Code(9)},
      {"Shift+Tab", {0x09, ConsoleShift, u'\t'}, Extended(ScanShiftTab)},
      {"Up", {0x26, 0, 0}, Extended(ScanUp)},
      {"Up on the keypad, Num Lock off", {0x26, 0x20 /* Num Lock state */, 0}, Extended(ScanUp)},
      {"PgDn", {0x22, 0x0100 /* enhanced */, 0}, Extended(ScanPageDown)},
      {"Del", {0x2E, 0, 0}, Extended(ScanDelete)},
      {"F1", {0x70, 0, 0}, Extended(ScanF1)},
      {"F10", {0x79, 0, 0}, Extended(0x44)},
      {"F12", {0x7B, 0, 0}, Extended(ScanF12)},
      {"letter", {'A', 0, u'a'}, Code('a')},
      {"capital", {'A', ConsoleShift, u'A'}, Code('A')},
      {"character of the code page", {0xDE, 0, u'ä'}, Code(0x84)},
      {"character the code page lacks", {0xDE, 0, u'€'}, "none"},
      {"Alt+X", {'X', Alt, u'x'}, Extended(0x2D)},
      {"Alt+1", {'1', Alt, u'1'}, Extended(0x78)},
      {"AltGr types its character", {'Q', AltGr, u'@'}, Code('@')},
      {"Ctrl+C is Ctrl-Break", {'C', Ctrl, 3}, "break"},
      {"Ctrl+Break", {0x03, Ctrl, 0}, "break"},
      {"Ctrl+A", {'A', Ctrl, 1}, Code(1)},
      {"Shift alone", {0x10, ConsoleShift, 0}, "none"},
      {"a key let go", {'A', 0, u'a', false}, "none"},
      {"Alt let go with a character made on the keypad", {0x12, 0, u'é', false}, Code(0x82)},
      {"a glyph of a control code types nothing", {0xDE, 0, u'♪'}, "none"},
  };
  table::ExpectEachMatches(cases, [](const KeyCase& c) { return Shown(PcKeyFromConsole(c.input)); });
}

}  // namespace

// Outside the unnamed namespace, so that GoogleTest finds it through the event's own type. The
// character prints as a number: 'a' is 97.
void PrintTo(const ConsoleKeyEvent& e, std::ostream* os) {
  *os << "vk " << e.virtual_key << " state " << e.modifiers << " char " << static_cast<int>(e.ch)
      << (e.down ? " down" : " up");
}

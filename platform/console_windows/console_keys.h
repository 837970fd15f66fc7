// The PC's key codes for the Windows console's key events: the virtual key,
// the modifiers and the character the console reports for a key pressed.
// Pure, so a table test runs on every system.
#pragma once
#include <cstdint>

// What a key event carries, in the console's own values (KEY_EVENT_RECORD).
struct ConsoleKeyEvent {
  uint16_t virtual_key;  // wVirtualKeyCode
  uint32_t modifiers;    // dwControlKeyState
  char16_t ch;           // uChar.UnicodeChar; 0 when the key types none
  bool down = true;      // bKeyDown
};

// dwControlKeyState's bits.
constexpr uint32_t ConsoleRightAlt = 0x0001;
constexpr uint32_t ConsoleLeftAlt = 0x0002;
constexpr uint32_t ConsoleRightCtrl = 0x0004;
constexpr uint32_t ConsoleLeftCtrl = 0x0008;
constexpr uint32_t ConsoleShift = 0x0010;

enum class ConsoleKeyKind {
  None,  // nothing for the PC: a key up, a modifier alone, a character code page 437 lacks
  Key,
  Break,  // Ctrl-Break: Ctrl+C, as on the PC (processed input is off)
};

struct ConsoleKey {
  ConsoleKeyKind kind;
  uint8_t ch;    // 0: extended key
  uint8_t scan;  // with ch 0
};

ConsoleKey PcKeyFromConsole(const ConsoleKeyEvent& event);

// The PC's key codes for SDL's key events: one table for the keys that
// have no character, and the typed characters of text input as the
// terminal takes them.
#pragma once
#include <SDL_keycode.h>

#include <cstdint>
#include <string>

enum class WindowKeyKind {
  None,  // nothing for the PC, or a character that comes as text input
  Key,
  Break,  // Ctrl-Break: Ctrl+Pause, and Ctrl+C as on the PC
};

struct WindowKey {
  WindowKeyKind kind;
  uint8_t ch;    // 0: extended key
  uint8_t scan;  // with ch 0
};

// The PC's key for a key press with the modifiers SDL reports.
WindowKey PcKeyFromSdl(SDL_Keycode sym, uint16_t mod);
// Appends the character codes of the keys typed as the UTF-8 text of a
// text input event. A character that gives no key (see TypedKeyAt) is
// dropped: the control keys come as key presses.
void PcKeysFromText(const char* text, std::basic_string<uint8_t>& codes);

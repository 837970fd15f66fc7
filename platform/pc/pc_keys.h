// The PC keyboard's codes as the BIOS hands them out: a character code, or
// 0 and a scan code for an extended key. The terminal and the window give
// the same codes for the same key through these.
#pragma once
#include <cstddef>
#include <cstdint>

// Scan codes of the extended keys.
constexpr uint8_t ScanCtrlAt = 0x03;
constexpr uint8_t ScanShiftTab = 0x0F;
constexpr uint8_t ScanF1 = 0x3B;  // F1..F10 are 3Bh..44h
constexpr uint8_t ScanHome = 0x47;
constexpr uint8_t ScanUp = 0x48;
constexpr uint8_t ScanPageUp = 0x49;
constexpr uint8_t ScanLeft = 0x4B;
constexpr uint8_t ScanRight = 0x4D;
constexpr uint8_t ScanEnd = 0x4F;
constexpr uint8_t ScanDown = 0x50;
constexpr uint8_t ScanPageDown = 0x51;
constexpr uint8_t ScanInsert = 0x52;
constexpr uint8_t ScanDelete = 0x53;
constexpr uint8_t ScanF11 = 0x85;
constexpr uint8_t ScanF12 = 0x86;

// The scan code Alt gives with the key of character ch: a letter (either
// case), a top-row digit or a punctuation key; 0 for any other.
uint8_t AltScan(uint8_t ch);

// A character typed as text, at the start of UTF-8 bytes.
struct TypedKey {
  size_t length;  // the bytes it takes; 0: a valid beginning the bytes do not finish
  uint8_t ch;     // its character code; 0: it gives no key
};

// The key of the character at the start of the n > 0 bytes b: its code
// page 437 code, 20h..7Eh or 80h..FFh. A character the code page lacks,
// the glyph of a control code ("♪" is drawn for Enter's code, not typed
// as Enter) and bytes that are no strict UTF-8 give none: typed text never
// acts as a control key. Those come from key presses and control bytes.
TypedKey TypedKeyAt(const uint8_t* b, size_t n);

#include "platform/console_windows/console_keys.h"

#include <string>

#include "platform/base/utf8.h"
#include "platform/pc/pc_keys.h"

namespace {

// Windows' virtual-key codes (VK_...).
constexpr uint16_t VkBack = 0x08, VkTab = 0x09, VkReturn = 0x0D, VkMenu = 0x12, VkEscape = 0x1B;
constexpr uint16_t VkCancel = 0x03;  // Ctrl+Break
constexpr uint16_t VkF1 = 0x70, VkF10 = 0x79, VkF11 = 0x7A, VkF12 = 0x7B;

struct KeyRow {
  uint16_t virtual_key;
  uint8_t ch;
  uint8_t scan;
};

// The keys the BIOS gives without a character, and the control keys. The
// keypad's keys with Num Lock off report the same virtual keys.
constexpr KeyRow Keys[] = {
    {VkReturn, 13, 0},     {VkBack, 8, 0},        {VkEscape, 27, 0},     {VkTab, 9, 0},
    {0x26, 0, ScanUp},     {0x28, 0, ScanDown},   {0x25, 0, ScanLeft},   {0x27, 0, ScanRight},
    {0x24, 0, ScanHome},   {0x23, 0, ScanEnd},    {0x21, 0, ScanPageUp}, {0x22, 0, ScanPageDown},
    {0x2D, 0, ScanInsert}, {0x2E, 0, ScanDelete}, {VkF11, 0, ScanF11},   {VkF12, 0, ScanF12},
};

constexpr ConsoleKey Nothing = {ConsoleKeyKind::None, 0, 0};

ConsoleKey Typed(uint8_t ch) { return {ConsoleKeyKind::Key, ch, 0}; }
ConsoleKey Extended(uint8_t scan) { return {ConsoleKeyKind::Key, 0, scan}; }

// A character as the terminal takes a typed one: its code page 437 code.
ConsoleKey TypedCharacter(char16_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return Nothing;  // half of a character outside the code page
  std::string utf8;
  AppendUtf8(utf8, c);
  TypedKey key = TypedKeyAt(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  return key.ch != 0 ? Typed(key.ch) : Nothing;
}

}  // namespace

ConsoleKey PcKeyFromConsole(const ConsoleKeyEvent& e) {
  // A character made with Alt and the keypad's digits comes as Alt is let go.
  if (!e.down) return e.virtual_key == VkMenu && e.ch != 0 ? TypedCharacter(e.ch) : Nothing;
  const bool ctrl = (e.modifiers & (ConsoleLeftCtrl | ConsoleRightCtrl)) != 0;
  const bool alt = (e.modifiers & (ConsoleLeftAlt | ConsoleRightAlt)) != 0;
  // Right Alt with Ctrl is AltGr: the character it types.
  const bool alt_gr = alt && ctrl;
  if (ctrl && !alt && (e.virtual_key == 'C' || e.virtual_key == VkCancel)) return {ConsoleKeyKind::Break, 0, 0};
  if (e.virtual_key == VkTab && (e.modifiers & ConsoleShift) != 0) return Extended(ScanShiftTab);
  for (const KeyRow& row : Keys) {
    if (row.virtual_key == e.virtual_key) return {ConsoleKeyKind::Key, row.ch, row.scan};
  }
  if (e.virtual_key >= VkF1 && e.virtual_key <= VkF10)
    return Extended(static_cast<uint8_t>(ScanF1 + e.virtual_key - VkF1));
  if (alt && !alt_gr) {
    // The key's own character, whatever Shift makes of it.
    uint16_t vk = e.virtual_key;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return Extended(AltScan(static_cast<uint8_t>(vk)));
    if (e.ch > 0x20 && e.ch < 0x7F) {
      if (uint8_t scan = AltScan(static_cast<uint8_t>(e.ch))) return Extended(scan);
    }
    return Nothing;
  }
  // Ctrl with a letter: its control code, as the BIOS gives it.
  if (ctrl && !alt && e.virtual_key >= 'A' && e.virtual_key <= 'Z')
    return Typed(static_cast<uint8_t>(e.virtual_key - 'A' + 1));
  if (e.ch < 0x20) return Nothing;
  return TypedCharacter(e.ch);
}

// A Pascal-style short string: up to Capacity characters (at most 255) kept
// in place, so composing a path allocates nothing. Characters are code
// page 437 codes; text beyond the capacity is cut off.
#pragma once
#include <cstdint>
#include <string_view>

template <int Capacity>
struct ShortString {
  static_assert(Capacity >= 1 && Capacity <= 255);
  uint8_t length = 0;
  char chars[Capacity] = {};

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: reads like Pascal assignment

  void Assign(std::string_view text) {
    length = 0;
    Append(text);
  }
  void Append(std::string_view text) {
    for (char c : text) {
      if (length == Capacity) break;
      chars[length++] = c;
    }
  }
  void Append(uint8_t c) {
    if (length < Capacity) chars[length++] = static_cast<char>(c);
  }
  void RemoveLast() {
    if (length > 0) --length;
  }
  std::string_view View() const { return {chars, length}; }
  operator std::string_view() const { return View(); }  // NOLINT
};

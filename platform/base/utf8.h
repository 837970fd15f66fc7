// Strict UTF-8, as terminals, host file names and the trace carry text:
// no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

void AppendUtf8(std::string& out, char32_t c);

enum class Utf8Status { Complete, Incomplete, Malformed };

struct Utf8Char {
  Utf8Status status;
  char32_t c;     // the code point when Complete
  size_t length;  // Complete: its bytes; Malformed: the bytes that belong to no character (at least 1)
};

// The character at the start of the n > 0 bytes b. Incomplete: a valid
// beginning that n bytes do not finish.
Utf8Char DecodeUtf8(const uint8_t* b, size_t n);

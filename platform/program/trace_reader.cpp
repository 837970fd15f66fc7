/*
 * Parses trace lines back into events and screens by recursive descent. The helpers share one
 * Reader, move its position past what they accept and return false at a mismatch, which ends the
 * parse of that line. TakeArray and TakeObject handle the punctuation and leave each item or value
 * to a callback that must consume it. ParseTraceEvent drives them for one line; ParseTracedScreen
 * and ReadTracedScreens build on it and insist on a screen.
 */
#include "platform/program/trace_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/base/utf8.h"

namespace {

// The JSON of a trace line: objects, arrays, strings and integers, read
// strictly, never past the line's end.
struct Reader {
  // A view, not a copy, so the line must outlive the Reader. The position never passes its size,
  // or the substr in SkipValue would throw.
  std::string_view s;
  size_t at = 0;
};

constexpr int MaxDepth = 8;  // a trace nests two deep; more is no trace

void SkipBlanks(Reader& r) {
  while (r.at < r.s.size() && (r.s[r.at] == ' ' || r.s[r.at] == '\t')) ++r.at;
}

// On a mismatch only blanks are consumed, so the caller can go on to try something else, as
// TakeArray does after looking for an early "]".
bool Take(Reader& r, char c) {
  SkipBlanks(r);
  if (r.at >= r.s.size() || r.s[r.at] != c) return false;
  ++r.at;
  return true;
}

bool Peek(Reader& r, char c) {
  SkipBlanks(r);
  return r.at < r.s.size() && r.s[r.at] == c;
}

bool TakeNumber(Reader& r, int& value) {
  SkipBlanks(r);
  bool negative = r.at < r.s.size() && r.s[r.at] == '-';
  if (negative) ++r.at;
  size_t start = r.at;
  long v = 0;
  // Nine digits at most keep the value within int: in 1234567890 the loop stops before the 0, and
  // that leftover digit fails the number.
  while (r.at < r.s.size() && r.s[r.at] >= '0' && r.s[r.at] <= '9' && r.at - start < 9)
    v = v * 10 + (r.s[r.at++] - '0');
  if (r.at == start || (r.at < r.s.size() && r.s[r.at] >= '0' && r.s[r.at] <= '9')) return false;
  value = static_cast<int>(negative ? -v : v);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A string into out (when given): the trace escapes only quote and
// backslash, but any JSON escape of the basic plane is taken.
bool TakeString(Reader& r, std::string* out) {
  if (!Take(r, '"')) return false;
  for (;;) {
    if (r.at >= r.s.size()) return false;
    char c = r.s[r.at++];
    if (c == '"') return true;
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') {
      if (out) *out += c;
      continue;
    }
    if (r.at >= r.s.size()) return false;
    char e = r.s[r.at++];
    // An unknown letter maps to itself, so plain != e below holds only for the five control
    // escapes: \n gives a newline, \q is refused.
    char plain = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
    if (e == 'u') {
      if (r.at + 4 > r.s.size()) return false;
      char32_t cp = 0;
      for (int i = 0; i < 4; ++i) {
        int d = HexDigit(r.s[r.at++]);
        if (d < 0) return false;
        cp = cp * 16 + static_cast<char32_t>(d);
      }
      // Surrogate pairs are not joined, and half of one is no character, so either half fails the
      // string.
      if (cp >= 0xD800 && cp <= 0xDFFF) return false;
      if (out) AppendUtf8(*out, cp);
    } else if (e == '"' || e == '\\' || e == '/' || plain != e) {
      if (out) *out += plain;
    } else {
      return false;
    }
  }
}

// Reads "[" item ("," item)* "]" or "[]", each item by take.
template <typename Item>
bool TakeArray(Reader& r, Item take) {
  if (!Take(r, '[')) return false;
  if (Take(r, ']')) return true;
  do {
    if (!take()) return false;
  } while (Take(r, ','));
  return Take(r, ']');
}

// Reads "{" "key" ":" value ... "}", each value by field(key).
template <typename Field>
bool TakeObject(Reader& r, Field field) {
  if (!Take(r, '{')) return false;
  if (Take(r, '}')) return true;
  do {
    std::string key;
    if (!TakeString(r, &key) || !Take(r, ':') || !field(key)) return false;
  } while (Take(r, ','));
  return Take(r, '}');
}

// Passes over any value: a field this reader does not know.
bool SkipValue(Reader& r, int depth) {
  // Bounds the recursion, so deep nesting cannot exhaust the stack; callers start at 1 or 2, by
  // how deep they already are.
  if (depth > MaxDepth) return false;
  if (Peek(r, '"')) return TakeString(r, nullptr);
  if (Peek(r, '[')) return TakeArray(r, [&] { return SkipValue(r, depth + 1); });
  if (Peek(r, '{')) return TakeObject(r, [&](const std::string&) { return SkipValue(r, depth + 1); });
  for (std::string_view word : {"true", "false", "null"}) {
    if (r.s.substr(r.at, word.size()) == word) {
      r.at += word.size();
      return true;
    }
  }
  int ignored = 0;
  return TakeNumber(r, ignored);
}

bool TakePair(Reader& r, int& first, int& second) {
  return Take(r, '[') && TakeNumber(r, first) && Take(r, ',') && TakeNumber(r, second) && Take(r, ']');
}

// One row of "cells": 80 cells of four hex digits, character then attribute.
bool TakeCellRow(Reader& r, TextCell (&row)[ScreenColumns]) {
  std::string hex;
  // The exact length, 320 digits for 80 columns, keeps the indexing below inside the string.
  if (!TakeString(r, &hex) || hex.size() != ScreenColumns * 4) return false;
  for (int column = 0; column < ScreenColumns; ++column) {
    int d[4];
    for (int i = 0; i < 4; ++i) {
      d[i] = HexDigit(hex[static_cast<size_t>(column * 4 + i)]);
      if (d[i] < 0) return false;
    }
    // The digits 4107 give character 0x41 with attribute 0x07.
    row[column] = {static_cast<uint8_t>(d[0] * 16 + d[1]), static_cast<uint8_t>(d[2] * 16 + d[3])};
  }
  return true;
}

// Cursor, text and cells must all be there; without colours the struct's defaults stay.
bool TakeScreen(Reader& r, TracedScreen& screen) {
  bool cursor = false, text = false, cells = false;
  bool ok = TakeObject(r, [&](const std::string& key) {
    if (key == "cursor") return cursor = TakePair(r, screen.cursorColumn, screen.cursorRow);
    if (key == "colours") return TakePair(r, screen.foreground, screen.background);
    if (key == "text") {
      int row = 0;
      // The row test comes before the index is used, so an extra row fails instead of landing past
      // the array; the count afterwards refuses too few.
      return text = TakeArray(r, [&] { return row < ScreenRows && TakeString(r, &screen.text[row++]); }) &&
                    row == ScreenRows;
    }
    if (key == "cells") {
      int row = 0;
      return cells = TakeArray(r, [&] { return row < ScreenRows && TakeCellRow(r, screen.cells[row++]); }) &&
                     row == ScreenRows;
    }
    return SkipValue(r, 2);
  });
  return ok && cursor && text && cells;
}

}  // namespace

bool ParseTraceEvent(std::string_view line, TraceEvent& event) {
  Reader r{line};
  // Drops what a reused event held; after a false return it may be partly filled.
  event = TraceEvent{};
  bool named = false;
  bool ok = TakeObject(r, [&](const std::string& key) {
    if (key == "event") return named = TakeString(r, &event.event);
    if (key == "code") return TakeNumber(r, event.code);
    if (key == "hz") return TakeNumber(r, event.hz);
    if (key == "ms") return TakeNumber(r, event.ms);
    if (key == "screen") return TakeScreen(r, event.screen.emplace());
    return SkipValue(r, 1);
  });
  SkipBlanks(r);
  return ok && named && r.at == line.size();
}

// Parses into a local event, so screen stays untouched when the line fails.
bool ParseTracedScreen(std::string_view line, TracedScreen& screen) {
  TraceEvent event;
  if (!ParseTraceEvent(line, event) || !event.screen) return false;
  screen = *event.screen;
  return true;
}

// Appends to screens without clearing it; those read before a broken line stay. err must not be
// null.
bool ReadTracedScreens(const char* path, std::vector<TraceEvent>& screens, std::string* err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *err = std::string("cannot read ") + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A plain text search spares parsing the other lines; it relies on the writer putting no
    // blanks there and another field first.
    if (line.find(",\"screen\":") == std::string::npos) continue;
    TraceEvent event;
    if (!ParseTraceEvent(line, event) || !event.screen) {
      *err = std::string(path) + ":" + std::to_string(number) + ": not a screen of the trace";
      return false;
    }
    screens.push_back(std::move(event));
  }
  return true;
}

#include "platform/terminal/key_decoder.h"

#include <cstring>

#include "platform/pc/pc_keys.h"

namespace {

// F6..F10 follow F1..F5 on the PC, but not in the VT220's numbers.
constexpr uint8_t ScanF6 = ScanF1 + 5;

// What the bytes at the front stand for. consumed 0: not decided yet.
struct Match {
  size_t consumed;
  int ch;        // key's character code; -1: the bytes are dropped
  uint8_t scan;  // with ch 0
};

constexpr Match NeedMore = {0, -1, 0};
constexpr Match Drop(size_t n) { return {n, -1, 0}; }
constexpr Match Char(size_t n, uint8_t ch) { return {n, ch, 0}; }
constexpr Match Extended(size_t n, uint8_t scan) { return {n, 0, scan}; }

// The VT220 keys: ESC [ n ~ (rxvt also ends them with $, ^ or @ for modifiers).
uint8_t NumberedKeyScan(int n) {
  switch (n) {
    case 1:
    case 7:
      return ScanHome;
    case 2:
      return ScanInsert;
    case 3:
      return ScanDelete;
    case 4:
    case 8:
      return ScanEnd;
    case 5:
      return ScanPageUp;
    case 6:
      return ScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(ScanF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(ScanF6 + n - 17);
    case 23:
      return ScanF11;
    case 24:
      return ScanF12;
    default:
      return 0;
  }
}

// The final letter of a cursor-key sequence, CSI or SS3 form alike.
uint8_t CursorKeyScan(uint8_t final) {
  switch (final) {
    case 'A':
    case 'a':
      return ScanUp;
    case 'B':
    case 'b':
      return ScanDown;
    case 'C':
    case 'c':
      return ScanRight;
    case 'D':
    case 'd':
      return ScanLeft;
    case 'H':
      return ScanHome;
    case 'F':
      return ScanEnd;
    default:
      return 0;
  }
}

// ESC [ ... : parameters, then one final byte. Modifiers are ignored.
Match MatchCsi(const uint8_t* b, size_t n, bool expired) {
  if (n == 2) return expired ? Extended(2, AltScan('[')) : NeedMore;
  if (b[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (n == 3) return expired ? Drop(3) : NeedMore;
    if (b[3] >= 'A' && b[3] <= 'E') return Extended(4, static_cast<uint8_t>(ScanF1 + b[3] - 'A'));
    return (b[3] >= 0x20 && b[3] < 0x7F) ? Drop(4) : Drop(3);
  }
  size_t end = 2;
  while (end < n && b[end] >= 0x30 && b[end] <= 0x3F) ++end;
  size_t params_end = end;
  while (end < n && b[end] >= 0x20 && b[end] <= 0x2F && b[end] != '$') ++end;
  if (end == n) return expired ? Drop(n) : NeedMore;
  uint8_t final = b[end];
  // Another byte breaks the sequence off: drop what came, decode that byte anew.
  if ((final < 0x40 || final > 0x7E) && final != '$') return Drop(end);
  size_t consumed = end + 1;
  if (params_end != end) return Drop(consumed);

  int param[2] = {-1, -1};
  int count = 0;
  for (size_t i = 2; i < params_end; ++i) {
    uint8_t c = b[i];
    if (c >= '0' && c <= '9') {
      if (count < 2 && param[count] < 10000) param[count] = (param[count] < 0 ? 0 : param[count] * 10) + (c - '0');
    } else if (c == ';') {
      ++count;
    } else {
      return Drop(consumed);  // private forms (mouse, replies): not keys
    }
  }

  if (uint8_t scan = CursorKeyScan(final)) return Extended(consumed, scan);
  switch (final) {
    case 'Z':
      return Extended(consumed, ScanShiftTab);
    case 'P':
    case 'Q':
    case 'S':
      if (param[0] <= 1) return Extended(consumed, static_cast<uint8_t>(ScanF1 + (final == 'S' ? 3 : final - 'P')));
      break;
    case 'R':
      // Only with a modifier: ESC [ row ; column R is a late cursor report.
      if (param[0] == 1 && param[1] >= 2) return Extended(consumed, ScanF1 + 2);
      break;
    case '~':
    case '^':
    case '$':
    case '@':
      if (uint8_t scan = NumberedKeyScan(param[0])) return Extended(consumed, scan);
      break;
    default:
      break;
  }
  return Drop(consumed);
}

// ESC O ... : the application-mode cursor keys and xterm's F1..F4.
Match MatchSs3(const uint8_t* b, size_t n, bool expired) {
  if (n == 2) return expired ? Extended(2, AltScan('O')) : NeedMore;
  size_t end = 2;
  while (end < n && b[end] >= 0x30 && b[end] <= 0x3F) ++end;
  if (end == n) return expired ? Drop(n) : NeedMore;
  uint8_t final = b[end];
  if (final < 0x40 || final > 0x7E) return Drop(end);
  size_t consumed = end + 1;
  if (uint8_t scan = CursorKeyScan(final)) return Extended(consumed, scan);
  if (final >= 'P' && final <= 'S') return Extended(consumed, static_cast<uint8_t>(ScanF1 + final - 'P'));
  if (final == 'M') return Char(consumed, 13);  // keypad Enter
  return Drop(consumed);
}

Match MatchBytes(const uint8_t* b, size_t n, bool expired);

Match MatchEscape(const uint8_t* b, size_t n, bool expired) {
  if (n == 1) return expired ? Char(1, 27) : NeedMore;
  uint8_t next = b[1];
  if (next == '[') return MatchCsi(b, n, expired);
  if (next == 'O') return MatchSs3(b, n, expired);
  if (next == 0x1B) {
    // ESC ESC [ ...: Alt with a cursor or function key; otherwise two Escs.
    if (n == 2) return expired ? Char(1, 27) : NeedMore;
    if (b[2] == '[' || b[2] == 'O') {
      Match inner = MatchBytes(b + 1, n - 1, expired);
      if (inner.consumed == 0) return NeedMore;
      return {inner.consumed + 1, inner.ch, inner.scan};
    }
    return Char(1, 27);
  }
  // Esc and then a control key or a non-ASCII character: two keys.
  if (next < 0x20 || next >= 0x7F) return Char(1, 27);
  if (next == ' ') return Char(2, ' ');  // Alt+Space gives a blank, as on the PC
  if (uint8_t scan = AltScan(next)) return Extended(2, scan);
  return Drop(2);
}

// A character typed as text, printable ASCII or UTF-8, as the window takes
// it too: the glyph of a control code or a broken sequence is no key.
Match MatchTyped(const uint8_t* b, size_t n, bool expired) {
  TypedKey key = TypedKeyAt(b, n);
  if (key.length == 0) return expired ? Drop(n) : NeedMore;
  return key.ch ? Char(key.length, key.ch) : Drop(key.length);
}

Match MatchBytes(const uint8_t* b, size_t n, bool expired) {
  uint8_t c = b[0];
  if (c == 0x1B) return MatchEscape(b, n, expired);
  // The control bytes are the terminal's own keys (Enter, Tab, Ctrl+letter).
  if (c >= 0x20 && c != 127) return MatchTyped(b, n, expired);
  if (c == 0) return Extended(1, ScanCtrlAt);  // Ctrl-@, as the PC gives it
  if (c == 127) return Char(1, 8);             // the Backspace key of most terminals
  return Char(1, c);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (char byte : bytes) {
    uint8_t b = static_cast<uint8_t>(byte);
    if (skipping_) {
      if (b >= 0x20 && b <= 0x3F) continue;
      skipping_ = false;
      if (b >= 0x40 && b <= 0x7E) continue;  // the final byte of the dropped sequence
    }
    pending_[pending_length_++] = b;
    Decode(false);
    if (pending_length_ == PendingCapacity) {
      // No key is this long: drop it, and its rest as it comes.
      pending_length_ = 0;
      skipping_ = true;
    }
  }
}

void KeyDecoder::Expire() {
  Decode(true);
  skipping_ = false;
}

void KeyDecoder::Decode(bool expired) {
  size_t at = 0;
  while (at < pending_length_) {
    Match m = MatchBytes(pending_ + at, pending_length_ - at, expired);
    if (m.consumed == 0) break;
    bool single = m.consumed == 1;
    uint8_t first = pending_[at];
    at += m.consumed;
    if (single && first == 10) {
      if (!after_cr_) Push({13, 0});  // LF is Enter too, but CR LF is one Enter
    } else if (m.ch >= 0) {
      Push({static_cast<uint8_t>(m.ch), m.scan});
    }
    after_cr_ = single && first == 13;
  }
  std::memmove(pending_, pending_ + at, pending_length_ - at);
  pending_length_ -= at;
}

void KeyDecoder::Push(Key key) {
  if (count_ == Capacity) return;  // the buffer is full: the key is lost, as on the PC
  keys_[(first_ + count_) % Capacity] = key;
  ++count_;
}

int KeyDecoder::TakeCode() {
  if (scan_due_ >= 0) {
    int scan = scan_due_;
    scan_due_ = -1;
    return scan;
  }
  if (count_ == 0) return -1;
  Key key = keys_[first_];
  first_ = (first_ + 1) % Capacity;
  --count_;
  if (key.ch == 0) scan_due_ = key.scan;
  return key.ch;
}

void KeyDecoder::Discard() {
  count_ = 0;
  scan_due_ = -1;
}

bool TakeCursorReport(std::string& bytes, int& row, int& column) {
  for (size_t start = 0; start + 1 < bytes.size(); ++start) {
    if (bytes[start] != '\x1b' || bytes[start + 1] != '[') continue;
    size_t i = start + 2;
    int numbers[2] = {0, 0};
    bool ok = true;
    for (int k = 0; k < 2 && ok; ++k) {
      size_t digits_start = i;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
        if (numbers[k] < 100000) numbers[k] = numbers[k] * 10 + (bytes[i] - '0');
        ++i;
      }
      char want = k == 0 ? ';' : 'R';
      ok = i > digits_start && i < bytes.size() && bytes[i] == want;
      ++i;
    }
    if (!ok) continue;
    bytes.erase(start, i - start);
    row = numbers[0];
    column = numbers[1];
    return true;
  }
  return false;
}

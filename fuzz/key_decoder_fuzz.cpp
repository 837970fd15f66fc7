// The terminal's key decoder under any byte stream, fed in any pieces, with
// the escape delay passing at any point: only codes a PC keyboard can give
// come out, an extended key always as 0 and then its scan code, at most a
// buffer's worth of keys waits, and once the delay has passed nothing is
// left half-decoded (the terminal host would otherwise wait on it forever).
//
// Input: a list of steps. A step byte's low two bits choose Feed (the next
// 1..64 bytes, by the other six bits), Expire, TakeCode (up to 1..64 codes),
// or Discard.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace {

// The scan codes the PC BIOS hands out with character code 0.
bool IsExtendedScan(int scan) {
  if (scan == 1 || scan == 3 || scan == 14 || scan == 15) return true;  // Alt-Esc, Ctrl-@, Alt-BS, Shift-Tab
  if (scan >= 16 && scan <= 28) return true;                            // Alt Q..], Alt-Enter
  if (scan >= 30 && scan <= 41) return true;                            // Alt A..`
  if (scan >= 43 && scan <= 53) return true;                            // Alt \ .. /
  if (scan == 55) return true;                                          // Alt keypad *
  if (scan >= 59 && scan <= 68) return true;                            // F1..F10
  if (scan >= 71 && scan <= 83) return true;                            // cursor block, keypad
  return scan >= 84 && scan <= 166;                                     // shifted F keys, Alt digits, F11/F12, ...
}

[[noreturn]] void Fault(const char* what, int code) {
  std::fprintf(stderr, "key decoder: %s (code %d)\n", what, code);
  std::abort();
}

struct Checker {
  KeyDecoder decoder;
  bool scan_due = false;  // a 0 was taken: the next code is a scan code
  int taken = 0;          // codes taken since keys last came in

  void Take(int limit) {
    for (int i = 0; i < limit; ++i) {
      int code = decoder.TakeCode();
      if (code < 0) {
        if (scan_due) Fault("an extended key without its scan code", code);
        return;
      }
      if (code > 255) Fault("a code above 255", code);
      if (scan_due) {
        if (!IsExtendedScan(code)) Fault("a scan code no PC key gives", code);
        scan_due = false;
      } else {
        scan_due = code == 0;
      }
      // At most Capacity keys wait, each at most two codes (and the scan
      // code of one half taken before).
      if (++taken > 2 * KeyDecoder::Capacity + 1) Fault("more keys than the buffer holds", taken);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Checker c;
  size_t at = 0;
  while (at < size) {
    uint8_t step = data[at++];
    int amount = (step >> 2) + 1;
    switch (step & 3) {
      case 0: {
        size_t n = std::min(static_cast<size_t>(amount), size - at);
        c.decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + at), n));
        c.taken = 0;
        at += n;
        break;
      }
      case 1:
        c.decoder.Expire();
        c.taken = 0;
        if (c.decoder.Unfinished()) Fault("bytes still waiting after the escape delay", 0);
        break;
      case 2:
        c.Take(amount);
        break;
      default:
        c.decoder.Discard();
        c.scan_due = false;
        c.taken = 0;
        break;
    }
  }
  c.decoder.Expire();
  if (c.decoder.Unfinished()) Fault("bytes still waiting after the escape delay", 0);
  c.taken = 0;
  c.Take(1000);
  if (c.decoder.TakeCode() != -1) Fault("codes without end", 0);

  // The cursor report is taken out of any text without reading past it.
  std::string text(reinterpret_cast<const char*>(data), size);
  int row = -1, column = -1;
  size_t before = text.size();
  if (TakeCursorReport(text, row, column) && (text.size() >= before || row < 0 || column < 0))
    Fault("a cursor report taken wrongly", row);
  return 0;
}

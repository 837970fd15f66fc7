// Turns the bytes a terminal sends for keys into the codes of the PC's
// keyboard buffer: a character code, or 0 and a scan code for an extended
// key. Pure: the caller reads the terminal and decides when a lone ESC has
// waited long enough to be the Esc key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class KeyDecoder {
 public:
  // Keys held at most, like the BIOS buffer; keys typed beyond are dropped.
  static constexpr int Capacity = 16;

  void Feed(std::string_view bytes);
  // No byte came within the escape delay: what waits is taken as it stands
  // (a lone ESC is Esc, ESC and a letter Alt+letter, a broken rest dropped).
  void Expire();
  // Bytes wait for more: an ESC, an unfinished sequence or UTF-8 character.
  bool Unfinished() const { return pending_length_ > 0; }
  // The next code GetKey hands out: 0 and then the scan code for an
  // extended key; -1 when no key waits.
  int TakeCode();
  // Drops the waiting keys; bytes of a sequence still coming are kept, so
  // its rest never turns into stray keys.
  void Discard();

 private:
  struct Key {
    uint8_t ch;    // 0: extended key
    uint8_t scan;  // meaningful only when ch is 0
  };
  void Decode(bool expired);
  void Push(Key key);

  static constexpr size_t PendingCapacity = 32;
  uint8_t pending_[PendingCapacity] = {};
  size_t pending_length_ = 0;
  bool skipping_ = false;  // inside an overlong sequence, dropped to its end
  bool after_cr_ = false;  // LF right after CR is the same Enter
  Key keys_[Capacity] = {};
  int first_ = 0;
  int count_ = 0;
  int scan_due_ = -1;  // second code of an extended key half taken
};

// Takes the reply to a cursor position query (ESC [ row ; column R) out of
// bytes read from the terminal, leaving the rest (keys typed ahead) in place.
bool TakeCursorReport(std::string& bytes, int& row, int& column);

/*
 * Emulates the two timers without a thread: state catches up with the time passed in only when a
 * data register is written or the status is read. A write to the index port selects the register
 * that later data writes go to. Reading the index port gathers both flags, and reading leaves them
 * set until a control write resets them.
 */
#include "platform/ports/fm_emulated.h"
#include "platform/base/clock.h"

namespace ym3812 {

void Timer::Start(int64_t now_ns) {
  running = true;
  // The counter runs from the preset up to 256: at 80,000 ns a tick, preset 0 overflows after
  // 20,480,000 ns and preset 255 after one tick.
  overflow_ns = now_ns + (256 - preset) * tick_ns;
}

void Timer::Advance(int64_t now_ns) {
  if (!running || now_ns < overflow_ns) return;
  // The counter reloads its preset at each overflow; a masked timer
  // overflows without raising its flag.
  if (!masked) flag = true;
  int64_t period_ns = (256 - preset) * tick_ns;
  // Skips every missed period at once: called 200,000 ns late with a period of 80,000, it adds 2 +
  // 1 periods, so overflow_ns lands after now_ns.
  overflow_ns += ((now_ns - overflow_ns) / period_ns + 1) * period_ns;
}

void TimerBlock::WriteData(uint8_t value, int64_t now_ns) {
  // Overflows up to now happened under the old preset and mask, so they are settled before the
  // write changes either.
  timer1.Advance(now_ns);
  timer2.Advance(now_ns);
  switch (selected) {
    case Timer1PresetRegister:
      timer1.preset = value;
      break;
    case Timer2PresetRegister:
      timer2.preset = value;
      break;
    case TimerControlRegister:
      if (value & ResetFlags) {
        timer1.flag = false;
        timer2.flag = false;
        break;
      }
      timer1.masked = (value & MaskTimer1) != 0;
      timer2.masked = (value & MaskTimer2) != 0;
      // A start bit repeated for a running timer leaves its count undisturbed.
      if (!(value & StartTimer1)) {
        timer1.running = false;
      } else if (!timer1.running) {
        timer1.Start(now_ns);
      }
      if (!(value & StartTimer2)) {
        timer2.running = false;
      } else if (!timer2.running) {
        timer2.Start(now_ns);
      }
      break;
    default:
      break;  // the sound registers make no difference to the timers
  }
}

uint8_t TimerBlock::ReadStatus(int64_t now_ns) {
  timer1.Advance(now_ns);
  timer2.Advance(now_ns);
  uint8_t status = 0;
  if (timer1.flag) status |= Timer1Flag;
  if (timer2.flag) status |= Timer2Flag;
  if (status != 0) status |= InterruptFlag;
  return status;
}

}  // namespace ym3812

namespace {

struct EmulatedChip : PortDevice {
  ym3812::TimerBlock chip;

  uint8_t In(uint16_t port) override {
    if (port == ym3812::IndexPort) return chip.ReadStatus(MonotonicNs());
    return 0xFF;
  }
  void Out(uint16_t port, uint8_t value) override {
    if (port == ym3812::IndexPort) {
      chip.WriteIndex(value);
    } else if (port == ym3812::DataPort) {
      chip.WriteData(value, MonotonicNs());
    }
  }
};

}  // namespace

PortDevice& EmulatedFmChip() {
  static EmulatedChip chip;
  return chip;
}

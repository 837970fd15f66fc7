// The timer block of a Yamaha YM3812 (OPL2), as far as a timer test sees
// it: index and status at 388h, data at 389h. Times are the host's
// monotonic clock in nanoseconds, passed in so tests can set them.
#pragma once
#include <cstdint>

#include "platform/ports/port_bus.h"

namespace ym3812 {

constexpr uint16_t IndexPort = 0x388;  // write: register number; read: status
constexpr uint16_t DataPort = 0x389;

constexpr uint8_t Timer1PresetRegister = 0x02;
constexpr uint8_t Timer2PresetRegister = 0x03;
constexpr uint8_t TimerControlRegister = 0x04;

// Timer control bits.
constexpr uint8_t ResetFlags = 0x80;  // clears the flags; the other bits are then ignored
constexpr uint8_t MaskTimer1 = 0x40;
constexpr uint8_t MaskTimer2 = 0x20;
constexpr uint8_t StartTimer2 = 0x02;
constexpr uint8_t StartTimer1 = 0x01;

// Status bits.
constexpr uint8_t InterruptFlag = 0x80;
constexpr uint8_t Timer1Flag = 0x40;
constexpr uint8_t Timer2Flag = 0x20;

constexpr int64_t Timer1Tick_ns = 80'000;
constexpr int64_t Timer2Tick_ns = 320'000;

struct Timer {
  int64_t tick_ns;
  uint8_t preset = 0;
  bool running = false;
  bool masked = false;
  bool flag = false;
  int64_t overflow_ns = 0;  // when a running timer next passes FFh

  void Start(int64_t now_ns);
  void Advance(int64_t now_ns);
};

struct TimerBlock {
  uint8_t selected = 0;
  Timer timer1{Timer1Tick_ns};
  Timer timer2{Timer2Tick_ns};

  void WriteIndex(uint8_t reg) { selected = reg; }
  void WriteData(uint8_t value, int64_t now_ns);
  uint8_t ReadStatus(int64_t now_ns);
};

}  // namespace ym3812

// The emulated chip at 388h/389h on the monotonic clock; one per process.
PortDevice& EmulatedFmChip();

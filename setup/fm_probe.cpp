#include "setup/fm_probe.h"

#include "kit/clock.h"
#include "kit/ports.h"

namespace {

constexpr uint16_t FmIndexPort = 0x388;  // write: register number; read: status
constexpr uint16_t FmDataPort = 0x389;

constexpr uint8_t TestRegister = 0x01;
constexpr uint8_t Timer1PresetRegister = 0x02;
constexpr uint8_t TimerControlRegister = 0x04;

constexpr uint8_t TimersMaskedAndStopped = 0x60;
constexpr uint8_t ResetTimerFlags = 0x80;
constexpr uint8_t StartTimer1MaskTimer2 = 0x21;

constexpr uint8_t TimerStatusBits = 0xE0;
constexpr uint8_t NoFlagsSet = 0x00;
constexpr uint8_t Timer1Overflowed = 0xC0;  // interrupt and timer 1 flags, no timer 2 flag

// The chip's published minimum times.
constexpr int64_t AfterIndexWrite_ns = 3'300;
constexpr int64_t AfterDataWrite_ns = 23'000;
constexpr int64_t Timer1Overflow_ns = 80'000;

void CountUpTo(int last_pass) {
  volatile int pass = 0;  // kept, so the loop is not optimised away
  while (pass <= last_pass) {
    pass = pass + 1;
  }
}

// Counting loops were once long enough on their own; on a fast machine
// they are not, so each wait then goes on to the chip's minimum time.
void CountingWait(int last_pass, int64_t minimum_ns) {
  int64_t started_ns = ElapsedNanoseconds();
  CountUpTo(last_pass);
  WaitUntilNanoseconds(started_ns + minimum_ns);
}

void WriteFmRegister(uint8_t reg, uint8_t value) {
  PortOut(FmIndexPort, reg);
  CountingWait(30, AfterIndexWrite_ns);
  PortOut(FmDataPort, value);
  CountingWait(240, AfterDataWrite_ns);
}

}  // namespace

bool ProbeFmChip() {
  WriteFmRegister(TestRegister, 0x00);
  WriteFmRegister(TimerControlRegister, TimersMaskedAndStopped);
  WriteFmRegister(TimerControlRegister, ResetTimerFlags);
  uint8_t first_status = PortIn(FmIndexPort);

  WriteFmRegister(Timer1PresetRegister, 0xFF);  // overflows on its first tick
  WriteFmRegister(TimerControlRegister, StartTimer1MaskTimer2);
  int64_t started_ns = ElapsedNanoseconds();
  CountUpTo(255);
  CountUpTo(255);
  WaitUntilNanoseconds(started_ns + Timer1Overflow_ns);
  uint8_t second_status = PortIn(FmIndexPort);

  WriteFmRegister(TimerControlRegister, TimersMaskedAndStopped);
  WriteFmRegister(TimerControlRegister, ResetTimerFlags);

  return (first_status & TimerStatusBits) == NoFlagsSet && (second_status & TimerStatusBits) == Timer1Overflowed;
}

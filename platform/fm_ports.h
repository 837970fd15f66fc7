// Byte-wide I/O port access, as the setup tool's FM probe uses it at 388h
// and 389h. HERO_FM chooses what answers there:
//   emulated (the default, also for an unknown value): a YM3812 timer block
//            running on the host's monotonic clock;
//   absent:   nothing, every read gives FFh as an empty ISA bus does;
//   hardware: the real ports through ioperm on x86, for a machine that has
//            the chip; where that is refused it behaves as absent, silently.
#pragma once
#include <cstdint>

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// The host's monotonic clock, for the chip's minimum access times.
int64_t MonotonicNanoseconds();
// Returns once the monotonic clock has reached deadline_ns.
void WaitUntilNanoseconds(int64_t deadline_ns);

// Whatever answers at the ports.
struct PortDevice {
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

// For tests: the ports go to device instead of HERO_FM's choice. nullptr
// drops the hook and any earlier choice, so HERO_FM is read anew.
void SetPortDeviceForTest(PortDevice* device);

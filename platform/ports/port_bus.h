// The I/O ports of kit/ports.h on the host. HERO_FM chooses what answers:
//   emulated (the default, also for an unknown value): a YM3812 timer block
//            running on the host's monotonic clock;
//   absent:   nothing, every read gives FFh as an empty ISA bus does;
//   hardware: the real ports through ioperm on x86, for a machine that has
//            the chip; where that is refused it behaves as absent, silently.
#pragma once
#include <cstdint>

// Whatever answers at the ports.
struct PortDevice {
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

// For tests: the ports go to device instead of HERO_FM's choice. nullptr
// drops the hook and any earlier choice, so HERO_FM is read anew.
void SetPortDeviceForTest(PortDevice* device);

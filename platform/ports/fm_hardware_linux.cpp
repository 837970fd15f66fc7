/*
 * Passes port reads and writes to the processor's I/O instructions, once the kernel has opened the
 * two ports to the program.
 */
#include "platform/ports/fm_hardware.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>

namespace {

constexpr unsigned long FirstPort = 0x388;
constexpr unsigned long PortCount = 2;  // 388h and 389h, nothing else

struct HardwarePorts : PortDevice {
  uint8_t In(uint16_t port) override {
    // Touching a port ioperm has not opened raises a fault, so any other port reads as an empty
    // bus.
    if (port < FirstPort || port >= FirstPort + PortCount) return 0xFF;
    return inb(port);
  }
  void Out(uint16_t port, uint8_t value) override {
    if (port < FirstPort || port >= FirstPort + PortCount) return;
    outb(value, port);
  }
};

}  // namespace

PortDevice* HardwareFmPorts() {
  static HardwarePorts ports;
  // Asked on the first call only; a refusal is kept as well.
  static const bool granted = ioperm(FirstPort, PortCount, 1) == 0;
  return granted ? &ports : nullptr;
}

#else

PortDevice* HardwareFmPorts() { return nullptr; }

#endif

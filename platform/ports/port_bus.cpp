/*
 * Routes each port access through Device(), which prefers the test device and otherwise uses the
 * choice made from the environment at the first access. That choice is kept until
 * SetPortDeviceForTest clears it.
 */
#include "platform/ports/port_bus.h"

#include "kit/ports.h"

#include "platform/base/host_environment.h"
#include "platform/ports/fm_emulated.h"
#include "platform/ports/fm_hardware.h"

namespace {

struct EmptyBus : PortDevice {
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t, uint8_t) override {}
};

PortDevice* test_device = nullptr;
// Null means not chosen yet. It points at a device that lives as long as the process, so nothing
// here frees it.
PortDevice* chosen_device = nullptr;

PortDevice& ChooseDevice() {
  static EmptyBus empty_bus;
  FmChoice choice = HostEnv().fm;
  if (choice == FmChoice::Absent) return empty_bus;
  if (choice == FmChoice::Hardware) {
    PortDevice* hardware = HardwareFmPorts();
    return hardware != nullptr ? *hardware : empty_bus;
  }
  return EmulatedFmChip();
}

PortDevice& Device() {
  if (test_device != nullptr) return *test_device;
  if (chosen_device == nullptr) chosen_device = &ChooseDevice();
  return *chosen_device;
}

}  // namespace

uint8_t PortIn(uint16_t port) { return Device().In(port); }

void PortOut(uint16_t port, uint8_t value) { Device().Out(port, value); }

void SetPortDeviceForTest(PortDevice* device) {
  test_device = device;
  // The next port access is a new run's: it chooses from the environment as it is now.
  chosen_device = nullptr;
  // Device() chooses lazily, so the settings reloaded here are the ones the next choice sees.
  LoadHostEnvironment();
}

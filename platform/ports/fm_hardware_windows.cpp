// Windows gives programs no I/O ports: HERO_FM=hardware finds no chip.
#include "platform/ports/fm_hardware.h"

PortDevice* HardwareFmPorts() { return nullptr; }

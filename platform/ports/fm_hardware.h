// The real ports 388h/389h through ioperm, on x86 Linux only; none on Windows.
#pragma once
#include "platform/ports/port_bus.h"

// The device, or nullptr where port access is refused (no privilege) or
// the processor has no I/O ports.
PortDevice* HardwareFmPorts();

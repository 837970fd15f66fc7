// Byte-wide I/O port access, as the FM probe reaches the chip at 388h and
// 389h. What answers there is the platform's choice.
#pragma once
#include <cstdint>

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// The key codes GetKey gives that the programs look for.
#pragma once
#include <cstdint>

constexpr uint8_t KeyExtended = 0;  // an extended key: its scan code follows
constexpr uint8_t KeyBackspace = 8;
constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyEsc = 27;
constexpr uint8_t KeySpace = 32;
constexpr uint8_t KeyR = 'R';

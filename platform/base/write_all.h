#pragma once
#include <cstddef>
#include <string_view>

// Writes every byte, going on after EINTR; false once a write fails or
// moves nothing (errno tells why).
bool WriteAll(int fd, std::string_view bytes);

#pragma once
#include <cstddef>
#include <string_view>

// Writes every byte, going on after EINTR; false once a write fails or
// moves nothing (errno tells why).
bool WriteAll(int fd, std::string_view bytes);

// The same for output that may wait on its reader (a full pipe): the wait
// lets the signals through, so one that ends the program stops the write
// (false), as does a reader that went away (EPIPE) or a descriptor that
// takes nothing. Other signals let the write go on.
bool WriteAllUnlessEnded(int fd, std::string_view bytes);

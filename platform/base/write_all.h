#pragma once
#include <cstddef>
#include <string_view>

// Writes every byte, going on after EINTR; false once a write fails or
// moves nothing (errno tells why).
bool WriteAll(int fd, std::string_view bytes);

// The same for output that may wait on its reader (a full pipe, a terminal
// that stopped reading; fd may be non-blocking): the wait lets the signals
// through, so one that ends the program, or Ctrl-C's SIGINT, stops the
// write (false), as does a reader that went away (EPIPE) or a descriptor
// that takes nothing. Other signals let the write go on. With stall_ms >= 0
// the write also stops (false, ETIMEDOUT) once the reader has taken
// nothing for that long.
bool WriteAllUnlessEnded(int fd, std::string_view bytes, int stall_ms = -1);

// What HH.EXE needs of the system: a file read by its host name, and
// output to a reader that may go away early.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the first count bytes of a regular file (fewer when it is
// shorter); anything else (a folder, a device, a FIFO) is refused in why,
// so /dev/zero or a FIFO without a writer neither grows nor waits.
bool ReadHostFile(const std::string& path, size_t count, std::vector<uint8_t>& bytes, std::string& why);

// A reader that stopped early is no reason to end.
void IgnoreBrokenPipe();

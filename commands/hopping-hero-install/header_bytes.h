// Reading an archive's headers from its descriptor: little-endian numbers
// and exact runs of bytes, shared by the ARJ and LZH walks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace unpack {

// The count bytes at at, least significant first.
uint32_t Le(std::string_view bytes, size_t at, int count);

// The count bytes at offset at of fd into bytes; false when they are not all there.
bool ReadExactly(int fd, uint64_t at, size_t count, std::string& bytes);

}  // namespace unpack

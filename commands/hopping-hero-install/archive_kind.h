// What a file is, told by its content alone: the first bytes and the last
// (where a ZIP's end record lies, behind any executable stub).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace unpack {

enum class ArchiveKind { Unknown, Zip, ZipBehindStub, Lzh, Arj, DiskImage, CdImage };

// Enough to reach an ISO 9660 volume descriptor at 32 KiB.
constexpr size_t ArchiveHeadBytes = 32768 + 2048;
// A ZIP end record with the longest comment.
constexpr size_t ArchiveTailBytes = 22 + 65535;

ArchiveKind RecognizeArchive(std::string_view head, std::string_view tail, uint64_t size_bytes);

// Reads up to ArchiveHeadBytes from the start and ArchiveTailBytes from
// the end of an open file. False, errno set, when a read fails.
bool ReadArchiveEnds(int fd, uint64_t size_bytes, std::string& head, std::string& tail);

}  // namespace unpack

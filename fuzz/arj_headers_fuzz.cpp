// hopping-hero-install's own ARJ header walk under any file: it ends,
// drops a stale entry, and lists no more entries than the smallest headers
// fit the file, each name shorter than the file.
// Told a shorter size than the file has, it lists nothing it would not
// list whole.
//
// Input: the file itself. Its first byte, taken as a count of bytes, also
// gives the shorter size the second walk is told.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "commands/hopping-hero-install/arj_headers.h"
#include "fuzz/input_file.h"

namespace {

// The mark and size, a basic header of 30 bytes and a name's NUL, its CRC
// and the end of its extensions.
constexpr size_t HeaderBytesAtLeast = 4 + 31 + 4 + 2;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "arj headers: %s\n", what);
  std::abort();
}

void Check(const std::vector<unpack::ArchiveEntry>& entries, size_t told, size_t size) {
  if (entries.size() > told / HeaderBytesAtLeast) Fault("more entries than headers fit the file");
  for (const unpack::ArchiveEntry& entry : entries) {
    if (entry.name.size() >= size) Fault("a name as long as the file");
  }
}

bool Same(const std::vector<unpack::ArchiveEntry>& a, const std::vector<unpack::ArchiveEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].size_bytes != b[i].size_bytes || a[i].link != b[i].link) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = InputFile(data, size);
  std::vector<unpack::ArchiveEntry> whole = {{"stale", 1, false}};
  bool whole_ok = unpack::ReadArjHeaders(fd, size, whole);
  Check(whole, size, size);
  std::vector<unpack::ArchiveEntry> fresh;
  if (unpack::ReadArjHeaders(fd, size, fresh) != whole_ok || !Same(fresh, whole)) Fault("a stale entry kept");

  size_t shorter = size == 0 ? 0 : size - data[0] % (size + 1);
  std::vector<unpack::ArchiveEntry> cut = {{"stale", 1, false}};
  bool cut_ok = unpack::ReadArjHeaders(fd, shorter, cut);
  Check(cut, shorter, size);
  if (shorter == size && (cut_ok != whole_ok || !Same(cut, whole))) Fault("two walks of one file that differ");
  if (cut.size() > whole.size()) Fault("a shorter walk that lists more");
  std::vector<unpack::ArchiveEntry> first(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut.size()));
  if (!Same(cut, first)) Fault("a shorter walk that reads another header");
  return 0;
}

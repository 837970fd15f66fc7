// hopping-hero-install's own LZH header walk under any file: it ends, drops
// a stale entry, and every entry it lists stands for a header of at least
// the base's 24 bytes within the size it is told, a name no longer than
// the file. Told a shorter size than the file has, it lists no entry the
// whole file would not list first.
//
// Input: the file itself. Its first byte, taken as a count of bytes, also
// gives the shorter size the second walk is told.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/hopping-hero-install/lzh_headers.h"
#include "fuzz/input_file.h"

namespace {

constexpr size_t BaseHeaderBytes = 24;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "lzh headers: %s\n", what);
  std::abort();
}

void Check(const std::vector<unpack::ArchiveEntry>& entries, size_t told, size_t size) {
  if (entries.size() > told / BaseHeaderBytes) Fault("more entries than headers fit the file");
  for (const unpack::ArchiveEntry& entry : entries) {
    // A level-2 folder gains a '/' the file need not hold.
    if (entry.name.size() > size + 1) Fault("a name longer than the file");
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
  bool whole_ok = unpack::ReadLzhHeaders(fd, size, whole);
  Check(whole, size, size);
  std::vector<unpack::ArchiveEntry> fresh;
  if (unpack::ReadLzhHeaders(fd, size, fresh) != whole_ok || !Same(fresh, whole)) Fault("a stale entry kept");

  size_t shorter = size == 0 ? 0 : size - data[0] % (size + 1);
  std::vector<unpack::ArchiveEntry> cut = {{"stale", 1, false}};
  bool cut_ok = unpack::ReadLzhHeaders(fd, shorter, cut);
  Check(cut, shorter, size);
  if (shorter == size && (cut_ok != whole_ok || !Same(cut, whole))) Fault("two walks of one file that differ");
  // The headers of the shorter walk are the first of the whole one.
  if (cut.size() > whole.size()) Fault("a shorter walk that lists more");
  std::vector<unpack::ArchiveEntry> first(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut.size()));
  if (!Same(cut, first)) Fault("a shorter walk that reads another header");
  return 0;
}

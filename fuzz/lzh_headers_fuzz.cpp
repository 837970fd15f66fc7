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

#include "fuzz/input_file.h"
#include "tools/hopping-hero-install/lzh_headers.h"

namespace {

constexpr size_t BaseHeaderBytes = 24;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "lzh headers: %s\n", what);
  std::abort();
}

void Check(const std::vector<unpack::ArchiveEntry>& entries, size_t told, size_t size) {
  if (entries.size() > told / BaseHeaderBytes) Fault("more entries than headers fit the file");
  for (const unpack::ArchiveEntry& entry : entries) {
    if (entry.name == "stale") Fault("a stale entry kept");
    // A level-2 folder gains a '/' the file need not hold.
    if (entry.name.size() > size + 1) Fault("a name longer than the file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = InputFile(data, size);
  std::vector<unpack::ArchiveEntry> whole = {{"stale", 1, false}};
  bool whole_ok = unpack::ReadLzhHeaders(fd, size, whole);
  Check(whole, size, size);

  size_t shorter = size == 0 ? 0 : size - data[0] % (size + 1);
  std::vector<unpack::ArchiveEntry> cut = {{"stale", 1, false}};
  bool cut_ok = unpack::ReadLzhHeaders(fd, shorter, cut);
  Check(cut, shorter, size);
  if (shorter == size && (cut_ok != whole_ok || cut.size() != whole.size())) Fault("two walks of one file that differ");
  // The headers of the shorter walk are the first of the whole one.
  if (cut.size() > whole.size()) Fault("a shorter walk that lists more");
  for (size_t i = 0; i < cut.size() && i < whole.size(); ++i) {
    if (cut[i].name != whole[i].name || cut[i].size_bytes != whole[i].size_bytes || cut[i].link != whole[i].link)
      Fault("a shorter walk that reads another header");
  }
  return 0;
}

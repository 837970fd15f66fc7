// hopping-hero-install's own ZIP listing under any file. The end record it
// finds lies in the file, the last there as unzip takes it, its comment
// reaching the end, the directory just before it. Every entry read back has
// its name inside the directory, in order and apart, each behind a header
// of its own; its size fits the directory's 32 bits. The same reader takes
// the whole input as a directory too. Listed through a descriptor, as the
// installer does, the file gives the same entries, and the first entry in
// PKZIP's "reduce" is the one named.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/zip_directory.h"
#include "fuzz/input_file.h"

namespace {

constexpr size_t EndRecordBytes = 22;
constexpr size_t EntryHeadBytes = 46;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "zip directory: %s\n", what);
  std::abort();
}

// A stale entry left in, which the reader must drop.
std::vector<unpack::ZipEntry> Stale() { return {unpack::ZipEntry{"stale", 1, 0, false}}; }

size_t Le16(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<size_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

void CheckEntries(std::string_view directory, const std::vector<unpack::ZipEntry>& entries) {
  size_t from = 0;
  for (const unpack::ZipEntry& entry : entries) {
    if (directory.size() - from < EntryHeadBytes + entry.name.size()) Fault("entries that do not fit the directory");
    if (directory.compare(from, 4, "PK\1\2") != 0) Fault("an entry without its header");
    if (Le16(directory, from + 28) != entry.name.size() ||
        directory.compare(from + EntryHeadBytes, entry.name.size(), entry.name) != 0)
      Fault("a name that is not the one behind its header");
    if (entry.size_bytes > UINT32_MAX) Fault("a size wider than the directory's");
    // The next header lies past the name, the extra field and the comment.
    size_t rest = entry.name.size() + Le16(directory, from + 30) + Le16(directory, from + 32);
    if (directory.size() - from - EntryHeadBytes < rest) Fault("an entry running past the directory");
    from += EntryHeadBytes + rest;
  }
  // What follows the last entry: nothing, or a ZIP64 end record.
  if (from < directory.size() && directory.compare(from, 4, "PK\6\6") != 0) Fault("a directory read only in part");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  std::string_view tail = file.substr(size > unpack::ArchiveTailBytes ? size - unpack::ArchiveTailBytes : 0);

  std::vector<unpack::ZipEntry> raw = Stale();
  if (unpack::ReadZipDirectory(file, raw)) CheckEntries(file, raw);

  unpack::ZipEnd end;
  bool found = unpack::FindZipEnd(tail, size, end);
  std::vector<unpack::ZipEntry> entries;
  bool read = false;
  if (found) {
    if (end.directory_at > size || end.directory_bytes > size - end.directory_at ||
        size - end.directory_at - end.directory_bytes < EndRecordBytes)
      Fault("an end record outside the file");
    size_t record = static_cast<size_t>(end.directory_at + end.directory_bytes);
    if (file.compare(record, 4, "PK\5\6") != 0) Fault("no end record where the directory ends");
    if (record + EndRecordBytes + Le16(file, record + 20) != size) Fault("a comment that does not reach the end");
    // unzip reads the last record: no other may follow the one found.
    size_t later = file.find("PK\5\6", record + 1);
    if (later != std::string_view::npos && size - later >= EndRecordBytes) Fault("an end record before the last");
    std::string_view directory =
        file.substr(static_cast<size_t>(end.directory_at), static_cast<size_t>(end.directory_bytes));
    entries = Stale();
    read = unpack::ReadZipDirectory(directory, entries);
    if (read) CheckEntries(directory, entries);
  }

  int fd = InputFile(data, size);
  unpack::Listing listing = unpack::ListArchive(unpack::ArchiveKind::Zip, "", "", fd, size);
  bool listed = listing.status == unpack::ListingStatus::Listed;
  if (listed != (found && read)) Fault("a listing through the file unlike the one from memory");
  if (!listed) return 0;
  if (!listing.sizes_known || listing.entries.size() != entries.size()) Fault("entries lost on the way");
  std::string reduced;
  for (size_t i = 0; i < entries.size(); ++i) {
    const unpack::ArchiveEntry& got = listing.entries[i];
    if (got.name != entries[i].name || got.size_bytes != entries[i].size_bytes || got.link != entries[i].link)
      Fault("an entry changed on the way");
    if (reduced.empty() && unpack::IsReduced(entries[i].method)) reduced = entries[i].name;
  }
  if (listing.reduced != reduced) Fault("the wrong reduced entry named");
  return 0;
}

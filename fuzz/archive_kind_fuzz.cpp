// Recognition by content under any file, and the climbing check under any
// entry name. The ends read back through a descriptor are the file's first
// and last bytes; each kind told is one the bytes show (a ZIP's end record
// lies in the file with its directory before it). A name the check lets
// through, joined to the folder and made normal with '/' and '\' both
// separating, or with '/' alone as Linux reads it, stays in the folder;
// so does what a tool of C strings reads of it, up to its first NUL.
//
// Input: the file, and the same bytes as an entry's name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/zip_directory.h"
#include "fuzz/input_file.h"

namespace {

namespace fs = std::filesystem;
using unpack::ArchiveKind;

[[noreturn]] void Fault(const char* what, std::string_view detail = "") {
  std::fprintf(stderr, "archive kind: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void CheckKind(std::string_view file) {
  int fd = InputFile(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  std::string head, tail;
  if (!unpack::ReadArchiveEnds(fd, file.size(), head, tail)) Fault("the ends of a memory file unread");
  if (head != file.substr(0, unpack::ArchiveHeadBytes)) Fault("a head that is not the file's start");
  size_t tail_bytes = file.size() < unpack::ArchiveTailBytes ? file.size() : unpack::ArchiveTailBytes;
  if (tail != file.substr(file.size() - tail_bytes)) Fault("a tail that is not the file's end");

  unpack::ZipEnd end;
  switch (unpack::RecognizeArchive(head, tail, file.size())) {
    case ArchiveKind::Zip:
      if (head.compare(0, 4, "PK\3\4") != 0 && head.compare(0, 4, "PK\5\6") != 0) Fault("a ZIP without its mark");
      break;
    case ArchiveKind::ZipBehindStub:
      if (!unpack::FindZipEnd(tail, file.size(), end)) Fault("a ZIP behind a stub without its end record");
      if (end.directory_at + end.directory_bytes + 22 > file.size()) Fault("an end record outside the file");
      if (file.compare(static_cast<size_t>(end.directory_at + end.directory_bytes), 4, "PK\5\6") != 0)
        Fault("a directory not right before its end record");
      break;
    case ArchiveKind::Lzh:
      if (head.size() < 22 || head.compare(2, 2, "-l") != 0 || head[6] != '-') Fault("an LZH without its method");
      break;
    case ArchiveKind::Arj:
      if (head.size() < 4 || head.compare(0, 2, "\x60\xEA") != 0) Fault("an ARJ without its mark");
      break;
    case ArchiveKind::CdImage:
      if (head.size() < 32774 || head.compare(32769, 5, "CD001") != 0) Fault("a CD image without its volume");
      break;
    case ArchiveKind::DiskImage:
      if (head.size() < 512 || (head[0] != '\xEB' && head[0] != '\xE9')) Fault("a disk image without its jump");
      break;
    case ArchiveKind::Unknown:
      break;
  }
}

// Whether folder/name, made normal, lies in folder.
bool StaysIn(const fs::path& folder, const std::string& name) {
  fs::path joined = (folder / name).lexically_normal();
  fs::path inside = joined.lexically_relative(folder);
  if (inside.empty()) return false;
  auto first = inside.begin();
  return first == inside.end() || *first != "..";
}

// name as a tool reads the entry given.
void CheckName(const std::string& name, const std::string& given) {
  const fs::path folder = "/unpacked/here";
  std::string dos = name;
  for (char& c : dos) {
    if (c == '\\') c = '/';
  }
  if (!StaysIn(folder, name)) Fault("a name that climbs let through", given);
  if (!StaysIn(folder, dos)) Fault("a DOS name that climbs let through", given);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  CheckKind(file);
  std::string name(file);
  if (unpack::Climbs(name)) return 0;
  CheckName(name, name);
  CheckName(name.substr(0, name.find('\0')), name);
  return 0;
}

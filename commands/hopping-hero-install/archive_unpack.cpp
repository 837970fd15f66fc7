/*
 * Lists what an archive holds and unpacks it into a folder, with the ArchiveKind choosing the way.
 * ZIP, LZH and ARJ listings are parsed from the archive's own headers through a descriptor, while
 * disk and CD images are listed by running a tool and parsing the text it prints. Unpacking hands
 * a known kind to an external tool through RunTool, under a byte cap, and UnpackedWhole then
 * judges the ToolRun that comes back. No state is kept between calls.
 */
#include "commands/hopping-hero-install/archive_unpack.h"

#include <unistd.h>

#include <sstream>

#include "commands/hopping-hero-install/arj_headers.h"
#include "commands/hopping-hero-install/lzh_headers.h"
#include "commands/hopping-hero-install/zip_directory.h"

namespace unpack {

namespace {

constexpr uint64_t ZipDirectoryAtMostBytes = 64 * 1024 * 1024;

// Stricter than the reader behind ReadArchiveEnds: an end of file before count bytes is a failure,
// so a directory cut short never reaches the parser.
bool ReadAt(int fd, uint64_t at, uint64_t count, std::string& bytes) {
  bytes.assign(static_cast<size_t>(count), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(at + got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

Listing ListZip(int fd, uint64_t size_bytes) {
  Listing listing;
  std::string head, tail, directory;
  ZipEnd end;
  std::vector<ZipEntry> entries;
  // The order matters: FindZipEnd fills end from the tail, and the directory's claimed size is
  // held to 64 MiB before ReadAt allocates that much. A failure at any step returns the listing
  // without entries and without the Listed status.
  if (!ReadArchiveEnds(fd, size_bytes, head, tail) || !FindZipEnd(tail, size_bytes, end) ||
      end.directory_bytes > ZipDirectoryAtMostBytes || !ReadAt(fd, end.directory_at, end.directory_bytes, directory) ||
      !ReadZipDirectory(directory, entries)) {
    return listing;
  }
  for (const ZipEntry& zip : entries) {
    listing.entries.push_back({zip.name, zip.size_bytes, zip.link});
    // Keeps the first such entry's name; an empty string means none was found yet.
    if (listing.reduced.empty() && IsReduced(zip.method)) listing.reduced = zip.name;
  }
  listing.sizes_known = true;
  listing.status = ListingStatus::Listed;
  return listing;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Splits off up to count words at runs of spaces and leaves the remainder whole, so a name with
// spaces inside survives: "a  b c d" with count 2 gives "a" and "b", and rest "c d". A short line
// gives fewer words, which the caller must check.
std::vector<std::string> Words(const std::string& line, size_t count, std::string& rest) {
  std::vector<std::string> words;
  size_t at = 0;
  while (words.size() < count) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? line.size() : end;
  }
  size_t start = line.find_first_not_of(' ', at);
  rest = start == std::string::npos ? "" : line.substr(start);
  return words;
}

// One character that is no digit makes the whole word 0, so "12a" gives 0, not 12.
uint64_t Number(const std::string& word) {
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// "mdir -/ -b": each entry's full name, "::/HHDEMO/HH.EXE".
void ParseMdirListing(const std::string& text, Listing& listing) {
  for (const std::string& line : Lines(text)) {
    // RunTool's output mixes standard output and error, so lines without the "::" prefix are
    // passed over.
    if (line.rfind("::", 0) != 0) continue;
    listing.entries.push_back({line.substr(line.rfind("::/", 0) == 0 ? 3 : 2), 0, false});
  }
}

// "bsdtar -tv": "MODE LINKS UID GID SIZE MONTH DAY TIME NAME", a link's
// name followed by " -> TARGET".
void ParseBsdtarListing(const std::string& text, Listing& listing) {
  for (const std::string& line : Lines(text)) {
    std::string name;
    std::vector<std::string> words = Words(line, 8, name);
    if (words.size() < 8 || name.empty()) continue;
    bool link = words[0][0] == 'l';
    // With no arrow, find returns npos and substr keeps the whole name. "lrwxrwxrwx 1 0 0 0 Jan 1
    // 1995 a -> b" leaves "a".
    if (link) name = name.substr(0, name.find(" -> "));
    listing.entries.push_back({name, Number(words[4]), link});
  }
  listing.sizes_known = true;
}

}  // namespace

Unpacker UnpackerFor(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip:
    case ArchiveKind::ZipBehindStub:
      return {"unzip", "unzip"};
    case ArchiveKind::Lzh:
      return {"lhasa", "lhasa"};
    case ArchiveKind::Arj:
      return {"arj", "arj"};
    case ArchiveKind::DiskImage:
      return {"mcopy", "mtools"};
    case ArchiveKind::CdImage:
      return {"bsdtar", "libarchive-tools"};
    case ArchiveKind::Unknown:
      break;
  }
  return {"", ""};
}

// The header readers use only fd; the image kinds use only tool and path.
Listing ListArchive(ArchiveKind kind, const std::string& tool, const std::string& path, int fd, uint64_t size_bytes) {
  if (kind == ArchiveKind::Zip || kind == ArchiveKind::ZipBehindStub) return ListZip(fd, size_bytes);
  Listing listing;
  if (kind == ArchiveKind::Lzh || kind == ArchiveKind::Arj) {
    bool read = kind == ArchiveKind::Lzh ? ReadLzhHeaders(fd, size_bytes, listing.entries)
                                         : ReadArjHeaders(fd, size_bytes, listing.entries);
    if (read) {
      listing.status = ListingStatus::Listed;
      listing.sizes_known = true;
    }
    return listing;
  }
  // cwd and cap_bytes keep their defaults, so RunTool stays in the current directory and measures
  // no folder. For a disk image, /usr/bin/mcopy is cut after its last slash and becomes
  // /usr/bin/mdir.
  ToolCall call;
  // mdir lies beside mcopy in mtools.
  if (kind == ArchiveKind::DiskImage)
    call = {tool.substr(0, tool.rfind('/') + 1) + "mdir", {"-/", "-b", "-i", path, "::"}};
  if (kind == ArchiveKind::CdImage) call = {tool, {"-tvf", path}};
  listing.tool = RunTool(call);
  // Tested first, because an interrupted run is also not Exited and would otherwise be reported as
  // a failed tool.
  if (listing.tool.end == ToolEnd::Interrupted) {
    listing.status = ListingStatus::Interrupted;
    return listing;
  }
  if (listing.tool.end != ToolEnd::Exited || listing.tool.status != 0) {
    listing.status = ListingStatus::ToolFailed;
    return listing;
  }
  if (kind == ArchiveKind::DiskImage) ParseMdirListing(listing.tool.output, listing);
  if (kind == ArchiveKind::CdImage) ParseBsdtarListing(listing.tool.output, listing);
  listing.status = ListingStatus::Listed;
  return listing;
}

// Must agree with UnpackArchive, where only the CD image case looks at the folder name in only.
bool UnpacksOneFolder(ArchiveKind kind) { return kind == ArchiveKind::CdImage; }

std::vector<ArchiveEntry> EntriesIn(const std::vector<ArchiveEntry>& entries, const std::string& only) {
  std::vector<ArchiveEntry> in;
  for (const ArchiveEntry& entry : entries) {
    // The added slash keeps a folder's neighbours out: "GAME" takes "GAME" and "GAME/A" but not
    // "GAMES/A".
    if (entry.name == only || entry.name.compare(0, only.size() + 1, only + "/") == 0) in.push_back(entry);
  }
  return in;
}

// The tool starts inside folder, so a relative path would be looked up there and not in the
// caller's directory.
ToolRun UnpackArchive(ArchiveKind kind, const std::string& tool, const std::string& path, const std::string& folder,
                      uint64_t cap_bytes, const std::string& only) {
  ToolCall call;
  call.cwd = folder;
  call.cap_bytes = cap_bytes;
  // Standard input is /dev/null, so no question could be answered: -o, f, -y and -n make the tools
  // overwrite without asking.
  switch (kind) {
    case ArchiveKind::Zip:
    case ArchiveKind::ZipBehindStub:
      // An empty password: an encrypted entry fails instead of asking at the terminal.
      call.program = tool;
      call.args = {"-qq", "-o", "-P", "", path};
      break;
    case ArchiveKind::Lzh:
      call.program = tool;
      call.args = {"-xfq", path};
      break;
    case ArchiveKind::Arj:
      call.program = tool;
      call.args = {"x", "-y", path};
      call.keep_output = false;
      break;
    case ArchiveKind::DiskImage:
      call.program = tool;
      call.args = {"-s", "-n", "-m", "-i", path, "::/*", "."};
      break;
    case ArchiveKind::CdImage:
      call.program = tool;
      // Run as root, bsdtar would by default restore the recorded owners and full modes; the two
      // options prevent that.
      call.args = {"-xf", path, "--no-same-owner", "--no-same-permissions"};
      // A folder's name is a pattern to bsdtar, matched whole, its contents with it.
      if (!only.empty()) call.args.insert(call.args.end(), {"--", only});
      break;
    case ArchiveKind::Unknown:
      // The default ToolRun has the end NotStarted, which UnpackedWhole refuses although its
      // status is 0.
      return {};
  }
  return RunTool(call);
}

bool UnpackedWhole(ArchiveKind kind, const ToolRun& run) {
  // After a signal, status holds the signal's number, so a ZIP run ended by signal 1 would
  // otherwise pass as a mere warning.
  if (run.end != ToolEnd::Exited) return false;
  // unzip's 1 is a warning only, such as a path it cleaned up.
  bool zip = kind == ArchiveKind::Zip || kind == ArchiveKind::ZipBehindStub;
  return run.status == 0 || (zip && run.status == 1);
}

}  // namespace unpack

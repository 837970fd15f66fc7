#include "commands/hopping-hero-install/archive_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/game_set_finder.h"
#include "commands/hopping-hero-install/listing_check.h"
#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/launch/launch.h"

namespace unpack {

namespace {

constexpr size_t ToolLineAtMost = 300;

// A line of the tool's output, control characters blanked, without the
// spaces around it.
std::string Trimmed(std::string line) {
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// A line cut where the tool wrapped it: it ends in a word or a comma and
// the next one goes on in lower case, not naming who speaks ("bsdtar: ").
bool GoesOn(const std::string& line, const std::string& next) {
  if (line.empty() || next.empty()) return false;
  unsigned char last = static_cast<unsigned char>(line.back());
  size_t word_end = next.find(' ');
  bool speaker = word_end != std::string::npos && word_end > 0 && next[word_end - 1] == ':';
  return (std::isalnum(last) || last == ',') && std::islower(static_cast<unsigned char>(next[0])) && !speaker;
}

// Where the first sentence that ends at or after from ends; npos for none.
size_t SentenceEnd(const std::string& text, size_t from) {
  for (size_t at = from; at < text.size(); ++at) {
    bool stop = text[at] == '.' || text[at] == '!' || text[at] == '?';
    if (stop && (at + 1 == text.size() || text[at + 1] == ' ')) return at + 1;
  }
  return std::string::npos;
}

// The line of the tool's own words that tells most: one naming an error,
// else its last; where the tool wrapped it, on to its sentence's end.
std::string ToolLine(const std::string& output) {
  static const char* const telling[] = {"error", "bad",  "CRC",   "corrupt", "truncated", "unexpected",
                                        "fail",  "not ", "can't", "cannot",  "invalid",   "broken"};
  std::vector<std::string> lines;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    lines.push_back(Trimmed(output.substr(start, end - start)));
    start = end + 1;
  }
  size_t chosen = lines.size();
  for (size_t i = 0; i < lines.size() && chosen == lines.size(); ++i) {
    for (const char* word : telling) {
      if (lines[i].find(word) != std::string::npos) chosen = i;
    }
  }
  if (chosen == lines.size()) {
    while (chosen > 0 && lines[chosen - 1].empty()) --chosen;
    if (chosen > 0) --chosen;
  }
  std::string line = chosen < lines.size() ? lines[chosen] : "";
  size_t own = line.size();
  for (size_t next = chosen + 1; next < lines.size() && GoesOn(line, lines[next]) && line.size() <= ToolLineAtMost;
       ++next) {
    line += " " + lines[next];
  }
  if (size_t end = SentenceEnd(line, own); end != std::string::npos && own < line.size()) line.resize(end);
  if (line.empty()) line = "(it said nothing)";
  if (line.size() > ToolLineAtMost) line = line.substr(0, ToolLineAtMost) + " ...";
  return line;
}

int Damaged(std::string_view command, const std::string& given, const char* program, const ToolRun& run) {
  std::string words = ToolLine(run.output);
  if (run.end == ToolEnd::Signalled) words = std::string(strsignal(run.status)) + " (" + words + ")";
  return Refuse(command,
                {given + " is damaged or incomplete; nothing is installed. " + program + " said:", "  " + words});
}

// The room an unprivileged writer has left in the folder's file system;
// false when it cannot be told.
bool FreeBytes(const std::string& folder, uint64_t& bytes) {
  struct statvfs vfs;
  if (statvfs(folder.c_str(), &vfs) != 0) return false;
  bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

int NoRoom(std::string_view command, const std::string& given, const std::string& parent, uint64_t needed_bytes,
           uint64_t free_bytes) {
  std::string needs = needed_bytes > free_bytes ? SizeText(needed_bytes) + ", and " + SizeText(free_bytes) + " are"
                                                : "more than the " + SizeText(free_bytes);
  return Refuse(command, "there is no room to unpack " + given + " in " + parent + ": it needs " + needs +
                             " free there; make room, or name a folder with more in TMPDIR; nothing is installed");
}

uint64_t ListedBytes(const Listing& listing) {
  uint64_t total = 0;
  for (const ArchiveEntry& entry : listing.entries) total += entry.size_bytes;
  return total;
}

}  // namespace

int UnpackGameArchive(std::string_view command, const std::string& given, const std::string& absolute,
                      std::string& game_folder) {
  // Not blocking: a FIFO or a terminal named as the archive must not hang
  // the open; only a regular file is read.
  int fd = open(absolute.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    launch::Complain(command, "cannot read " + given + ": " + strerror(errno));
    if (fd >= 0) close(fd);
    return 1;
  }
  std::string head, tail;
  uint64_t size_bytes = static_cast<uint64_t>(st.st_size);
  ArchiveKind kind = ArchiveKind::Unknown;
  if (S_ISREG(st.st_mode) && ReadArchiveEnds(fd, size_bytes, head, tail))
    kind = RecognizeArchive(head, tail, size_bytes);
  if (kind == ArchiveKind::Unknown) {
    close(fd);
    launch::Complain(command, given + " is not an archive or disk image that hopping-hero-install can read");
    return 1;
  }
  Unpacker unpacker = UnpackerFor(kind);
  std::string tool = FindTool(unpacker.program);
  if (tool.empty() || (kind == ArchiveKind::DiskImage && FindTool("mdir").empty())) {
    close(fd);
    launch::Complain(command, given + " is " + KindName(kind) + "; unpacking it needs " + unpacker.program +
                                  ", which is not installed (apt install " + unpacker.package + ")");
    return 1;
  }
  std::string root;
  if (!MakeUnpackFolder(root)) {
    close(fd);
    launch::Complain(command, std::string("cannot make a private folder to unpack ") + given +
                                  " into: " + strerror(errno) + " (TMPDIR names where it goes)");
    return 1;
  }
  // The files come out in a folder of their own, beside the name the tool
  // is given: arj takes a name without ".arj" for one lacking it.
  std::string folder = root + "/files";
  std::string named = root + "/archive" + (kind == ArchiveKind::Arj ? ".arj" : "");
  if (mkdir(folder.c_str(), S_IRWXU) != 0 || symlink(absolute.c_str(), named.c_str()) != 0) {
    close(fd);
    return Refuse(command,
                  std::string("cannot make a private folder to unpack ") + given + " into: " + strerror(errno));
  }
  uint64_t cap_bytes = UnpackCapBytes(size_bytes);
  Listing listing = ListArchive(kind, tool, named, fd, size_bytes);
  close(fd);
  EndOnPendingSignal();
  if (listing.status == ListingStatus::Unreadable && kind != ArchiveKind::DiskImage) {
    // Our reader gave up; the tool's own listing tells the user why.
    bool zip = kind == ArchiveKind::Zip || kind == ArchiveKind::ZipBehindStub;
    ToolRun said = RunTool({tool, {zip ? "-l" : "l", named}});
    EndOnPendingSignal();
    if (!UnpackedWhole(kind, said)) return Damaged(command, given, unpacker.program, said);
  }
  if (listing.status == ListingStatus::Unreadable) {
    return Refuse(command, given + " is damaged, " + KindName(kind) +
                               " whose list of files cannot be read; "
                               "nothing is installed");
  }
  if (listing.status == ListingStatus::ToolFailed) return Damaged(command, given, unpacker.program, listing.tool);
  // A CD image holds much besides the game: only the folder of the set is
  // unpacked, and checked, and counted against the cap.
  std::string only = UnpacksOneFolder(kind) ? SetFolderInListing(listing.entries) : "";
  if (!only.empty()) listing.entries = EntriesIn(listing.entries, only);
  if (int refused = CheckListing(command, given, listing, cap_bytes)) return refused;
  std::string parent = root.substr(0, root.rfind('/'));
  uint64_t needed_bytes = listing.sizes_known ? ListedBytes(listing) : 0;
  uint64_t free_bytes = 0;
  if (FreeBytes(root, free_bytes) && needed_bytes > free_bytes)
    return NoRoom(command, given, parent, needed_bytes, free_bytes);

  ToolRun run = UnpackArchive(kind, tool, named, folder, cap_bytes, only);
  EndOnPendingSignal();
  if (run.end == ToolEnd::OverCap) {
    return Refuse(command, given + " unpacks to more than the " + SizeText(cap_bytes) +
                               " hopping-hero-install unpacks from it (200 times its size, at least 64 MiB, at most "
                               "1 GiB); nothing is installed");
  }
  if (!UnpackedWhole(kind, run)) {
    // A file system that filled up, whatever words the tool found for it:
    // less is left than what was still to come, or hardly anything.
    constexpr uint64_t HardlyAnyBytes = 1024 * 1024;
    uint64_t unpacked_bytes = FolderBytes(folder);
    uint64_t to_come = needed_bytes > unpacked_bytes ? needed_bytes - unpacked_bytes : 0;
    if (FreeBytes(root, free_bytes) && (free_bytes < to_come || free_bytes < HardlyAnyBytes))
      return NoRoom(command, given, parent, needed_bytes, free_bytes);
    return Damaged(command, given, unpacker.program, run);
  }

  GameSets sets = FindGameSets(folder);
  if (int refused = CheckGameSets(command, given, sets)) return refused;
  game_folder = sets.full[0].empty() ? folder : folder + "/" + sets.full[0];
  return 0;
}

}  // namespace unpack

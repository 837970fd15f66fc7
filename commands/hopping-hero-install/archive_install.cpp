#include "commands/hopping-hero-install/archive_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/hopping-hero-install/archive_kind.h"
#include "commands/hopping-hero-install/archive_unpack.h"
#include "commands/hopping-hero-install/game_set_finder.h"
#include "commands/hopping-hero-install/listing_check.h"
#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/launch/launch.h"

namespace unpack {

namespace {

constexpr size_t ToolLineAtMost = 300;

// The line of the tool's own words that tells most: one naming an error,
// else its last.
std::string ToolLine(const std::string& output) {
  static const char* const telling[] = {"error", "bad",  "CRC",   "corrupt", "truncated", "unexpected",
                                        "fail",  "not ", "can't", "cannot",  "invalid",   "broken"};
  std::string last, chosen;
  size_t start = 0;
  while (start < output.size() && chosen.empty()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    for (char& c : line) {
      if (static_cast<unsigned char>(c) < ' ') c = ' ';
    }
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    last = line;
    for (const char* word : telling) {
      if (line.find(word) != std::string::npos) chosen = line;
    }
  }
  std::string line = chosen.empty() ? last : chosen;
  if (line.empty()) line = "(it said nothing)";
  if (line.size() > ToolLineAtMost) line = line.substr(0, ToolLineAtMost) + " ...";
  return line;
}

std::string Where(const std::string& relative) { return relative.empty() ? "its top folder" : relative; }

int Damaged(std::string_view command, const std::string& given, const char* program, const ToolRun& run) {
  std::string words = ToolLine(run.output);
  if (run.end == ToolEnd::Signalled) words = std::string(strsignal(run.status)) + " (" + words + ")";
  return Refuse(command, given + " is damaged or incomplete; nothing is installed. " + program + " said:\n  " + words);
}

}  // namespace

int UnpackGameArchive(std::string_view command, const std::string& given, const std::string& absolute,
                      std::string& game_folder) {
  int fd = open(absolute.c_str(), O_RDONLY | O_CLOEXEC);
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
    ToolRun said = RunTool({tool, {kind == ArchiveKind::Lzh ? "l" : "-l", named}});
    EndOnPendingSignal();
    if (!UnpackedWhole(kind, said)) return Damaged(command, given, unpacker.program, said);
  }
  if (listing.status == ListingStatus::Unreadable) {
    return Refuse(command, given + " is damaged, " + KindName(kind) +
                               " whose list of files cannot be read; "
                               "nothing is installed");
  }
  if (listing.status == ListingStatus::ToolFailed) return Damaged(command, given, unpacker.program, listing.tool);
  if (int refused = CheckListing(command, given, listing, cap_bytes)) return refused;

  ToolRun run = UnpackArchive(kind, tool, named, folder, cap_bytes);
  EndOnPendingSignal();
  if (run.end == ToolEnd::OverCap) {
    return Refuse(command, given + " unpacks to more than the " + SizeText(cap_bytes) +
                               " hopping-hero-install unpacks from it (200 times its size, at least 64 MiB, at most "
                               "1 GiB); nothing is installed");
  }
  if (!UnpackedWhole(kind, run)) return Damaged(command, given, unpacker.program, run);

  GameSets sets = FindGameSets(folder);
  if (!sets.odd.empty()) {
    return Refuse(command, given + ": " + sets.odd +
                               " came out as a link or a special file, which hopping-hero-install does not use; "
                               "nothing is installed");
  }
  if (sets.full.size() >= 2) {
    return Refuse(command, given + " holds the game's files twice, in " + Where(sets.full[0]) + " and in " +
                               Where(sets.full[1]) +
                               "; unpack it and run hopping-hero-install in the folder of the one to install");
  }
  if (sets.full.empty()) {
    std::string list;
    for (std::string_view file : sets.missing) list += (list.empty() ? "" : ", ") + std::string(file);
    return Refuse(command, given + " lacks game files INSTALL copies: " + list +
                               ".\nGive the archive that holds the game's ten files, "
                               "or install the demo: hopping-hero-install --demo");
  }
  game_folder = sets.full[0].empty() ? folder : folder + "/" + sets.full[0];
  return 0;
}

}  // namespace unpack

// One ZIP entry unpacked from its packed bytes, and the entry names Windows
// would write elsewhere: tables that hold on every system.
#include "commands/hopping-hero-install/zip_inflate.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/hopping-hero-install/entry_names.h"
#include "tests/commands/archive_writers.h"

namespace {

using unpack::InflateEnd;

// Raw deflate as the test's ZIP writer packs it: the data behind the
// first local header.
std::string Deflated(const std::string& bytes) {
  // Method 8 is deflate. The entry's name is a single character, which the offset in the return
  // below counts on.
  std::string zip = writers::Zip({{"X", bytes, 8}});
  // Reads a little-endian number, highest byte first: i runs 3, 2, 1, 0, so the bytes 10 02 00 00
  // (hex) give 0x210, or 528. The cast to uint8_t keeps a byte above 0x7f from being sign-extended
  // into the upper bits.
  auto le32 = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(zip[at + i]);
    return value;
  };
  // A local header has 30 fixed bytes, then the name, here 1 byte, so the data starts at 31. Its
  // packed size stands at offset 18. An extra field, or a size told only behind the data, would
  // break this.
  return zip.substr(30 + 1, le32(18));
}

uint32_t Crc(const std::string& bytes) { return writers::Crc32(bytes); }

TEST(ZipInflate, UnpacksStoredAndDeflatedEntriesAndRefusesWhatLies) {
  // Larger than one piece, so the checks hold across pieces.
  std::string game;
  // The numbers run 0, 919, 838 and so on, and repeat only after 1000 lines, so the text packs
  // well without being one short repeated line.
  for (int i = 0; game.size() < 300000; ++i) game += "HOPPING HERO " + std::to_string(i * 7919 % 1000) + "\n";
  std::string zeros(5 * 1024 * 1024, '\0');
  const std::string deflated = Deflated(game), bomb = Deflated(zeros);
  const uint32_t crc = Crc(game);
  const uint64_t plenty = 64 * 1024 * 1024;
  // The entry holds method, packed size, unpacked size and CRC as a directory would tell them;
  // packed is what the reader can really deliver. The two may disagree: "stream cut" halves the
  // told size with all bytes present, while "file ends early" tells the full size and withholds
  // bytes.
  const struct {
    const char* what;
    unpack::PackedEntry entry;
    std::string packed;
    uint64_t budget;
    InflateEnd end;
  } cases[] = {
      {"stored", {0, game.size(), game.size(), crc}, game, plenty, InflateEnd::Whole},
      {"deflated", {8, deflated.size(), game.size(), crc}, deflated, plenty, InflateEnd::Whole},
      {"empty", {0, 0, 0, 0}, "", plenty, InflateEnd::Whole},
      {"stored, bad CRC", {0, game.size(), game.size(), crc ^ 1}, game, plenty, InflateEnd::WrongCrc},
      {"deflated, bad CRC", {8, deflated.size(), game.size(), crc ^ 1}, deflated, plenty, InflateEnd::WrongCrc},
      {"size told short", {8, deflated.size(), game.size() - 1, crc}, deflated, plenty, InflateEnd::WrongSize},
      {"size told long", {8, deflated.size(), game.size() + 1, crc}, deflated, plenty, InflateEnd::WrongSize},
      // A directory that says 5 MiB is little unpacks no more than the cap.
      {"size told small, past the cap", {8, bomb.size(), 100, Crc(zeros)}, bomb, 1024 * 1024, InflateEnd::OverCap},
      {"size told true, past the cap",
       {8, bomb.size(), zeros.size(), Crc(zeros)},
       bomb,
       1024 * 1024,
       InflateEnd::OverCap},
      {"stored, past the cap", {0, game.size(), game.size(), crc}, game, game.size() - 1, InflateEnd::OverCap},
      {"stored, file ends early",
       {0, game.size(), game.size(), crc},
       game.substr(0, 1000),
       plenty,
       InflateEnd::Damaged},
      {"deflated, file ends early",
       {8, deflated.size(), game.size(), crc},
       deflated.substr(0, deflated.size() / 2),
       plenty,
       InflateEnd::Damaged},
      {"deflated, stream cut", {8, deflated.size() / 2, game.size(), crc}, deflated, plenty, InflateEnd::Damaged},
      {"not deflate", {8, 64, game.size(), crc}, std::string(64, '\xff'), plenty, InflateEnd::Damaged},
      {"shrunk", {1, game.size(), game.size(), crc}, game, plenty, InflateEnd::UnknownMethod},
      {"imploded", {6, game.size(), game.size(), crc}, game, plenty, InflateEnd::UnknownMethod},
  };
  for (const auto& c : cases) {
    size_t at = 0;
    std::string out;
    // At the end of the data this gives got = 0 and still returns true, so a short file is told
    // apart from a read that failed.
    unpack::ReadBytes read = [&](char* buffer, size_t most, size_t& got) {
      got = std::min(most, c.packed.size() - at);
      c.packed.copy(buffer, got, at);
      at += got;
      return true;
    };
    unpack::WriteBytes write = [&](const char* bytes, size_t count) {
      out.append(bytes, count);
      return true;
    };
    // A copy, because InflateEntry lowers the budget it is handed and the checks below need the
    // row's own figure.
    uint64_t budget = c.budget;
    EXPECT_EQ(unpack::InflateEntry(c.entry, read, write, budget), c.end) << c.what;
    EXPECT_LE(out.size(), c.budget) << c.what;
    // The budget falls by exactly what was written, on the failing rows too, so a caller can carry
    // it from entry to entry.
    EXPECT_EQ(budget, c.budget - out.size()) << c.what;
    // In "stream cut" the reader could give twice the told size; reading on would run into
    // whatever follows the entry.
    EXPECT_LE(at, c.entry.packed_bytes) << c.what;
    if (c.end == InflateEnd::Whole) {
      EXPECT_EQ(out, c.entry.size_bytes ? game : "") << c.what;
    }
  }
}

TEST(ZipInflate, TellsWhatFailedToReadOrWrite) {
  std::string game(1000, 'h');
  unpack::PackedEntry entry{0, game.size(), game.size(), Crc(game)};
  uint64_t budget = 1 << 20;
  unpack::ReadBytes fails = [](char*, size_t, size_t&) { return false; };
  // Starts again at the first byte on each call and so never runs out. That does no harm here, as
  // all 1000 bytes are the same.
  unpack::ReadBytes reads = [&](char* buffer, size_t most, size_t& got) {
    got = game.copy(buffer, most);
    return true;
  };
  unpack::WriteBytes writes = [](const char*, size_t) { return true; };
  unpack::WriteBytes full = [](const char*, size_t) { return false; };
  EXPECT_EQ(unpack::InflateEntry(entry, fails, writes, budget), InflateEnd::ReadFailed);
  EXPECT_EQ(unpack::InflateEntry(entry, reads, full, budget), InflateEnd::WriteFailed);
}

TEST(ZipInflate, NamesTheMethodsItLacks) {
  EXPECT_EQ(unpack::MethodName(1), "PKZIP's \"shrink\" method");
  EXPECT_EQ(unpack::MethodName(3), "PKZIP's \"reduce\" method");
  EXPECT_EQ(unpack::MethodName(6), "PKZIP's \"implode\" method");
  EXPECT_EQ(unpack::MethodName(9), "the Deflate64 method");
  EXPECT_EQ(unpack::MethodName(77), "compression method 77");
}

// One bad part spoils the whole path: "HERO /HH.EXE" fails for its folder's trailing space. Device
// names count in either case and with an extension, but must match in full, so COM1 is refused and
// COM10 passes. Empty parts and "." are allowed.
TEST(EntryNames, RefusesWhatWindowsWouldWriteElsewhere) {
  const struct {
    const char* name;
    bool unfit;
  } cases[] = {
      {"HH.EXE", false},      {"HERO/HH.EXE", false},  {"HERO\\", false},      {"./HERO//HH.EXE", false},
      {"CONFIG.SYS", false},  {"COM10", false},        {"CONSOLE.TXT", false}, {"CON", true},
      {"hero/nul.txt", true}, {"Aux", true},           {"COM1", true},         {"lpt9.doc", true},
      {"CONOUT$", true},      {"HH.EXE:stream", true}, {"HH.EXE.", true},      {"HERO /HH.EXE", true},
      {"WHO?.TXT", true},     {"A*B", true},           {"A|B", true},          {"A<B>", true},
      {"A\"B", true},         {"TAB\tNAME", true},
  };
  for (const auto& c : cases) EXPECT_EQ(unpack::UnfitOnWindows(c.name), c.unfit) << c.name;
}

}  // namespace

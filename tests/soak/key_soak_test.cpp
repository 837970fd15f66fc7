// A seeded key soak of both programs through the script console: random key
// streams, biased toward the keys that matter, each in a fresh temporary
// world, and after every run the checks that no input may break: the exit
// code, nothing written outside the drives, a complete copy whenever INSTALL
// says it installed, SHAPES.BIN untouched or validly patched, and nothing on
// standard error (where a sanitizer would report). A quarter of the runs
// start with standard descriptors closed or with an output whose reader is
// gone; the final screen then comes from the trace, which must hold events
// only and the run's own exit code.
//
// HERO_SOAK_RUNS sets the runs per program (default 2000), HERO_SOAK_SEED the
// first run's seed (default 1); run i has seed HERO_SOAK_SEED + i, so a
// failure's seed with HERO_SOAK_RUNS=1 repeats exactly that run.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/drive_world.h"
#include "tests/support/scenario.h"

namespace fs = std::filesystem;
using scenario::ReadFile;
using scenario::WriteFile;

namespace {

constexpr int Shards = 8;  // per program, so ctest spreads the runs over the cores

using scenario::GameFiles;
// Small, with the block loop's edges: empty, one block, a block and a byte.
const std::vector<size_t> SourceSizes = {25000, 0, 10000, 1200, 10001, 300, 2048, 1, 7000, 4000};

constexpr const char* ClosingHint = "Please run HEROCFG.EXE before playing the game ...";
constexpr const char* SavedHint = "Type HH to start the game ...";
constexpr const char* CannotFind = "Error : Can`t find SHAPES.BIN";

long Setting(const char* name, long otherwise) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : otherwise;
}

// splitmix64: the same stream from the same seed on every host and library.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }
};

std::string Pattern(size_t size, uint64_t seed) {
  Random r{seed};
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(r.Next() & 0xFF);
  return out;
}

// One key of the stream, weighted toward what the dialogs act on.
std::string RandomKey(Random& r) {
  static const std::vector<int> Scans = {72, 80,  75,  77, 71, 79, 73, 81, 82, 83, 59, 60,
                                         68, 133, 134, 32, 67, 68, 69, 70, 13, 27, 8,  19};
  static const std::string Drives = "cdefCDEFgaz";
  static const std::string PathChars = "\\./:";
  static const std::string BadChars = "*?\"|<>+,;=[] ";
  int roll = r.Below(100);
  if (roll < 24) return "\r";
  if (roll < 30) return "\x1b";
  if (roll < 38) return " ";
  if (roll < 42) return r.Chance(50) ? "R" : "r";
  if (roll < 46) return "\b";
  if (roll < 54) return std::string(1, Drives[static_cast<size_t>(r.Below(static_cast<int>(Drives.size())))]);
  if (roll < 64) return std::string(1, static_cast<char>('a' + r.Below(26)));
  if (roll < 66) return std::string(1, static_cast<char>('0' + r.Below(10)));
  if (roll < 70) return std::string(1, PathChars[static_cast<size_t>(r.Below(static_cast<int>(PathChars.size())))]);
  if (roll < 72) return std::string(1, BadChars[static_cast<size_t>(r.Below(static_cast<int>(BadChars.size())))]);
  if (roll < 82) return scenario::Ext(r.Pick(Scans));
  if (roll < 84) return scenario::Ext(1 + r.Below(255));
  if (roll < 85) return scenario::Break();
  return std::string(1, static_cast<char>(1 + r.Below(255)));
}

std::string KeyStream(Random& r, const std::vector<std::string>& openings) {
  std::string keys;
  // Often a purposeful opening, so that many runs get deep into the flow.
  if (r.Chance(40)) keys = r.Pick(openings);
  for (int n = r.Below(60); n > 0; --n) keys += RandomKey(r);
  return keys;
}

std::string Printable(const std::string& bytes) {
  static const std::map<unsigned char, std::string> Names = {
      {13, "<Enter>"}, {27, "<Esc>"}, {8, "<BS>"}, {0, "<0>"}, {' ', "<Space>"}};
  std::string out;
  for (unsigned char c : bytes) {
    if (auto it = Names.find(c); it != Names.end()) {
      out += it->second;
    } else if (c >= 0x21 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

std::vector<std::string> Rows(const std::string& out) {
  std::vector<std::string> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  rows.resize(25);
  return rows;
}

bool ShowsBreak(const std::vector<std::string>& rows) {
  for (const std::string& row : rows)
    if (row.find("^C") != std::string::npos) return true;
  return false;
}

// The code points of a UTF-8 name; a malformed byte gives 0xFFFD.
std::u32string CodePoints(const std::string& name) {
  std::u32string out;
  for (size_t i = 0; i < name.size();) {
    unsigned char lead = static_cast<unsigned char>(name[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > name.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    out += c;
    i += length;
  }
  return out;
}

// A name as the DOS file system creates it: 8.3 glyphs in capitals, no
// control character, none of the characters names may not hold.
bool IsCreatedDosName(const std::string& host_name) {
  std::u32string name = CodePoints(host_name);
  size_t dot = name.find(U'.');
  std::u32string base = name.substr(0, dot);
  std::u32string ext = dot == std::u32string::npos ? U"" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find(U'.') != std::u32string::npos) return false;
  const std::u32string forbidden = U" *?\"+,;=[]|<>:\\/";
  const std::u32string small_letters = U"\u00FC\u00E9\u00E4\u00E5\u00E7\u00E6\u00F6\u00F1\uFFFD";  // ü é ä å ç æ ö ñ
  for (char32_t c : base + ext) {
    if (c < 0x20 || c == 0x7F || (c >= U'a' && c <= U'z')) return false;
    if (forbidden.find(c) != std::u32string::npos || small_letters.find(c) != std::u32string::npos) return false;
  }
  return true;
}

// What went wrong in one run, empty when nothing did.
struct Verdict {
  std::ostringstream why;
  std::string outcome;    // how the run ended, for the shard's tally
  std::string condition;  // the standard descriptors, when not the usual ones
  void Fail(const std::string& text) { why << "  - " << text << "\n"; }
  bool Failed() const { return !why.str().empty(); }
};

// Standard descriptors as a caller may hand them over.
struct Descriptors {
  std::vector<int> closed;
  scenario::RunOptions::Output output = scenario::RunOptions::Output::File;
  std::string name;
};

// Drawn from a stream of its own, so a seed's keys stay what they were.
std::optional<Descriptors> PickDescriptors(uint64_t seed) {
  using Output = scenario::RunOptions::Output;
  static const std::vector<Descriptors> Conditions = {
      {{0}, Output::File, "standard input closed"},
      {{1}, Output::File, "standard output closed"},
      {{2}, Output::File, "standard error closed"},
      {{1, 2}, Output::File, "standard output and error closed"},
      {{0, 1, 2}, Output::File, "all three closed"},
      {{}, Output::BrokenPipe, "standard output a pipe without a reader"},
  };
  Random r{seed ^ 0x5DEECE66Dull};
  if (!r.Chance(25)) return std::nullopt;
  return r.Pick(Conditions);
}

// Runs with the descriptors given; the verdict names them.
scenario::Run RunWith(scenario::RunOptions options, const std::optional<Descriptors>& descriptors, Verdict& v) {
  if (descriptors) {
    options.closedFds = descriptors->closed;
    options.output = descriptors->output;
    options.traced = true;  // the final screen comes from the trace
    v.condition = descriptors->name;
  }
  scenario::Run run = scenario::RunProgram(options);
  if (descriptors) {
    // Standard output gave nothing: the final screen as traced.
    if (!run.trace.empty() && run.trace.back().event == "exit" && run.trace.back().screen) {
      run.out.clear();
      for (int row = 1; row <= 25; ++row) run.out += run.FinalScreen().Row(row) + "\n";
    }
    for (const std::string& line : run.strayTraceLines)
      v.Fail("the trace holds what is no event: " + line.substr(0, 200));
    if (run.trace.empty() || run.trace.back().event != "exit") {
      v.Fail("the trace does not end with the exit");
    } else if (run.trace.back().code != run.exitCode) {
      v.Fail("the trace says exit " + std::to_string(run.trace.back().code));
    }
  }
  return run;
}

void CheckCommon(const scenario::Run& run, Verdict& v) {
  if (run.exitCode != 0 && run.exitCode != 255) v.Fail("exit code " + std::to_string(run.exitCode));
  if (!run.err.empty()) v.Fail("standard error: " + run.err.substr(0, 2000));
  if (run.exitCode == 255 && !ShowsBreak(Rows(run.out))) v.Fail("exit code 255 without ^C on the screen");
}

// The sources shared by a shard's runs; they must never change.
struct Kit : scenario::DriveWorld {
  Kit() { MakeKit(SourceSizes, 1000); }
};

// One INSTALL run in a fresh world: drives C and D, E unready, F unmapped,
// a folder outside them that C may hold a symlink to.
void SoakInstall(const Kit& kit, uint64_t seed, Verdict& v, std::string& keys) {
  Random r{seed};
  scenario::DriveWorld world;
  const std::string &c = world.c, &d = world.d, &outside = world.outside, &cwd_file = world.cwdFile;
  int layout = r.Below(10);
  if (layout == 0) {
    world.OldInstallation();
  } else if (layout == 1) {
    WriteFile(c + "/HERO", "a file");
  } else if (layout == 2) {
    fs::create_directory_symlink(outside, c + "/OUT");
    fs::create_directory_symlink(outside, c + "/HERO");
  }
  const auto c_before = scenario::FolderTree(c);
  const auto d_before = scenario::FolderTree(d);
  const auto outside_before = scenario::FolderTree(outside);
  keys = KeyStream(r, {"\r\r\r", "\r\r\r\r", "d\r\r", "\rxgames\r\r", "\rx..\\up\r\r", "\rxcon\r\r", "R\r\r"});

  scenario::Run run =
      RunWith({.program = INSTALL_BINARY, .keys = keys, .cwd = kit.kit, .env = world.Settings(), .traced = false},
              PickDescriptors(seed), v);
  CheckCommon(run, v);
  std::vector<std::string> rows = Rows(run.out);

  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(world.temp.path)) top.insert(e.path().filename().string());
  top.erase("cwd");
  if (top != std::set<std::string>{"c", "d", "outside"}) v.Fail("an entry appeared beside the drives");
  if (scenario::FolderTree(outside) != outside_before) v.Fail("the folder outside the drives changed");
  for (size_t i = 0; i < GameFiles.size(); ++i)
    if (ReadFile(kit.kit + "/" + GameFiles[i]) != kit.sources[i]) v.Fail(GameFiles[i] + " changed in the kit");
  for (const std::string& drive : {c, d}) {
    const auto& before = drive == c ? c_before : d_before;
    for (const auto& [name, print] : scenario::FolderTree(drive)) {
      if (before.count(name)) continue;
      if (!IsCreatedDosName(fs::path(name).filename().string())) v.Fail("host entry with a non-DOS name: " + name);
    }
  }

  if (run.exitCode != 0) {
    v.outcome = "break";
    return;
  }
  v.outcome = rows[0] == ClosingHint ? "installed" : "code " + rows[0].substr(std::min<size_t>(rows[0].size(), 20));
  if (rows[0] == ClosingHint) {
    // Installed: the final directory holds the ten files, equal to their sources.
    std::string target = ReadFile(cwd_file);
    if (!target.empty() && target.back() == '\n') target.pop_back();
    std::error_code ec;
    std::string real = fs::canonical(target, ec).string();
    bool on_a_drive = real.rfind(fs::canonical(c).string(), 0) == 0 || real.rfind(fs::canonical(d).string(), 0) == 0;
    if (!on_a_drive) v.Fail("installed into " + target + ", not on a drive");
    for (size_t i = 0; i < GameFiles.size(); ++i)
      if (ReadFile(target + "/" + GameFiles[i]) != kit.sources[i]) v.Fail(GameFiles[i] + " not equal to its source");
  } else if (rows[0].rfind("Installation-Error: ", 0) == 0) {
    int code = std::atoi(rows[0].c_str() + 20);
    if (code < 1 || code > 5) v.Fail("outcome code " + rows[0]);
    if (code <= 3 && (scenario::FolderTree(c) != c_before || scenario::FolderTree(d) != d_before)) {
      v.Fail("a drive changed although nothing was copied");
    }
  } else {
    v.Fail("exit code 0 without the closing screen: " + rows[0]);
  }
}

// The 33 bytes HEROCFG writes, and what a valid record holds.
const std::vector<int> CharacterOffsets = {100, 145, 198, 200, 245, 298, 300, 345, 398};
const std::vector<std::pair<int, int>> NumberFields = {{422, 0}, {456, 1}, {532, 2000}, {753, 1000}, {948, 800}};

void CheckPatched(const std::string& before, const std::string& after, bool chip, Verdict& v) {
  std::set<size_t> written;
  for (size_t i = 0; i < 14; ++i) written.insert(i);
  for (int o : CharacterOffsets) written.insert(static_cast<size_t>(o));
  for (const auto& [o, value] : NumberFields) {
    written.insert(static_cast<size_t>(o));
    written.insert(static_cast<size_t>(o) + 1);
  }
  if (after.size() != std::max<size_t>(before.size(), 950)) {
    v.Fail("length " + std::to_string(after.size()) + " after the save, was " + std::to_string(before.size()));
    return;
  }
  for (size_t i = 0; i < after.size(); ++i) {
    if (written.count(i)) continue;
    char expected = i < before.size() ? before[i] : '\0';
    if (after[i] != expected) {
      v.Fail("byte " + std::to_string(i) + " outside the 33 changed");
      return;
    }
  }
  auto word = [&after](int o) {
    return static_cast<int>(static_cast<uint8_t>(after[static_cast<size_t>(o)]) |
                            static_cast<uint8_t>(after[static_cast<size_t>(o) + 1]) << 8);
  };
  int language = word(2), fm = word(4), fx = word(6), port = word(8), irq = word(10), dma = word(12);
  bool valid = word(0) == 0xFFFF && (language == 1 || language == 2) && fm == (chip ? 0xFFFF : 0) &&
               (fx == 0 || fx == 0xFFFF) && (port == 0 || (port >= 0x210 && port <= 0x260 && port % 16 == 0)) &&
               std::set<int>{0, 2, 3, 5, 7, 10}.count(irq) && std::set<int>{0, 1, 3}.count(dma) &&
               ((port == 0) == (irq == 0)) && (fx == 0 || port != 0) && (chip || (fx | port | irq | dma) == 0);
  if (!valid) v.Fail("invalid settings record");
  for (int o : CharacterOffsets) {
    char ch = after[static_cast<size_t>(o)];
    if (!(ch == ' ' || (ch >= 'A' && ch <= 'Z'))) v.Fail("fixed character at " + std::to_string(o));
  }
  for (const auto& [o, value] : NumberFields)
    if (word(o) != value) v.Fail("fixed number at " + std::to_string(o));
}

// One HEROCFG run beside a SHAPES.BIN of some size, or none usable.
void SoakSetup(uint64_t seed, Verdict& v, std::string& keys) {
  Random r{seed};
  scenario::TempDir world;
  std::string folder = world.Sub("setup"), outside = world.Sub("outside");
  std::string shapes = folder + "/SHAPES.BIN";
  WriteFile(outside + "/SHAPES.BIN", "outside");
  int kind = r.Below(100);
  bool usable = kind >= 12;
  if (kind < 4) {
    // none at all
  } else if (kind < 7) {
    fs::create_directory(shapes);
  } else if (kind < 10) {
    WriteFile(shapes, Pattern(1000, seed));
    chmod(shapes.c_str(), 0444);
  } else if (kind < 12) {
    fs::create_symlink(outside + "/SHAPES.BIN", shapes);
  } else {
    static const std::vector<size_t> Sizes = {0, 14, 100, 949, 950, 951, 1000, 4096};
    WriteFile(shapes, Pattern(r.Pick(Sizes), seed));
  }
  bool chip = r.Chance(60);
  const auto folder_before = scenario::FolderTree(folder), outside_before = scenario::FolderTree(outside);
  const std::string before = usable ? ReadFile(shapes) : "";
  keys = KeyStream(r, {"\r\r\r\r\r\r", "\r \r", " \r\r \r\r\r\r", "\r\r\r\r\r\x1b\r\r\r\r\r\r"});

  scenario::Run run = RunWith({.program = HEROCFG_BINARY,
                               .keys = keys,
                               .cwd = folder,
                               .env = {{"HERO_FM", chip ? "emulated" : "absent"}},
                               .traced = false},
                              PickDescriptors(seed), v);
  CheckCommon(run, v);
  std::vector<std::string> rows = Rows(run.out);
  if (scenario::FolderTree(outside) != outside_before) v.Fail("the folder outside changed");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  if (names.size() > 1 || (!names.empty() && *names.begin() != "SHAPES.BIN"))
    v.Fail("an entry appeared beside SHAPES.BIN");

  bool saved = run.exitCode == 0 && rows[1] == SavedHint;
  v.outcome = run.exitCode != 0 ? "break" : saved ? "saved" : "not found";
  if (saved) {
    if (!usable) v.Fail("saved into an unusable SHAPES.BIN");
    CheckPatched(before, ReadFile(shapes), chip, v);
    return;
  }
  if (scenario::FolderTree(folder) != folder_before) v.Fail("SHAPES.BIN changed without a save");
  if (run.exitCode == 0 && rows[1] != CannotFind) v.Fail("exit code 0 without the closing text: " + rows[1]);
  if (run.exitCode == 0 && usable) v.Fail("a usable SHAPES.BIN was not found");
}

enum class Program { Install, Herocfg };
void PrintTo(Program p, std::ostream* os) { *os << (p == Program::Install ? "INSTALL" : "HEROCFG"); }

class KeySoak : public ::testing::TestWithParam<std::tuple<Program, int>> {};

TEST_P(KeySoak, NoKeyStreamBreaksTheProgram) {
  auto [program, shard] = GetParam();
  const long runs = Setting("HERO_SOAK_RUNS", 2000);
  const uint64_t first_seed = static_cast<uint64_t>(Setting("HERO_SOAK_SEED", 1));
  std::optional<Kit> kit;
  if (program == Program::Install) kit.emplace();
  int failures = 0;
  std::map<std::string, int> tally;
  for (long i = shard; i < runs && failures < 3; i += Shards) {
    uint64_t seed = first_seed + static_cast<uint64_t>(i);
    Verdict v;
    std::string keys;
    if (program == Program::Install) {
      SoakInstall(*kit, seed, v, keys);
    } else {
      SoakSetup(seed, v, keys);
    }
    ++tally[v.outcome];
    if (v.Failed()) {
      ++failures;
      ADD_FAILURE() << (program == Program::Install ? "INSTALL" : "HEROCFG") << " seed " << seed
                    << " (HERO_SOAK_SEED=" << seed << " HERO_SOAK_RUNS=1 repeats it)"
                    << (v.condition.empty() ? "" : ", " + v.condition) << "\n  keys: " << Printable(keys) << "\n"
                    << v.why.str();
    }
  }
  std::ostringstream summary;
  for (const auto& [outcome, count] : tally) summary << " " << outcome << ": " << count << ";";
  std::printf("soak shard %d:%s\n", shard, summary.str().c_str());
}

std::string ShardName(const ::testing::TestParamInfo<std::tuple<Program, int>>& shard) {
  return std::string(std::get<0>(shard.param) == Program::Install ? "Install" : "Herocfg") +
         std::to_string(std::get<1>(shard.param));
}

INSTANTIATE_TEST_SUITE_P(Shards, KeySoak,
                         ::testing::Combine(::testing::Values(Program::Install, Program::Herocfg),
                                            ::testing::Range(0, Shards)),
                         ShardName);

}  // namespace

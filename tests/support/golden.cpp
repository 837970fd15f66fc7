/*
 * Turns a run's traced screens into plain text and holds that text against a stored file.
 * GoldenText walks the trace and has AppendScreen write one block per screen: a header line, 25
 * text rows, a legend line, 25 attribute rows and a blank line. ExpectGoldenScreens compares the
 * whole text and asks Differences for a report only when the two are unequal. Place names a line
 * by its distance from the header above it, so it and AppendScreen must change together.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

namespace scenario {
namespace {

// An attribute is a letter in a screen's map, the legend above it.
constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int MaxDifferences = 8;

// The legend starts afresh for each screen, with letters given by first appearance, left to right
// and top to bottom. The same attribute can thus have another letter in the next screen, and one
// new colour near the top can change the letters in the rows below.
void AppendScreen(std::string& out, const std::string& label, const Screen& s) {
  out += "== " + label + "  cursor " + std::to_string(s.cursorColumn) + "," + std::to_string(s.cursorRow) +
         "  colours " + std::to_string(s.foreground) + "," + std::to_string(s.background) + "\n";
  // Between bars, so blanks at the end of a row show.
  for (const std::string& row : s.text) out += "|" + row + "|\n";
  std::vector<int> legend;
  std::string map;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      int attribute = s.Attribute(column, row);
      size_t letter = 0;
      while (letter < legend.size() && legend[letter] != attribute) ++letter;
      if (letter == legend.size()) legend.push_back(attribute);
      // Letters holds 62 entries, so the 63rd distinct attribute and those after it share '?'.
      map += letter < Letters.size() ? Letters[letter] : '?';
    }
    map += '\n';
  }
  out += "attributes";
  char entry[8];
  for (size_t letter = 0; letter < legend.size(); ++letter) {
    std::snprintf(entry, sizeof entry, " %c=%02X", letter < Letters.size() ? Letters[letter] : '?', legend[letter]);
    out += entry;
  }
  out += "\n" + map + "\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Where each differing line stands: the screen's header and the line's
// place under it.
std::string Place(const std::vector<std::string>& lines, size_t at) {
  size_t header = at;
  while (header > 0 && lines[header].rfind("== ", 0) != 0) --header;
  if (header >= lines.size() || lines[header].rfind("== ", 0) != 0) return "line " + std::to_string(at + 1);
  size_t offset = at - header;
  // In "== read 3  cursor 1,2" the double blank stands at index 9, so 9 - 3 = 6 characters are
  // taken: "read 3".
  std::string screen = lines[header].substr(3, lines[header].find("  ") - 3);
  if (offset == 0) return screen + ", cursor and colours";
  if (offset <= 25) return screen + ", text row " + std::to_string(offset);
  if (offset == 26) return screen + ", attribute legend";
  return screen + ", attribute row " + std::to_string(offset - 26);
}

std::string Differences(const std::string& golden, const std::string& actual) {
  std::vector<std::string> want = Lines(golden), got = Lines(actual);
  std::ostringstream out;
  int shown = 0;
  // Lines are paired by index and not realigned, so an inserted line shifts all that follow; the
  // limit keeps such a report short.
  for (size_t i = 0; i < std::max(want.size(), got.size()) && shown < MaxDifferences; ++i) {
    const std::string* w = i < want.size() ? &want[i] : nullptr;
    const std::string* g = i < got.size() ? &got[i] : nullptr;
    if (w && g && *w == *g) continue;
    ++shown;
    out << "  " << Place(w ? want : got, i) << ":\n"
        << "    golden " << (w ? *w : "(no line)") << "\n"
        << "    actual " << (g ? *g : "(no line)") << "\n";
  }
  if (want.size() != got.size())
    out << "  the golden file has " << want.size() << " lines, the run gave " << got.size() << "\n";
  return out.str();
}

}  // namespace

// Reads are numbered from 1 in trace order; the screens of pause events are left out.
std::string GoldenText(const Run& run) {
  std::string out;
  int read = 0;
  for (const Event& e : run.trace) {
    if (e.event == "read" && e.screen) AppendScreen(out, "read " + std::to_string(++read), *e.screen);
    if (e.event == "exit" && e.screen) AppendScreen(out, "exit", *e.screen);
  }
  return out;
}

void ExpectGoldenScreens(const std::string& name, const Run& run) {
  namespace fs = std::filesystem;
  const fs::path golden = fs::path(GOLDEN_DIR) / (name + ".screens");
  const fs::path actual = fs::path(GOLDEN_DIR) / (name + ".actual");
  const std::string now = GoldenText(run);
  const char* update = std::getenv("HERO_UPDATE_GOLDEN");
  std::error_code ignored;
  // Only the exact value 1 rewrites. This path returns before any comparison, so differing screens
  // do not fail the test.
  if (update && std::string_view(update) == "1") {
    fs::create_directories(golden.parent_path(), ignored);
    WriteFile(golden.string(), now);
    fs::remove(actual, ignored);
    std::printf("golden screens rewritten: %s\n", golden.string().c_str());
    return;
  }
  // A missing golden file fails the test instead of being created, so new screens are accepted
  // only by an explicit rewrite.
  if (!fs::exists(golden)) {
    WriteFile(actual.string(), now);
    ADD_FAILURE() << "no golden screens " << golden.string() << "; the run's are in " << actual.string()
                  << " (HERO_UPDATE_GOLDEN=1 writes the golden file)";
    return;
  }
  const std::string expected = ReadFile(golden.string());
  if (expected == now) {
    // An .actual file left by an earlier failure would mislead once the screens match.
    fs::remove(actual, ignored);
    return;
  }
  WriteFile(actual.string(), now);
  ADD_FAILURE() << "the screens differ from " << golden.string() << "\n"
                << Differences(expected, now) << "the run's screens are in " << actual.string()
                << "\n(HERO_UPDATE_GOLDEN=1 rewrites the golden file when the change is meant)";
}

}  // namespace scenario

/*
 * Turns the remembered drives and games into lines of text and back. FormatPlaces writes the
 * heading and a line for each drive or game, its names passed through Encoded; ParsePlaces cuts
 * the text into lines and hands them to ParseLine, which takes fields off the front, undoes the
 * escapes with Decoded and checks the paths before it stores anything. The two directions must
 * change together: a byte Encoded leaves bare must not be one that ends a field or a line for the
 * parser.
 */
#include "commands/launch/remembered_places.h"

#include "commands/launch/launch.h"

#include <cstdio>

namespace launch {

namespace {

constexpr std::string_view Heading =
    "# Where hopping-hero-install put the game, and the drives it was given\n"
    "# (HERO_DRIVE_A ... HERO_DRIVE_Z in the environment override them).\n";

// A field that is not its line's last ends at a blank, so blanks are
// written too.
std::string Encoded(std::string_view text, bool last) {
  std::string out;
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    // '%' is escaped too, or a name holding "%41" would come back as "A". "A B%" becomes
    // "A%20B%25" before another field and "A B%25" as the last.
    if (byte < 0x20 || byte == 0x7F || ch == '%' || (ch == ' ' && !last)) {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", byte);
      out += code;
    } else {
      out += ch;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False for a broken %HH or a NUL, which no host name holds.
bool Decoded(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // Both digits must lie in the text: in "a%4" the '%' is at 1, and 1 + 2 reaches the size 3.
    if (i + 2 >= text.size()) return false;
    int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0 || high * 16 + low == 0) return false;
    *out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The first blank-separated field of *rest, taken off it.
std::string_view TakeField(std::string_view* rest) {
  size_t blank = rest->find(' ');
  std::string_view field = rest->substr(0, blank);
  rest->remove_prefix(blank == std::string_view::npos ? rest->size() : blank + 1);
  return field;
}

bool Absolute(const std::string& folder) { return IsAbsolutePath(folder); }

// "D:\" and what follows, in printable ASCII.
bool DosPath(const std::string& path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  if (path[0] < 'A' || path[0] > 'Z') return false;
  for (char ch : path) {
    // Bytes from 0x80 up fail whether char is signed (below ' ') or not (above '~').
    if (ch <= ' ' || ch > '~') return false;
  }
  return true;
}

bool ParseLine(std::string_view line, RememberedPlaces& places) {
  std::string_view rest = line;
  std::string_view kind = TakeField(&rest);
  if (kind == "drive") {
    std::string_view letter = TakeField(&rest);
    std::string folder;
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z' || !Decoded(rest, &folder) || !Absolute(folder))
      return false;
    places.drive_folders[letter[0] - 'A'] = folder;
    return true;
  }
  if (kind == "game") {
    RememberedGame game;
    if (!Decoded(TakeField(&rest), &game.dos_path) || !DosPath(game.dos_path) || !Decoded(rest, &game.folder) ||
        !Absolute(game.folder))
      return false;
    // A game past the limit is dropped, but its line still counts as understood; with the newest
    // first, the oldest go.
    if (places.games.size() < RememberedGamesKept) places.games.push_back(game);
    return true;
  }
  return false;
}

}  // namespace

std::string FormatPlaces(const RememberedPlaces& places) {
  std::string text(Heading);
  for (int i = 0; i < DriveLetterCount; ++i) {
    if (places.drive_folders[i].empty()) continue;
    text += "drive ";
    text += static_cast<char>('A' + i);
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal plus a string.
    text += ' ';
    text += Encoded(places.drive_folders[i], true);
    text += '\n';
  }
  for (const RememberedGame& game : places.games) {
    text += "game ";
    text += Encoded(game.dos_path, false);
    text += ' ';
    text += Encoded(game.folder, true);
    text += '\n';
  }
  return text;
}

RememberedPlaces ParsePlaces(std::string_view text, int* bad_line) {
  RememberedPlaces places;
  *bad_line = 0;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // A CR here is taken for half of a CRLF line end: one in a name was written as %0D.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (!ParseLine(line, places) && *bad_line == 0) *bad_line = number;
  }
  return places;
}

void AddGame(RememberedPlaces& places, const RememberedGame& game) {
  // Built apart from places.games, which game may refer into. An old entry with the same folder is
  // left out, whatever its dos_path; a ninth falls off the end.
  std::vector<RememberedGame> games = {game};
  for (const RememberedGame& old : places.games) {
    if (old.folder != game.folder && games.size() < RememberedGamesKept) games.push_back(old);
  }
  places.games = games;
}

}  // namespace launch

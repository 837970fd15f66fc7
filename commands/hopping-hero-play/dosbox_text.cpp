/*
 * Pure string work on DOSBox's words and configuration text: no function here opens a file or
 * starts a program. VersionWord cuts a version out of a text and PlainVersion judges whether it
 * may stand in a file name, a test NewestConfig applies to each candidate's name. SplitUserConfig
 * sorts a configuration's lines by section, and UserPart puts a heading over what it kept, worded
 * by the flags the split set.
 */
#include <string>
#include <vector>

#include "commands/hopping-hero-play/dosbox_choice.h"
#include "commands/hopping-hero-play/dosbox_text.h"
#include "commands/launch/shown_text.h"

namespace {

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool SameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view line) {
  size_t start = line.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  size_t end = line.find_last_not_of(" \t\r\n");
  return line.substr(start, end - start + 1);
}

}  // namespace

bool ContainsAnyCase(std::string_view text, std::string_view part) {
  // Adding on the left keeps the unsigned sizes from wrapping when part is longer than text. An
  // empty part is found at once.
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (SameInAnyCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

std::string VersionWord(std::string_view text) {
  size_t at = text.find("version ");
  if (at == std::string_view::npos) return "";
  // Skips the 8 characters of "version ": "DOSBox version 0.74-3, x" gives "0.74-3".
  std::string_view rest = text.substr(at + 8);
  size_t end = rest.find_first_of(", \t\r\n");
  return std::string(rest.substr(0, end));
}

bool PlainVersion(const std::string& version) {
  if (version.empty() || version[0] == '.') return false;
  for (char ch : version) {
    bool plain = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '.' ||
                 ch == '-' || ch == '_';
    if (!plain) return false;
  }
  return true;
}

std::string NewestConfig(const std::vector<ConfigSeen>& seen) {
  const ConfigSeen* newest = nullptr;
  for (const ConfigSeen& file : seen) {
    std::string_view name = file.name;
    // 12 is "dosbox-" (7) plus ".conf" (5), so a longer name has at least one character between
    // them: "dosbox-0.74-3.conf" has 18, leaving the 6 of "0.74-3".
    bool config = name.size() > 12 && name.substr(0, 7) == "dosbox-" && name.substr(name.size() - 5) == ".conf" &&
                  PlainVersion(std::string(name.substr(7, name.size() - 12)));
    if (!config) continue;
    // Equal times fall to the greater name, compared as text, so the order of seen does not
    // matter.
    bool newer =
        !newest || file.modified > newest->modified || (file.modified == newest->modified && file.name > newest->name);
    if (newer) newest = &file;
  }
  return newest ? newest->name : "";
}

UserConfig SplitUserConfig(std::string_view config) {
  UserConfig split;
  enum { Kept, Sblaster, Autoexec } section = Kept;
  while (!config.empty()) {
    size_t end = config.find('\n');
    // The line keeps its newline, so kept lines are copied unchanged.
    std::string_view line = config.substr(0, end == std::string_view::npos ? config.size() : end + 1);
    config.remove_prefix(line.size());
    std::string_view trimmed = Trimmed(line);
    size_t close = trimmed.find(']');
    if (!trimmed.empty() && trimmed[0] == '[' && close != std::string_view::npos) {
      std::string_view name = trimmed.substr(1, close - 1);
      bool eight = name.size() == 8;
      section = eight && SameInAnyCase(name, "autoexec")   ? Autoexec
                : eight && SameInAnyCase(name, "sblaster") ? Sblaster
                                                           : Kept;
      split.had_autoexec = split.had_autoexec || section == Autoexec;
      split.had_sblaster = split.had_sblaster || section == Sblaster;
      // A dropped section's header goes too; any other header falls through and is kept with its
      // lines.
      if (section != Kept) continue;
    }
    if (section == Kept) split.kept += line;
    if (section == Autoexec && !trimmed.empty() && trimmed[0] != '#') split.autoexec_runs = true;
  }
  // Text appended later must start on a line of its own.
  if (!split.kept.empty() && split.kept.back() != '\n') split.kept += '\n';
  return split;
}

std::string WithoutOurSections(std::string_view config) { return SplitUserConfig(config).kept; }

std::string UserPart(const std::string& path, bool guessed, const UserConfig& config) {
  std::string part = "# Your DOSBox configuration, " + ShownText(path);
  part += guessed ? " (the newest there, as this DOSBox tells no version)" : "";
  if (config.had_sblaster || config.had_autoexec) {
    part += ",\n# without its ";
    part += config.had_sblaster && config.had_autoexec ? "[sblaster] and [autoexec]"
            : config.had_sblaster                      ? "[sblaster]"
                                                       : "[autoexec]";
    part += ", which hopping-hero-play writes.\n";
  } else {
    part += ".\n";
  }
  return part + config.kept;
}

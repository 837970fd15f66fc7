// Which DOSBox runs the game, and the user's own configuration of it, read
// first so that ours changes only the sound card and the autoexec.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The program: requested (--dosbox or $DOSBOX) when given, else "dosbox";
// a name without "/" is looked up in the absolute folders of PATH, a
// relative path is taken from start_folder. False with the reason in *err.
bool ChooseDosbox(const std::string& requested, const std::string& start_folder, std::string* program,
                  std::string* err);

// What a DOSBox's -version text says of where it keeps the user's
// configuration, and the arguments that keep it from reading any other.
struct DosboxKind {
  std::string user_config;         // empty when it has none we know
  std::vector<std::string> quiet;  // placed before our -conf arguments
  // When the text names no DOSBox we know (a wrapper script that prints
  // nothing): the folder where DOSBox keeps dosbox-VERSION.conf, the newest
  // of which is taken.
  std::string guess_folder;
};

// version_text as `PROGRAM -version` prints it; config_home and home as
// ${XDG_CONFIG_HOME:-~/.config} and $HOME.
DosboxKind KindOf(std::string_view version_text, const std::string& config_home, const std::string& home);

// The standard output of `program -version`, at most a few kilobytes.
std::string VersionText(const std::string& program);

// A configuration file DOSBox keeps in a guess folder, as the host lists it.
struct ConfigSeen {
  std::string name;
  long long modified;  // seconds
};

// The name of the newest dosbox-VERSION.conf of seen; empty when none.
std::string NewestConfig(const std::vector<ConfigSeen>& seen);

// The user's configuration of kind: its path, empty when none; *guessed
// when it is the newest of the guess folder.
std::string FindUserConfig(const DosboxKind& kind, bool* guessed);

// A configuration without its [sblaster] and [autoexec] sections, found as
// DOSBox finds section lines (trimmed, "[name]", any case): those are ours.
struct UserConfig {
  std::string kept;
  bool had_sblaster = false;
  bool had_autoexec = false;
  bool autoexec_runs = false;  // its [autoexec] holds a line that is no comment
};
UserConfig SplitUserConfig(std::string_view config);
std::string WithoutOurSections(std::string_view config);

// The user's part as DOSBox is given it: a comment naming the file (path)
// and the sections left out, then the rest.
std::string UserPart(const std::string& path, bool guessed, const UserConfig& config);

// Reads the user's configuration file, when it is a regular file of
// sensible size; false with why it was not read in *why, left empty when
// there is no such file.
bool ReadUserConfig(const std::string& path, std::string* text, std::string* why);

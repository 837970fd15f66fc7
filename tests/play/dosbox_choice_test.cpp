// The user's DOSBox configuration as it is layered under ours, where each
// DOSBox keeps it, and names as messages and shell hints show them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "commands/hopping-hero-play/dosbox_choice.h"
#include "commands/launch/shown_text.h"

namespace {

// Feeds fixed texts to WithoutOurSections, KindOf, ShellQuoted and ShownText and compares the
// results exactly. The first two run from tables whose rows carry the input and the expected text.
// Quoted names also make a round trip: ShellReads hands the quoted word to a real bash, and what
// comes back must equal the name byte for byte. ShownText is tested on its own and also serves as
// a check that a quoted word has nothing left to escape.
struct SectionCase {
  const char* what;
  const char* config;
  const char* kept;
};

// A dropped section runs from its header to the next valid header, so in the first row [dos] ends
// what [sblaster] began. The rate=22050 row has no final newline on input but gains one, so text
// appended later starts on its own line.
TEST(UserDosboxConfig, OnlyOurSectionsAreLeftOut) {
  const SectionCase cases[] = {
      {"autoexec and sblaster go, the rest stays",
       "[sdl]\nfullscreen=true\n[sblaster]\nsbbase=240\n[dos]\nems=false\n[autoexec]\nmount c /\nc:\\\\GAME.EXE\n",
       "[sdl]\nfullscreen=true\n[dos]\nems=false\n"},
      {"headers as DOSBox reads them: blanks, any case, words after ]",
       "  [AutoExec]  \r\nrun me\n[cpu]\ncycles=max\n\t[SBlaster]junk\nirq=2\n", "[cpu]\ncycles=max\n"},
      {"a section after autoexec comes back", "[autoexec]\ndel *.*\n[mixer]\nrate=22050", "[mixer]\nrate=22050\n"},
      {"names that only begin alike stay", "[autoexec2]\nx=1\n[sblaster16]\ny=2\n",
       "[autoexec2]\nx=1\n[sblaster16]\ny=2\n"},
      {"a bracket line without ] belongs to the section", "[autoexec]\n[not a header\n", ""},
      {"nothing", "", ""},
  };
  for (const SectionCase& c : cases) EXPECT_EQ(WithoutOurSections(c.config), c.kept) << c.what;
}

struct KindCase {
  const char* version_text;
  const char* config;  // the user's file; empty for none
  const char* quiet;   // the arguments before ours, joined by blanks
};

TEST(UserDosboxConfig, FoundWhereEachDosboxKeepsIt) {
  const KindCase cases[] = {
      {"\nDOSBox version 0.74-3, copyright 2002-2019 DOSBox Team.\n", "/home/u/.dosbox/dosbox-0.74-3.conf", ""},
      {"DOSBox version SVN, copyright", "/home/u/.dosbox/dosbox-SVN.conf", ""},
      {"dosbox-staging, version 0.81.0\n", "/home/u/.config/dosbox/dosbox-staging.conf",
       "--noprimaryconf --nolocalconf"},
      {"DOSBox-X version 2024.10.01 SDL2, 64-bit\n", "/home/u/.config/dosbox-x/dosbox-x-2024.10.01.conf", ""},
      {"DOSBox version ../../etc/passwd, copyright", "", ""},  // no path from a version
      {"something else entirely", "", ""},
  };
  for (const KindCase& c : cases) {
    DosboxKind kind = KindOf(c.version_text, "/home/u/.config", "/home/u");
    EXPECT_EQ(kind.user_config, c.config) << c.version_text;
    std::string quiet;
    // Blanks go only between arguments, so an empty list stays "" and matches rows that expect
    // none.
    for (const std::string& arg : kind.quiet) quiet += (quiet.empty() ? "" : " ") + arg;
    EXPECT_EQ(quiet, c.quiet) << c.version_text;
  }
}

// What bash makes of word: the text it stands for.
std::string ShellReads(const std::string& word) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe)";
  pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 1);
    // The word is pasted in unquoted, so bash parses it as typed. If it split into two arguments,
    // printf would reuse %s and join them without the blank: a b would come back as ab.
    execl("/bin/bash", "bash", "-c", ("printf %s " + word).c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit keeps the child from running the test program's exit
    // handlers.
    _exit(127);
  }
  // While the parent held this write end open, read would never report the end of the output.
  close(fds[1]);
  std::string out;
  char block[256];
  for (ssize_t n; (n = read(fds[0], block, sizeof block)) > 0;) out.append(block, static_cast<size_t>(n));
  close(fds[0]);
  // Waiting comes after reading, since a child blocked on a full pipe would never exit.
  waitpid(child, nullptr, 0);
  return out;
}

TEST(ShownNames, ShellHintsQuoteWhatTheShellWouldSplitOrExpand) {
  const std::string names[] = {"/home/u/HERO",
                               "/home/u/it's mine",
                               "/srv/$(touch x)",
                               "/srv/a\"b`c`",
                               "/srv/\x1b[31mred",
                               "/srv/tab\there",
                               "/srv/back\\slash'",
                               "*",
                               ""};
  for (const std::string& name : names) {
    std::string word = ShellQuoted(name);
    EXPECT_EQ(ShellReads(word), name) << word;
    for (char ch : word) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << word;
  }
  EXPECT_EQ(ShellQuoted("/home/u/HERO"), "/home/u/HERO");
  // The quoted part closes before the apostrophe, \' supplies it, and a new quoted part takes the
  // s.
  EXPECT_EQ(ShellQuoted("/home/u/it's"), "'/home/u/it'\\''s'");
}

// A terminal acts on a C1 control as on any other: the hint shows none raw.
TEST(ShownNames, ShellHintsEscapeC1ControlsAndBrokenUtf8) {
  const std::string names[] = {
      "/srv/\xC2\x9B"
      "2J",
      "/srv/\xFF\xC3 it's", "/srv/\x9B\\"};
  for (const std::string& name : names) {
    std::string word = ShellQuoted(name);
    EXPECT_EQ(ShellReads(word), name) << word;
    EXPECT_EQ(ShownText(word), word) << word;
  }
  // Bytes C2 and 9B are 302 and 233 in octal. Three digits are the most such an escape takes, so
  // the 2 of 2J stays text.
  EXPECT_EQ(ShellQuoted("/srv/\xC2\x9B"
                        "2J"),
            "$'/srv/\\302\\2332J'");
  EXPECT_EQ(ShellQuoted("/srv/M\xC3\xBCller"), "'/srv/M\xC3\xBCller'");
}

TEST(ShownNames, ControlCharactersAndBrokenUtf8AreEscaped) {
  // A backslash is not doubled, so this form is for reading and cannot be turned back into the
  // name.
  EXPECT_EQ(ShownText("C:\\HERO"), "C:\\HERO");
  EXPECT_EQ(ShownText("/srv/\x1b]0;x\x07"), "/srv/\\x1B]0;x\\x07");
  EXPECT_EQ(ShownText("/srv/Spiele/M\xC3\xBCller"), "/srv/Spiele/M\xC3\xBCller");
  EXPECT_EQ(ShownText("/srv/\xC2\x9B"
                      "2J"),
            "/srv/\\xC2\\x9B2J");  // C1 control CSI
  EXPECT_EQ(ShownText("/srv/\xFF\xC3"), "/srv/\\xFF\\xC3");
  EXPECT_EQ(ShownText("a\nb\x7f"), "a\\x0Ab\\x7F");
}

}  // namespace

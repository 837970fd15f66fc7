// Rows of INSTALL's copy: writes that fail part way, sources that change
// or are of the wrong kind, links in the target, and all of those once
// more where the kernel refuses to copy a block.
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_table.h"

namespace fault_table {

// Destination writes that fail part way.
void AddWritesThatFailPartWay(std::vector<Fault>& rows) {
  // Designated initializers must keep the order in which Fault declares its fields, and a field
  // left out keeps its default. The Fault comes in by value and is moved on, so each temporary
  // ends up in rows without a second copy of its strings and functions.
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  // LAYERS.BIN is the first file to pass the limit.
  add({.name = "destination write fails part way under a file-size limit",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = FileSizeLimit(26000),
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = [](const World& w, const Result&) {
         // A file-size limit counts each file by itself, not the sum of the copy, so the files
         // before LAYERS.BIN get through whole. PALETTE.DAT is index 1 in sources, right before
         // it.
         EXPECT_TRUE(ReadFile(w.c + "/HERO/PALETTE.DAT") == w.sources[1]);
         // The file that failed must not leave its name behind with part of its bytes. SHAPES.BIN
         // comes next in order, so its absence shows that the copy stopped at the first failure
         // instead of going on.
         EXPECT_FALSE(fs::exists(w.c + "/HERO/LAYERS.BIN")) << "left half written";
         EXPECT_FALSE(fs::exists(w.c + "/HERO/SHAPES.BIN"));
       }});
  // Here the files share the room, so it is their sum that fails, not the size of one. HH.EXE is
  // the tenth source: if it is missing, the copy did not run on past the failure.
  add({.name = "destination write fails part way on a full disk",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .arrange = [](World& w) { w.SmallDisk(w.c, "48k"); },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = [](const World& w, const Result&) { EXPECT_FALSE(fs::exists(w.c + "/HERO/HH.EXE")); }});
}

// Sources that change between their length and their reads.
void AddChangingSources(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  // Pause 3 holds the copy while it is on TUNES.BIN, the first source, with its length already
  // taken. The reads then end at 12000 bytes, short of that length, and this must count as a
  // failed read (4), not a failed write (5). PALETTE.DAT is next, so it must not appear.
  add({.name = "source shrinks between its length and its reads",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(3, [](World& w, pid_t) { fs::resize_file(w.kit + "/TUNES.BIN", 12000); }),
       .exitCode = 0,
       .finalRow = "Installation-Error: 4",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = [](const World& w, const Result&) { EXPECT_FALSE(fs::exists(w.c + "/HERO/PALETTE.DAT")); }});
  // The edge of the row above: the very first read meets the end of the file. Zero bytes must be
  // held against the length taken before, or the copy would pass for that of an empty file.
  add({.name = "source emptied between its length and its reads",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(3, [](World& w, pid_t) { fs::resize_file(w.kit + "/TUNES.BIN", 0); }),
       .exitCode = 0,
       .finalRow = "Installation-Error: 4",
       .shown = {CriticalText},
       .neverShown = {CompletedText}});
  // An open file removed from its folder can still be read to its end on
  // this host, so nothing is lost and the copy is complete.
  add({.name = "source removed from its folder after it was opened",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(3, [](World& w, pid_t) { fs::remove(w.kit + "/TUNES.BIN"); }),
       .exitCode = 0,
       .finalRow = ClosingHint,
       .shown = {CompletedText},
       .neverShown = {CriticalText},
       .holds = InstalledAll()});
  // The same pause as above, but SHAPES.BIN is index 3 and not yet open, so here the removal does
  // hurt. Indexes 0 to 2 (TUNES.BIN, PALETTE.DAT, LAYERS.BIN) must be installed, which is the 3
  // given to InstalledUpTo.
  add({.name = "source removed during the copy, before its turn",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(3, [](World& w, pid_t) { fs::remove(w.kit + "/SHAPES.BIN"); }),
       .exitCode = 0,
       .finalRow = "Installation-Error: 4",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = InstalledUpTo(3)});
}

// Sources and targets of the wrong kind.
void AddSourcesAndTargetsOfTheWrongKind(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "source that is a folder",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .arrange =
           [](World& w) {
             // The file has to go first, because a folder cannot be made under a name that a file
             // holds. LAYERS.BIN is index 2, so the two files before it are still expected.
             fs::remove(w.kit + "/LAYERS.BIN");
             fs::create_directory(w.kit + "/LAYERS.BIN");
           },
       .exitCode = 0,
       .finalRow = "Installation-Error: 4",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = InstalledUpTo(2)});
  // The Enter after StartInstall gets past the message that C:\HERO is already there; rows that
  // start without a HERO leave it out. The file in the way must keep its bytes, and the run ends
  // with the write error 5, not with the 2 of a folder that cannot be made.
  add({.name = "target that is a file",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange = [](World& w) { WriteFile(w.c + "/HERO", "a file"); },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {"C:\\HERO allready exist.", CriticalText},
       .neverShown = {CompletedText},
       .holds = [](const World& w, const Result&) { EXPECT_EQ(ReadFile(w.c + "/HERO"), "a file"); }});
  add({.name = "read-only file of a destination's name in the target",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange =
           [](World& w) {
             fs::create_directory(w.c + "/HERO");
             WriteFile(w.c + "/HERO/PALETTE.DAT", "kept");
             // Replacing a name needs write permission on the folder, not on the file, so this
             // mode alone would not stop a replacement. The row requires the copier to respect the
             // file's own mode.
             chmod((w.c + "/HERO/PALETTE.DAT").c_str(), 0444);
           },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds =
           [](const World& w, const Result&) {
             EXPECT_EQ(ReadFile(w.c + "/HERO/PALETTE.DAT"), "kept");
             // TUNES.BIN comes before PALETTE.DAT, so it is already installed when the copy stops,
             // and it stays.
             EXPECT_TRUE(ReadFile(w.c + "/HERO/TUNES.BIN") == w.sources[0]);
           }});
}

// Hard links in the target are replaced, never written through; a copy
// that fails keeps the old file whole.
void AddLinksInTheTarget(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "hard links in the target to a file outside and to a source",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange =
           [](World& w) {
             fs::create_directory(w.c + "/HERO");
             // Both names now stand for one file, so opening README.DOC and writing into it would
             // change SECRET.TXT as well.
             fs::create_hard_link(w.outside + "/SECRET.TXT", w.c + "/HERO/README.DOC");
             // TUNES.BIN is copied first. Written in place, it would overwrite the kit's
             // PALETTE.DAT, the next source, before that had been read.
             fs::create_hard_link(w.kit + "/PALETTE.DAT", w.c + "/HERO/TUNES.BIN");
           },
       .exitCode = 0,
       .finalRow = ClosingHint,
       .shown = {CompletedText},
       .holds =
           [](const World& w, const Result& r) {
             InstalledAll()(w, r);
             EXPECT_EQ(ReadFile(w.outside + "/SECRET.TXT"), "secret");
             EXPECT_TRUE(ReadFile(w.kit + "/PALETTE.DAT") == w.sources[1]);
           }});
  add({.name = "reinstall on a disk that fills keeps the old file it could not replace",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange =
           [](World& w) {
             // The small disk has to be there before the old files are written, so that they take
             // up room on it. What is left does not hold the whole reinstall, and each file must
             // then be entirely new or entirely old.
             w.SmallDisk(w.c, "80k");
             w.OldInstallation();
           },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .shown = {CriticalText},
       .neverShown = {CompletedText},
       .holds = NewOrOldWhole()});
  add({.name = "symlink in place of a destination",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange =
           [](World& w) {
             fs::create_directory(w.c + "/HERO");
             // Unlike a hard link, which is replaced, a symlink is refused with error 5 and must
             // still be a link afterwards.
             fs::create_symlink(w.outside + "/SECRET.TXT", w.c + "/HERO/TUNES.BIN");
           },
       .exitCode = 0,
       .finalRow = "Installation-Error: 5",
       .holds = [](const World& w, const Result&) { EXPECT_TRUE(fs::is_symlink(w.c + "/HERO/TUNES.BIN")); }});
  // Reading through the user's own link is safe.
  add({.name = "kit files that are symlinks to the user's own files",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .arrange =
           [](World& w) {
             std::string own = w.temp.Sub("own");
             fs::rename(w.kit + "/TUNES.BIN", own + "/TUNES.BIN");
             fs::create_symlink(own + "/TUNES.BIN", w.kit + "/TUNES.BIN");
             // This link differs from the one above in two ways: the file behind it has another
             // name, and the path is relative. A relative link is resolved from the folder it lies
             // in, so own has to sit beside kit.
             fs::rename(w.kit + "/HH.EXE", own + "/hh-game");
             fs::create_symlink("../own/hh-game", w.kit + "/HH.EXE");
           },
       .exitCode = 0,
       .finalRow = ClosingHint,
       .holds =
           [](const World& w, const Result& r) {
             InstalledAll()(w, r);
             // The bytes are copied, not the link: the installed file must not depend on the
             // user's own folder.
             EXPECT_FALSE(fs::is_symlink(w.c + "/HERO/TUNES.BIN"));
           }});
}

// The copier's rows once more where the kernel refuses to copy a block.
void AddKernelCopyRefused(std::vector<Fault>& rows) {
  // The count is taken before the loop because the loop appends to rows; testing against
  // rows.size() would make copies of the copies without end. Rows added after this call get no
  // second run, so it belongs after those it is to repeat.
  const size_t count = rows.size();
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].program != Program::Install || rows[i].console != Console::Script) continue;
    // This has to be a copy, not a reference: push_back may move the vector's storage and leave a
    // reference dangling.
    Fault refused = rows[i];
    refused.name += " (kernel copy refused)";
    // The lambda keeps its own copy of the row's trigger, since it takes that trigger's place in
    // the new row. Rows without one, such as the source that is a folder, hold an empty function,
    // and calling that would throw.
    refused.trigger = [trigger = rows[i].trigger](World& w, scenario::RunOptions& o) {
      if (trigger) trigger(w, o);
      o.refuseKernelCopy = true;
    };
    rows.push_back(std::move(refused));
  }
}

}  // namespace fault_table

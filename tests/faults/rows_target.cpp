// Rows of INSTALL's target: paths that cannot be made, and a drive folder
// swapped under the copy.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_table.h"

namespace fault_table {

// Targets that cannot be made.
void AddTargetsThatCannotBeMade(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  // The letter picks the drive in place of StartInstall's first Enter; the two Enters after it
  // accept HERO and start.
  add({.name = "unready drive (mapped to a missing folder)",
       .program = Program::Install,
       .keys = "e" + Enter + Enter + "x",
       .exitCode = 0,
       .finalRow = "Installation-Error: 2",
       .shown = {"Error creating E:\\HERO"},
       .holds = DrivesUntouched()});
  // F has no folder set at all, while E above has one that does not exist. Both must end in the
  // same error 2.
  add({.name = "drive without a mapping",
       .program = Program::Install,
       .keys = "f" + Enter + Enter + "x",
       .exitCode = 0,
       .finalRow = "Installation-Error: 2",
       .shown = {"Error creating F:\\HERO"},
       .holds = DrivesUntouched()});
  // Only the last folder of a path is made, so NOPE must not be created on the way. The name is
  // typed in lower case and shown in upper case.
  add({.name = "missing parent folder",
       .program = Program::Install,
       .keys = TypedDirectory("nope\\hero") + "x",
       .exitCode = 0,
       .finalRow = "Installation-Error: 2",
       .shown = {"Error creating C:\\NOPE\\HERO"},
       .holds = DrivesUntouched()});
  // The host's file system would accept each of these names, so the refusal has to come from
  // INSTALL itself. LPT1.TXT is here because a device name stays reserved with an extension, and
  // A.B.C because 8.3 allows one dot.
  for (const char* name : {"GAM*S", "WHO?", "A.B.C", "CON", "NUL", "LPT1.TXT", "CLOCK$", "A\"B", "A|B", "A<B>"}) {
    add({.name = std::string("invalid or reserved name ") + name,
         .program = Program::Install,
         .keys = TypedDirectory(name) + "x",
         .exitCode = 0,
         .finalRow = "Installation-Error: 2",
         .holds = DrivesUntouched()});
  }
  // The name is cut to eight characters and the extension to three: verylongname.extension becomes
  // VERYLONG.EXT.
  add({.name = "over-long names are cut to 8.3",
       .program = Program::Install,
       .keys = TypedDirectory("verylongname.extension") + "x",
       .exitCode = 0,
       .finalRow = ClosingHint,
       .holds = [](const World& w, const Result&) {
         EXPECT_TRUE(ReadFile(w.c + "/VERYLONG.EXT/HH.EXE") == w.sources[9]);
         // The temporary folder's path may itself run through links, so the expected path is
         // resolved before it is compared.
         EXPECT_EQ(ReadFile(w.cwdFile), fs::canonical(w.c + "/VERYLONG.EXT").string() + "\n");
       }});
  // The path must fail as a whole. Dropping the '..' and installing into C:\OUTSIDE\HERO would be
  // wrong too, hence DrivesUntouched.
  add({.name = "'..' above the drive's root",
       .program = Program::Install,
       .keys = TypedDirectory("..\\outside\\hero") + "x",
       .exitCode = 0,
       .finalRow = "Installation-Error: 2",
       .holds = DrivesUntouched()});
  // The link is named OUT because typed names are turned to upper case before they are looked up.
  add({.name = "symlink to the outside on the target path",
       .program = Program::Install,
       .keys = TypedDirectory("out\\hero") + "x",
       .arrange = [](World& w) { fs::create_directory_symlink(w.outside, w.c + "/OUT"); },
       .exitCode = 0,
       .finalRow = "Installation-Error: 2"});
  // HERO already exists here, as the link, so the keys hold one more Enter.
  add({.name = "symlink to the outside in the target's own name",
       .program = Program::Install,
       .keys = StartInstall + Enter + "x",
       .arrange = [](World& w) { fs::create_directory_symlink(w.outside, w.c + "/HERO"); },
       .exitCode = 0,
       .finalRow = "Installation-Error: 2"});
}

// The drive's root is held from its first use: swapping the folder for a
// link to the outside after the first file changes nothing.
void AddSwappedDrive(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  add({.name = "drive folder swapped for a symlink to the outside after the first file",
       .program = Program::Install,
       .keys = StartInstall + "x",
       .trigger = AtPause(6,
                          [](World& w, pid_t) {
                            // The folder has to be renamed first to free its name for the link. A
                            // rename keeps the folder itself, so whatever holds it open still
                            // reaches it under the new name.
                            fs::rename(w.c, w.c + ".moved");
                            fs::create_directory_symlink(w.outside, w.c);
                          }),
       .exitCode = 0,
       .finalRow = ClosingHint,
       .holds = [](const World& w, const Result&) {
         // The files copied after the swap must be in the moved folder as well, next to the first
         // one.
         for (size_t i = 0; i < GameFiles.size(); ++i)
           EXPECT_TRUE(ReadFile(w.c + ".moved/HERO/" + GameFiles[i]) == w.sources[i]) << GameFiles[i];
         // The path written at the end is where the folder is now, so a path remembered from the
         // start would fail here.
         EXPECT_EQ(ReadFile(w.cwdFile), fs::canonical(w.c + ".moved/HERO").string() + "\n");
       }});
}

}  // namespace fault_table

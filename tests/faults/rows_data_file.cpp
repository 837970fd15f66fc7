// Rows of HEROCFG's data file, SHAPES.BIN: missing, of the wrong kind,
// not for the user to write, or failing during the save.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_table.h"

namespace fault_table {

// The setup tool's data file.
void AddDataFileFaults(std::vector<Fault>& rows) {
  auto add = [&rows](Fault f) { rows.push_back(std::move(f)); };
  // These rows differ only in how SHAPES.BIN is spoiled. Each must end with exit code 0 and the
  // CannotFind row, and must not claim that anything was saved.
  auto cannot_find = [&add](const std::string& name, std::function<void(World&)> arrange) {
    add({.name = "SHAPES.BIN " + name,
         .program = Program::Herocfg,
         .keys = Enter + Enter + Enter,
         .arrange = std::move(arrange),
         .exitCode = 0,
         .finalRow = CannotFind,
         .neverShown = {SavedHint}});
  };
  cannot_find("missing", [](World& w) { fs::remove(w.shapes); });
  cannot_find("a folder", [](World& w) {
    fs::remove(w.shapes);
    fs::create_directory(w.shapes);
  });
  // A plain open of a FIFO for reading waits until a writer comes, and none does here. The program
  // has to end with its message instead of hanging.
  cannot_find("a FIFO", [](World& w) {
    fs::remove(w.shapes);
    mkfifo(w.shapes.c_str(), 0644);
  });
  // The file can still be read, so a check for reading alone would let the user go through the
  // dialogs and fail at the save. The CannotFind ending asks for the refusal up front.
  add({.name = "SHAPES.BIN read-only for the user",
       .program = Program::Herocfg,
       .keys = Enter + Enter + Enter,
       .arrange = [](World& w) { chmod(w.shapes.c_str(), 0444); },
       .exitCode = 0,
       .finalRow = CannotFind,
       .holds = ShapesUnchanged()});
  add({.name = "SHAPES.BIN a symlink to a file outside",
       .program = Program::Herocfg,
       .keys = Enter + Enter + Enter,
       .arrange =
           [](World& w) {
             fs::remove(w.shapes);
             WriteFile(w.outside + "/SHAPES.BIN", Pattern(1000, 99));
             fs::create_symlink(w.outside + "/SHAPES.BIN", w.shapes);
             // The folder is recorded after the row has put its own file there; recorded earlier,
             // that file would look like a change made by the program.
             w.outsideBefore = scenario::FolderTree(w.outside);
           },
       .exitCode = 0,
       .finalRow = CannotFind});
  // An empty SHAPES.BIN can be opened, so the run gets as far as the save and ends with
  // CannotWrite, not CannotFind.
  add({.name = "SHAPES.BIN failing during the save under a file-size limit",
       .program = Program::Herocfg,
       .keys = Enter + " " + Enter,
       .arrange = [](World& w) { WriteFile(w.shapes, ""); },
       .trigger =
           [](World&, scenario::RunOptions& o) {
             o.fileSizeLimit = 500;
             o.env.emplace_back("HERO_FM", "absent");
           },
       .exitCode = 0,
       .finalRow = CannotWrite,
       .neverShown = {SavedHint}});
  add({.name = "SHAPES.BIN failing during the save on a full disk",
       .program = Program::Herocfg,
       .keys = Enter + " " + Enter,
       .arrange =
           [](World& w) {
             w.SmallDisk(w.setup, "16k");
             // The order matters: the empty file is made while there is still room, then the disk
             // is filled. Being empty, it owns no block that the save could simply overwrite.
             WriteFile(w.shapes, "");
             FillDisk(w.setup);
           },
       .trigger = Setting("HERO_FM", [](const World&) { return "absent"; }),
       .exitCode = 0,
       .finalRow = CannotWrite,
       .neverShown = {SavedHint}});
}

}  // namespace fault_table

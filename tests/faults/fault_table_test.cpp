// One table of faults, each with the outcome it must give: failing disks,
// sources that change under the copy, unusable targets and data files,
// signals in the middle of the work, settings that cannot be written, and
// escape text typed at the terminal. Every row runs a built program.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/faults/fault_table.h"

namespace fault_table {
namespace {

// Every row, in one order: a row's place is part of its test's name.
std::vector<Fault> Faults() {
  std::vector<Fault> rows;
  AddWritesThatFailPartWay(rows);
  AddChangingSources(rows);
  AddSourcesAndTargetsOfTheWrongKind(rows);
  AddTargetsThatCannotBeMade(rows);
  AddDataFileFaults(rows);
  AddSignals(rows);
  AddUnwritableSettings(rows);
  AddClosedDescriptors(rows);
  AddLinksInTheTarget(rows);
  AddTraceUnderAFileSizeLimit(rows);
  AddEndingSignalsOnTheTerminal(rows);
  AddStuckOutput(rows);
  AddSwappedDrive(rows);
  AddTypedEscapes(rows);
  AddKernelCopyRefused(rows);
  return rows;
}

class FaultTable : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTable, GivesItsOutcome) {
  const Fault& f = GetParam();
  World w;
  if (f.arrange) f.arrange(w);
  if (w.skip) GTEST_SKIP() << w.skipReason;
  Result r = RunRow(f, w);

  EXPECT_EQ(r.exitCode, f.exitCode) << r.err;
  if (!f.finalRow.empty()) {
    EXPECT_TRUE(r.FinalHasRow(f.finalRow)) << "final screen lacks: " << f.finalRow;
  }
  for (const std::string& text : f.shown) EXPECT_TRUE(r.EverShown(text)) << "never shown: " << text;
  for (const std::string& text : f.neverShown) EXPECT_FALSE(r.EverShown(text)) << "shown: " << text;
  if (f.holds) f.holds(w, r);
  if (f.errSays.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(f.errSays), std::string::npos) << "stderr: " << r.err;
  }
  // Whatever the fault: the kit and the folder outside every drive stay as they were.
  for (size_t i = 0; i < GameFiles.size(); ++i) {
    if (!fs::is_regular_file(w.kit + "/" + GameFiles[i])) continue;  // the row's own doing
    std::string now = ReadFile(w.kit + "/" + GameFiles[i]);
    EXPECT_TRUE(now == w.sources[i] || w.kitTouched) << GameFiles[i] << " changed in the kit";
  }
  EXPECT_EQ(scenario::FolderTree(w.outside), w.outsideBefore) << "the folder outside the drives changed";
  EXPECT_EQ(PendingFiles(w), std::vector<std::string>{}) << "a file left before it took its name";
  EXPECT_EQ(r.strayTraceLines, std::vector<std::string>{}) << "the trace holds what is no event";
  if (f.console == Console::Terminal) {
    EXPECT_TRUE(r.terminalRestored) << "terminal settings not given back";
  }
}

std::string RowName(const ::testing::TestParamInfo<Fault>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(Faults()), RowName);

}  // namespace
}  // namespace fault_table

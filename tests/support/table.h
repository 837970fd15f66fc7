// Table tests: rows of input and expected outcome, each run through the
// same steps, every failure naming its row.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace table {

template <typename Input, typename Output>
struct Case {
  std::string name;  // what the row shows
  Input input;
  Output expected;
};

// Runs each row through outcome(row) and expects the row's outcome. A
// failure, there or inside outcome, tells the row's name and input.
template <typename Input, typename Output, typename Outcome>
void ExpectEachMatches(const std::vector<Case<Input, Output>>& rows, Outcome outcome) {
  for (const Case<Input, Output>& row : rows) {
    SCOPED_TRACE("row \"" + row.name + "\", input " + ::testing::PrintToString(row.input));
    EXPECT_EQ(outcome(row), row.expected);
  }
}

}  // namespace table

// The trace a run left, read into its events; shared by the ways a run is started.
#pragma once
#include <string>

#include "tests/support/scenario.h"

namespace scenario {

// Every complete event line of trace into run.trace, the rest into
// run.strayTraceLines.
void ReadTrace(const std::string& trace, Run& run);

}  // namespace scenario

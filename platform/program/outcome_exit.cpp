// HERO_OUTCOME_EXIT=1 lets scripts see how a run ended: the outcome becomes
// the exit code. Without it every run ends with 0, as the programs always did.
#include <cstdlib>
#include <cstring>

#include "kit/console_backend.h"

int BackendOutcomeExitCode(int outcome) {
  const char* setting = std::getenv("HERO_OUTCOME_EXIT");
  if (setting == nullptr || std::strcmp(setting, "1") != 0) return 0;
  return outcome;
}

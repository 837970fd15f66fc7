// HERO_OUTCOME_EXIT=1 lets scripts see how a run ended: the outcome becomes
// the exit code. Without it every run ends with 0, as the programs always did.
#include "kit/console_backend.h"
#include "platform/base/settings.h"

int BackendOutcomeExitCode(int outcome) { return Settings().outcome_exit ? outcome : 0; }

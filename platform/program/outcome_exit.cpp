// HERO_OUTCOME_EXIT=1 lets scripts see how a run ended: the outcome becomes
// the exit code. Without it every run ends with 0, as the programs always did.
#include "kit/console_backend.h"
#include "platform/base/host_environment.h"

int BackendOutcomeExitCode(int outcome) { return HostEnv().outcome_exit ? outcome : 0; }

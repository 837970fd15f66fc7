// The script console: keys from standard input, virtual time, the final
// screen on standard output.
#pragma once
#include "platform/base/host.h"

Host& ScriptHost();

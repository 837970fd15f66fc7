// The console in a real terminal, given back as it was on every way out.
#pragma once
#include "platform/base/host.h"

Host& TerminalHost();

// The one name the scenario tables take from <sys/resource.h>: a file-size
// limit's type. Windows has no such limit; a run that asks for one fails.
#pragma once
#include <cstdint>

using rlim_t = uint64_t;

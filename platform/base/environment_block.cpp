/*
 * Hands out the process's own environ array, not a copy.
 */
#include "platform/base/environment_block.h"

extern char** environ;

const char* const* ProcessEnvironment() { return environ; }

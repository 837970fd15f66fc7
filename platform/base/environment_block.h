// The process's environment as the settings are read from it.
#pragma once

// "NAME=value" strings, UTF-8, ending with a null pointer; valid until the
// next call.
const char* const* ProcessEnvironment();

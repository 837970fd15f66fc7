// Opening the host files the settings name for writing (HERO_TRACE,
// HERO_CWD_FILE) without waiting on them.
#pragma once
#include <string>

// Opens path for writing, created or emptied, non-blocking: a FIFO without
// a reader fails at once (ENXIO) instead of waiting for one. -1 and errno
// on failure.
int OpenWithoutWaiting(const char* path);
// Makes writes to fd wait for room again: a reader then sets the pace.
void WaitOnReader(int fd);
// What a failed open's errno means, in words: ENXIO as no reader.
std::string OpenProblem(int error);

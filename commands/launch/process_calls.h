// What the commands need from the system beyond POSIX to start and watch
// their children, each behind a small routine of its own; every system
// has its file of them (process_calls_linux.cpp), chosen by CMake.
#pragma once
#include <sys/types.h>

#include <string>

namespace launch {

// The path of this program's own file, as the system found it; false
// where it does not tell.
bool PathOfThisProgram(std::string* path);

// A pipe whose two ends are closed on exec, made in one step (no child
// started meanwhile inherits them). 0, or -1 with errno set.
int MakePipe(int fds[2]);

// In a child just started: it is sent SIGHUP should its parent end.
void HangUpWhenParentEnds();

// In a child just started: it is killed (SIGKILL) should its parent end.
void KilledWhenParentEnds();

// A descriptor that polls readable once the child pid has ended, or -1
// where the system gives none (the caller then looks at the child itself).
int OpenProcessHandle(pid_t pid);

}  // namespace launch

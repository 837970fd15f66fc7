// What the platform and the commands need from the system beyond POSIX,
// each behind a small routine of its own; every system has its file of
// them (system_calls_linux.cpp), chosen by CMake.
#pragma once
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <span>

// The name this program was started by, as messages and the window's
// title give it; SetProgramName changes it for the rest of the run (name
// must stay valid).
const char* ProgramName();
void SetProgramName(char* name);

// Room for every signal number the system has (1 up to SignalLimit()).
constexpr int SignalSlots = 65;
// One more than the highest signal number.
int SignalLimit();
// The real-time signals, SIGRTMIN to SIGRTMAX.
int FirstRealTimeSignal();
int LastRealTimeSignal();
bool IsRealTimeSignal(int signo);
// The system's own signals, beyond POSIX's, whose default action ends a
// process (none of them a fault).
std::span<const int> SystemEndingSignals();

// poll with the signal mask set to mask for the wait only, atomically: a
// signal it lets through ends the wait (EINTR) rather than slipping in
// between.
int PollWithMask(pollfd* fds, nfds_t count, const timespec* limit, const sigset_t* mask);

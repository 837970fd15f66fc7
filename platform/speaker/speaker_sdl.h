// The sound output through SDL2's audio subsystem. The library is loaded
// only when the device is opened, so a run that never sounds never pays for
// it (it pulls in the X11, Wayland and PulseAudio client libraries).
#pragma once
#include <atomic>
#include <mutex>

// Opens the default output and starts it: from then on it plays a square
// wave at the frequency hz holds, silence while it holds 0. False when no
// device can be had. Prints nothing, whatever the drivers have to say.
bool SdlSoundOpen(const std::atomic<int>& hz);
void SdlSoundClose();
// A thread of ours that called SDL ends: SDL frees what it kept for it.
void SdlThreadEnds();
// SDL's init and quit calls are not safe from two threads at once: the
// speaker's thread and the window's (main) thread take this around them.
std::mutex& SdlInitMutex();

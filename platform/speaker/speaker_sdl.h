// The sound output through SDL2's audio subsystem. The library is loaded
// only when the device is opened, so a run that never sounds never pays for it.
#pragma once
#include <atomic>

// Opens the default output and starts it: from then on it plays a square
// wave at the frequency hz holds, silence while it holds 0. False when no
// device can be had. Prints nothing, whatever the drivers have to say.
bool SdlSoundOpen(const std::atomic<int>& hz);
void SdlSoundClose();

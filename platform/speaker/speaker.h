// The PC speaker: a square wave at a frequency until silenced.
#pragma once

// Decides, once at start, whether tones sound at all: never with
// HERO_SOUND=off, and in the script console only in real time
// (HERO_REALTIME=1), since virtual pauses would make them clicks.
void SpeakerStart(bool script_console);
// Called as a key wait begins. The first starts opening the sound device in
// the background (tens of milliseconds) when tones sound, so that nothing
// waits for it; a tone asked for meanwhile sounds once it is open. A device
// left silent through a wait of more than 0.75 s is closed meanwhile.
void SpeakerPrepare();
// The key wait is over: the device is kept, or opened again.
void SpeakerAwake();
void SpeakerTone(int hz);
void SpeakerSilence();
// Closes the sound device, if one was opened.
void SpeakerClose();

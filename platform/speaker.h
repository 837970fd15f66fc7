// The PC speaker: a square wave at a frequency until silenced.
#pragma once

void SpeakerTone(int hz);
void SpeakerSilence();
// Closes the sound device, if one was opened.
void SpeakerClose();

#include "platform/speaker.h"

// No sound device yet: tones are silent and nothing is printed.
void SpeakerTone(int) {}
void SpeakerSilence() {}
void SpeakerClose() {}

// The pauses the quiet console host was asked for and skipped.
#pragma once

int QuietPauseCount();
long QuietPausedMs();

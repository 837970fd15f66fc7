// The ten game files copied, and the two dialogs that close a run that
// reached the copy.
#pragma once

void CopyGameFiles();
void ShowCompleted();
void ShowCriticalError();

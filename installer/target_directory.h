// The target directory made, or an existing one accepted after a warning.
#pragma once

void PrepareTargetDirectory();
bool TargetExists();
// True when the target directory was made.
bool CreateTargetDirectory();

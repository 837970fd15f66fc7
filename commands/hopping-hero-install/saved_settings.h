// Whether a folder holds settings HEROCFG saved, asked through the kit's
// files on every system.
#pragma once

// The current directory's SHAPES.BIN holds a record HEROCFG saved.
bool HoldsSavedSettings();

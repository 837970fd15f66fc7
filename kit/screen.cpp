#include "kit/screen.h"

// Apart from the console, so a host or renderer can be linked and tested
// with the screen model alone.
TextScreen Screen;

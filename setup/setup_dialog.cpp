/*
 * Draws one fixed frame in which just the background differs between callers.
 */
#include "setup/setup_dialog.h"

#include "kit/window.h"

void DrawSetupDialog(uint8_t background) { DrawFramedWindow(10, 12, 70, 22, background); }

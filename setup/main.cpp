/*
 * Hands the whole run to RunSetup, which ends the program itself.
 */
#include "setup/setup_driver.h"

int main() { RunSetup(); }

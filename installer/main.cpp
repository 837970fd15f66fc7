/*
 * Hands the whole run to RunInstaller, which ends the program itself.
 */
#include "installer/installer.h"

int main() { RunInstaller(); }

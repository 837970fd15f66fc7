/*
 * Hands the whole run to RunInstaller, which never returns here.
 */
#include "installer/install_driver.h"

int main() { RunInstaller(); }

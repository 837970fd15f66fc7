#include "commands/hopping-hero-install/install_findings.h"

// INSTALL.EXE keeps no record of what it made here: nothing more is told.
InstallFindings ReadFindings(const std::vector<std::string>&) { return {}; }

WhyNot WhyNotMade(const InstallFindings&) { return {}; }

std::string LastName(const std::string& dos_path) {
  size_t slash = dos_path.rfind('\\');
  return slash == std::string::npos ? dos_path : dos_path.substr(slash + 1);
}

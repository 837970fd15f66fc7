// The commands on PATH as the tests run them: the build tree's, or an
// unpacked package's when HERO_TEST_COMMANDS_DIR names its folder.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scenario.h"

using Env = std::vector<std::pair<std::string, std::string>>;

// The command's path: hopping-hero-install, -setup or -play.
std::string Command(const std::string& name);

// The build tree's commands are told where the kit is; installed ones find it.
void AddKit(Env& env);

// name with args run through the script console in cwd, keys on its input.
scenario::Run RunCommand(const std::string& name, const std::vector<std::string>& args, const std::string& keys,
                         const std::string& cwd, Env env);

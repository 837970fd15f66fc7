/*
 * Chooses which build of the commands a test runs and starts it through the scenario runner. Both
 * the program's path and the kit variable hang on the same check of the environment, so packaged
 * commands are never handed the build tree's kit by AddKit.
 */
#include "tests/commands/command_run.h"

#include <cstdlib>

namespace {

const char* PackagedCommands() {
  const char* dir = std::getenv("HERO_TEST_COMMANDS_DIR");
  // An empty value counts as unset; otherwise Command would make "/hopping-hero-play", a path at
  // the root.
  return dir && *dir ? dir : nullptr;
}

}  // namespace

std::string Command(const std::string& name) {
  if (const char* dir = PackagedCommands()) return std::string(dir) + "/" + name;
  if (name == "hopping-hero-install") return INSTALL_COMMAND;
  if (name == "hopping-hero-setup") return SETUP_COMMAND;
  return PLAY_COMMAND;
}

void AddKit(Env& env) {
  if (!PackagedCommands()) env.push_back({"HERO_DEMO_DIR", DEMO_DIR});
}

scenario::Run RunCommand(const std::string& name, const std::vector<std::string>& args, const std::string& keys,
                         const std::string& cwd, Env env) {
  AddKit(env);
  scenario::RunOptions options;
  options.program = Command(name);
  options.args = args;
  options.keys = keys;
  options.cwd = cwd;
  options.env = std::move(env);
  return scenario::RunProgram(options);
}

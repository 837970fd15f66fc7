#!/usr/bin/env bash
# The install rules: `cmake --install` into a scratch root, then the command
# tests and the DOSBox tests again against the installed commands, which
# find their kit from where they lie.
set -euo pipefail
build=$1
kind=${2:-plain}  # sanitized: programs too large for the demo's 100 %
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" --prefix /usr >/dev/null
games="$scratch/usr/games"
for command in hopping-hero-install hopping-hero-setup hopping-hero-play; do
  [ -x "$games/$command" ] || { echo "not installed: $command" >&2; exit 1; }
  [ -f "$scratch/usr/share/man/man6/$command.6.gz" ] || { echo "no man page: $command" >&2; exit 1; }
done
[ -f "$scratch/usr/share/doc/hopping-hero/copyright" ]
"$(dirname "$0")/desktop_files.sh" "$scratch/usr"
[ "$kind" = sanitized ] || "$(dirname "$0")/demo_done.sh" "$games"
HERO_TEST_COMMANDS_DIR="$games" "$build/tests/commands/commands_tests" --gtest_brief=1
HERO_TEST_COMMANDS_DIR="$games" "$build/tests/commands/closing_words_tests" --gtest_brief=1
HERO_TEST_COMMANDS_DIR="$games" HERO_TEST_MENU_ENTRY="$scratch/usr/libexec/hopping-hero/menu-entry" \
  "$build/tests/commands/menu_entry_tests" --gtest_brief=1
HERO_PLAY_COMMAND="$games/hopping-hero-play" "$build/tests/play/play_tests" --gtest_brief=1

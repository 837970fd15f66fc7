#!/usr/bin/env bash
# The install rules: `cmake --install` into a scratch root, then the command
# tests and the DOSBox tests again against the installed commands, which
# find their kit from where they lie.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" --prefix /usr >/dev/null
games="$scratch/usr/games"
for command in hopping-hero-install hopping-hero-setup hopping-hero-play; do
  [ -x "$games/$command" ] || { echo "not installed: $command" >&2; exit 1; }
  [ -f "$scratch/usr/share/man/man6/$command.6.gz" ] || { echo "no man page: $command" >&2; exit 1; }
done
[ -f "$scratch/usr/share/applications/hopping-hero.desktop" ]
[ -f "$scratch/usr/share/doc/hopping-hero/copyright" ]
HERO_TEST_COMMANDS_DIR="$games" "$build/tests/commands/commands_tests" --gtest_brief=1
HERO_PLAY_COMMAND="$games/hopping-hero-play" "$build/tests/play/play_tests" --gtest_brief=1

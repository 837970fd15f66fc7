#!/usr/bin/env bash
# The installed demo makes INSTALL's 100 % exactly: a default installation
# of it by the installed command, its last progress figure read back.
# Usage: demo_done.sh GAMES-DIR (where hopping-hero-install lies)
set -euo pipefail
games=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/c"
printf '\r\r\r ' | HERO_DRIVE_C="$scratch/c" HERO_TRACE="$scratch/trace" \
  "$games/hopping-hero-install" --demo >/dev/null 2>&1
last=$(grep -o 'Done : [0-9]*%' "$scratch/trace" | tail -1)
if [ "$last" != "Done : 100%" ]; then
  echo "demo_done.sh: the installed demo ends at '$last', not at 'Done : 100%'" >&2
  exit 1
fi
echo "The installed demo: $last"

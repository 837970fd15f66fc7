#!/bin/sh
# The README's pictures, from scripted runs of the demo distribution through the
# script console: readme_images.sh DEMO_DIR SCREEN_PNG OUT_DIR
set -eu
kit=$(cd "$1" && pwd)
tool=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$kit/." "$work/kit"
mkdir "$work/c"
# The data files at fixed sizes, so that the copy's percentage at the
# pictured pause does not move with the size of the build's programs.
for entry in TUNES.BIN:28000 PALETTE.DAT:768 LAYERS.BIN:49000 SHAPES.BIN:42000 STAGES.SET:21000; do
  truncate -s "${entry#*:}" "$work/kit/${entry%%:*}"
done

cd "$work/kit"
printf '\r\r\r ' | HERO_CONSOLE=script HERO_SOUND=off HERO_DRIVE_C="$work/c" HERO_TRACE="$work/install.jsonl" ./INSTALL >/dev/null
"$tool" "$work/install.jsonl" read:1 "$out/install-title.png"
"$tool" "$work/install.jsonl" pause:42 "$out/install-copying.png"   # HEROCFG.EXE on its way: Done : 55%

cd "$work/c/HERO"
printf ' \r\r \r\r\r\r' | HERO_CONSOLE=script HERO_SOUND=off HERO_TRACE="$work/herocfg.jsonl" ./HEROCFG.EXE >/dev/null
"$tool" "$work/herocfg.jsonl" read:1 "$out/herocfg-main.png"
"$tool" "$work/herocfg.jsonl" read:5 "$out/herocfg-port-picker.png"  # 230h chosen

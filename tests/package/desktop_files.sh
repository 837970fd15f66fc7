#!/usr/bin/env bash
# What an installation gives the desktop, checked as the desktop reads it:
# the menu entries valid, each starting the installed launcher with an icon
# the hicolor theme has at every size and as SVG, and the AppStream
# metainfo valid.
# Usage: desktop_files.sh PREFIX-DIR (the installed tree's usr)
set -euo pipefail
usr=$1
fail() { echo "desktop_files.sh: $*" >&2; exit 1; }
for entry in hopping-hero hopping-hero-install hopping-hero-setup; do
  file="$usr/share/applications/$entry.desktop"
  [ -f "$file" ] || fail "no menu entry $entry.desktop"
  desktop-file-validate "$file"
  grep -qx 'Icon=hopping-hero' "$file" || fail "$entry.desktop names no icon"
  grep -qx 'StartupWMClass=hopping-hero' "$file" || fail "$entry.desktop names no window class"
  launcher=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$file")
  [ "$launcher" = /usr/libexec/hopping-hero/menu-entry ] || fail "$entry.desktop starts $launcher"
  [ -x "$usr/libexec/hopping-hero/menu-entry" ] || fail "the launcher is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$usr/share/icons/hicolor/${size}x$size/apps/hopping-hero.png" ] || fail "no $size px icon"
done
[ -f "$usr/share/icons/hicolor/scalable/apps/hopping-hero.svg" ] || fail "no SVG icon"
appstreamcli validate --no-net "$usr/share/metainfo/io.github.hopping_hero.kit.metainfo.xml"

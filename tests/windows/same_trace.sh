#!/bin/sh
# The same keys give the same trace on Linux and on Windows, byte for byte:
# INSTALL and INSTALL.EXE through the script console, from one kit (the
# Linux build's demo), each onto a C: of its own. Skipped (77) without a
# Linux build beside the Windows one.
#   same_trace.sh WINE_RUN PREFIX LINUX_BUILD WINDOWS_INSTALL
set -eu
wine_run=$1 prefix=$2 linux_build=$3 windows_install=$4
linux_install=$linux_build/installer/INSTALL
if [ ! -x "$linux_install" ] || [ ! -d "$linux_build/demo" ]; then
  echo "no Linux build in $linux_build (cmake --build --preset default): nothing to compare with"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$linux_build/demo" "$work/kit"
mkdir "$work/linux-c" "$work/windows-c"
keys=$(printf '\r\r\r ')

(cd "$work/kit" && printf '%s' "$keys" | env -i PATH=/usr/bin:/bin HERO_CONSOLE=script \
  HERO_TRACE="$work/linux.trace" HERO_DRIVE_C="$work/linux-c" "$linux_install" >"$work/linux.out")
# wine hands the environment on; the paths in it are the Windows program's.
(cd "$work/kit" && printf '%s' "$keys" | env HERO_CONSOLE=script HERO_TRACE="Z:$work/windows.trace" \
  HERO_DRIVE_C="Z:$work/windows-c" "$wine_run" "$prefix" "$windows_install" >"$work/windows.out")

status=0
cmp "$work/linux.trace" "$work/windows.trace" || status=1
cmp "$work/linux.out" "$work/windows.out" || status=1
diff -r "$work/linux-c" "$work/windows-c" || status=1
[ "$(wc -l <"$work/linux.trace")" -gt 20 ] || { echo "the trace is too short to tell"; status=1; }
[ $status -eq 0 ] && echo "the same trace, $(wc -c <"$work/linux.trace") bytes, the same screen and files"
exit $status

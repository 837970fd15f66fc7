#!/bin/sh
# The Windows setup program under wine: made by cpack, installed silently
# into a folder, the programs there run and import only what every
# Windows has, and the uninstaller takes away all it put there. The
# installed files are checked, not the setup program's exit code: a setup
# program that wine cannot run exits 0 too.
#   windows_setup_test.sh WINE_RUN PREFIX BUILD_DIR
set -eu
wine_run=$1
prefix=$2
build=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "windows_setup_test: $*" >&2
  exit 1
}
# A path of this machine as a program under wine names it.
windows_path() { printf 'Z:%s' "$1" | sed 's:/:\\:g'; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\HoppingHero'
registered() { "$wine_run" "$prefix" reg query "$uninstall_key" >/dev/null 2>&1; }

cpack --config "$build/CPackConfig.cmake" -G NSIS64 -B "$work/package" >/dev/null
setup=$(find "$work/package" -maxdepth 1 -name '*.exe')
[ -f "$setup" ] || fail "cpack made no setup program"

"$wine_run" "$prefix" "$setup" /S "/D=$(windows_path "$work/installed")"
for file in hopping-hero-install.exe hopping-hero-setup.exe Uninstall.exe README.md demo/INSTALL.EXE \
  demo/HEROCFG.EXE demo/HH.EXE demo/SHAPES.BIN; do
  [ -f "$work/installed/$file" ] || fail "the setup program did not install $file"
done
menu=$(find "$prefix/drive_c/users" -path '*/Start Menu/Programs/Hopping Hero' -type d)
for entry in "Hopping Hero Installer" "Hopping Hero Setup" "Hopping Hero"; do
  [ -f "$menu/$entry.lnk" ] || fail "no Start-menu entry $entry"
done
registered || fail "no uninstaller in Add or Remove Programs"

# Statically linked: nothing beyond what every Windows has.
for program in "$work"/installed/*.exe "$work"/installed/demo/*.EXE; do
  [ "$(basename "$program")" = Uninstall.exe ] && continue
  for dll in $(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    case $dll in
    KERNEL32.dll | msvcrt.dll | WINMM.dll) ;;
    *) fail "$(basename "$program") imports $dll" ;;
    esac
  done
done

# The installed commands find their kit and install the demo.
mkdir "$work/c"
printf '\r\r\r ' >"$work/keys"
HERO_CONSOLE=script HERO_DRIVE_C=$(windows_path "$work/c") \
  "$wine_run" "$prefix" "$work/installed/hopping-hero-install.exe" --demo <"$work/keys" >"$work/screen" 2>"$work/said" ||
  fail "the installed hopping-hero-install failed: $(cat "$work/said")"
for file in "$work"/installed/demo/*; do
  [ "$(basename "$file")" = INSTALL.EXE ] && continue
  cmp -s "$file" "$work/c/HERO/$(basename "$file")" || fail "$(basename "$file") was not installed as it is"
done

# Run in place (_?=), the uninstaller works before it ends, rather than
# from a copy of itself that outlives it; it cannot remove its own file then.
"$wine_run" "$prefix" "$work/installed/Uninstall.exe" /S "_?=$(windows_path "$work/installed")"
left=$(cd "$work/installed" && find . ! -name . ! -name Uninstall.exe)
[ -z "$left" ] || fail "the uninstaller left $(echo "$left" | head -3)"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu entries"
! registered || fail "the uninstaller left its registry key"
[ -f "$work/c/HERO/SHAPES.BIN" ] || fail "the uninstaller removed the installed game"
echo "windows_setup_test: installed, ran and uninstalled"

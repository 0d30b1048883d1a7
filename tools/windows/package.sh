#!/usr/bin/env bash
# Makes the Windows installer out/kelvora-<version>-setup.exe from the program
# build.sh laid out in build-windows/stage, and prints its path last.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
cd "$REPO"

out=${KELVORA_WIN_BUILD:-$REPO/build-windows}
stage=$out/stage
[ -f "$stage/kelvora.exe" ] && [ -f "$stage/kelvora-tool.exe" ] \
  || { echo "windows: no program in $stage: run tools/windows/build.sh first" >&2; exit 1; }
command -v makensis >/dev/null || bash "$REPO/tools/deps.sh" windows

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
[ -n "$version" ] || { echo "windows: no version in $out/CMakeCache.txt" >&2; exit 1; }
mkdir -p "$REPO/out"
setup="$REPO/out/kelvora-$version-setup.exe"

# The uninstaller removes exactly the files the installer brought (deepest first).
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-nsis.XXXXXX")
trap 'rm -rf "$work"' EXIT
{
  (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r f; do
    printf '  Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
  done
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r d; do
    printf '  RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
  done
} >"$work/files.nsh"
size=$(du -sk "$stage" | cut -f1)

rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DSTAGE="$stage" -DVERSION="$version" -DOUTFILE="$setup" \
  -DFILELIST="$work/files.nsh" -DSIZE_KB="$size" "$here/kelvora.nsi" >&2
[ -s "$setup" ] || { echo "windows: makensis made no installer" >&2; exit 1; }
echo "$setup"

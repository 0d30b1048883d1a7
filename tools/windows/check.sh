#!/usr/bin/env bash
# The Windows edition's checks, under Wine (and Xvfb for the windows):
#   1. the logic test programs built by build.sh, each run under Wine;
#   2. kelvora-tool.exe init, demo, check, report, print, labels, backup and
#      restore on a folder with a Chinese name and a space; the report's text
#      and the PDFs' text layers are compared with what the Linux build gives
#      for the same database (they must be the same, character for character);
#   3. the installer (package.sh) run silently, the installed kelvora.exe
#      started: its login window, the login, the purchase entry window
#      (screenshots in docs/screenshots/windows/), then the silent uninstall,
#      which must leave the data;
#   4. demo --scale 10 then check under Wine within 3x of the Linux build.
# Parts may be named to run only those: tests, tool, speed, install
# (tools/windows/check.sh install); without names every part runs.
# Ends with "N passed, N failed"; exits non-zero when anything failed.
#
# Needs: build-deps.sh, build.sh and package.sh run before, and the Linux
# build (BUILD_DIR, default build/) for the reference texts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
cd "$REPO"

bash "$REPO/tools/deps.sh" windows
source "$CACHE/env.sh"
out=${KELVORA_WIN_BUILD:-$REPO/build-windows}
stage=$out/stage
linux=${BUILD_DIR:-$REPO/build}
parts=("$@")
# Whether a part of the checks is to run (all of them when none is named).
want() { [ ${#parts[@]} -eq 0 ] || [[ " ${parts[*]} " == *" $1 "* ]]; }
[ -f "$stage/kelvora-tool.exe" ] || { echo "check: run tools/windows/build.sh first" >&2; exit 1; }
if want tool || want speed; then
  [ -x "$linux/src/tool/kelvora-tool" ] || { echo "check: the Linux kelvora-tool is missing in $linux (cmake --build $linux --target kelvora-tool)" >&2; exit 1; }
fi
ltool=$linux/src/tool/kelvora-tool

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-wincheck.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# Wine names files in the Unix locale's encoding: a UTF-8 one (zh_CN where
# the machine has it), or the Chinese folder names come out garbled.
if locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\?8'; then export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
else export LANG=C.UTF-8 LC_ALL=C.UTF-8; fi
# One fixed clock for both builds, so the prints' times read the same.
export KELVORA_TODAY=2026-12-14T12:00:00
passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok    $*"; }
bad() { failed=$((failed + 1)); echo "FAIL  $*"; }
win() { winepath -w "$1"; }
tool() { (cd "$work" && wine "$stage/kelvora-tool.exe" "$@"); }
step() {  # name, command...
  local name=$1; shift
  if "$@" >"$work/step.out" 2>"$work/step.err"; then ok "$name"; else bad "$name: $(tr -d '\r' <"$work/step.err" | tail -3)"; fi
}

wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; echo "check: Wine did not start" >&2; exit 1; }

# ---- 1. the logic tests -------------------------------------------------------------
if want tests; then
  qt=$KELVORA_QT_PREFIX
  tests_env() {
    WINEPATH="$(win "$stage");$(win "$qt/bin")" QT_QPA_PLATFORM=offscreen "$@"
  }
  # The PDFs' fonts beside the test programs, as beside the installed program.
  rm -rf "$out/tests/fonts"; cp -r "$stage/fonts" "$out/tests/fonts"
  # Qt finds its plugins (the offscreen platform above all) through a qt.conf
  # beside the test programs, as the installed program does (Qt under Wine
  # did not take QT_PLUGIN_PATH, and without the platform plugin every
  # test program ended before its first test, saying nothing).
  printf '[Paths]\nPrefix = ../stage\nPlugins = .\n' >"$out/tests/qt.conf"
  # The same for the kelvora-tool.exe the tests start from the build (its
  # database driver is a plugin).
  printf '[Paths]\nPrefix = ../../stage\nPlugins = .\n' >"$out/src/tool/qt.conf"
  for t in test_platform test_app test_pinyin test_master test_exchange test_printing test_documents \
           test_views test_reports test_maintenance test_stocktake test_tool; do
    exe=$out/tests/$t.exe
    [ -f "$exe" ] || { bad "$t: not built"; continue; }
    if (cd "$out/tests" && tests_env timeout 1800 wine "$exe" --gtest_brief=1 >"$work/$t.log" 2>&1); then
      ok "$t under Wine ($(grep -o '\[  PASSED  \] [0-9]* test' "$work/$t.log" | grep -o '[0-9]*' || echo '?') tests)"
    else
      bad "$t under Wine:"; grep -E '^\[  FAILED  \]|Failure' "$work/$t.log" | head -20 || tail -20 "$work/$t.log"
    fi
  done
fi

# ---- 2. the command line on a Chinese folder ------------------------------------------
if want tool; then
  folder="$work/库房 数据"
  mkdir -p "$folder"
  W=$(win "$folder")
  step "kelvora-tool.exe init on \"库房 数据\"" tool init "$W"
  step "kelvora-tool.exe demo" tool demo "$W"
  step "kelvora-tool.exe check" tool check "$W"
  db="$folder/Data/db.edb"
  num=$(sqlite3 "$db" "SELECT theNum FROM UIn_CG WHERE theDel = 0 ORDER BY theNum LIMIT 1" 2>/dev/null || true)
  from=$(sqlite3 "$db" "SELECT min(theDate) FROM UWList" 2>/dev/null || true)
  to=$(sqlite3 "$db" "SELECT max(theDate) FROM UWList" 2>/dev/null || true)
  ref="$work/linux"
  mkdir -p "$ref/Data" && cp "$db" "$ref/Data/db.edb"
  if [ -n "$from" ] && [ -n "$to" ]; then
    tool report monthly "$W" --from "$from" --to "$to" 2>"$work/report.err" | tr -d '\r' >"$work/report.win" || true
    "$ltool" report monthly "$ref" --from "$from" --to "$to" >"$work/report.linux" 2>&1 || true
    if [ -s "$work/report.linux" ] && cmp -s "$work/report.win" "$work/report.linux"; then ok "kelvora-tool.exe report: the same text as on Linux"
    else bad "kelvora-tool.exe report differs from Linux: $(diff "$work/report.linux" "$work/report.win" | head -5)"; fi
  else
    bad "kelvora-tool.exe report: the demo data has no dates"
  fi
  pdf_same() {  # name, windows pdf, linux pdf
    if [ -s "$2" ] && [ -s "$3" ] && pdftotext -layout "$2" "$work/a.txt" && pdftotext -layout "$3" "$work/b.txt" &&
       [ -s "$work/b.txt" ] && cmp -s "$work/a.txt" "$work/b.txt"; then
      ok "$1: the PDF's text reads back as on Linux"
    else
      bad "$1: the PDF's text differs from Linux: $(diff "$work/b.txt" "$work/a.txt" 2>/dev/null | head -5)"
    fi
    pdffonts "$2" 2>/dev/null | awk 'NR > 2 && $(NF-4) != "yes" { exit 1 }' \
      && ok "$1: every font is embedded" || bad "$1: a font of the PDF is not embedded"
  }
  if [ -n "$num" ]; then
    step "kelvora-tool.exe print UIn_CG $num" tool print "$W" UIn_CG "$num" --pdf "$W\\采购入库单.pdf"
    "$ltool" print "$ref" UIn_CG "$num" --pdf "$ref/cg.pdf" >/dev/null 2>&1 || true
    pdf_same "print" "$folder/采购入库单.pdf" "$ref/cg.pdf"
  else
    bad "kelvora-tool.exe print: the demo data has no purchase"
  fi
  step "kelvora-tool.exe labels barcode" tool labels "$W" barcode --pdf "$W\\标签.pdf"
  "$ltool" labels "$ref" barcode --pdf "$ref/labels.pdf" >/dev/null 2>&1 || true
  pdf_same "labels" "$folder/标签.pdf" "$ref/labels.pdf"
  mkdir -p "$folder/备份"
  step "kelvora-tool.exe backup" tool backup "$W" "$W\\备份"
  backup=$(ls "$folder/备份/"*.edb 2>/dev/null | head -1 || true)
  if [ -n "$backup" ]; then
    sqlite3 "$db" "UPDATE UWare SET WCount = WCount" >/dev/null 2>&1 || true
    step "kelvora-tool.exe restore" tool restore "$W" "$(win "$backup")"
    step "kelvora-tool.exe check after the restore" tool check "$W"
  else
    bad "kelvora-tool.exe backup wrote no file"
  fi
fi

# ---- 4. speed: demo --scale 10 and check, Wine against Linux --------------------------------
if want speed; then
  timed() { local s; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || return 1; echo "$(date +%s.%N) - $s" | bc; }
  mkdir -p "$work/speed-linux" "$work/speed-win"
  "$ltool" init "$work/speed-linux" >/dev/null 2>&1
  tool init "$(win "$work/speed-win")" >/dev/null 2>&1
  tl=$( { timed "$ltool" demo "$work/speed-linux" --scale 10 && timed "$ltool" check "$work/speed-linux"; } | paste -sd+ | bc)
  tw=$( { timed tool demo "$(win "$work/speed-win")" --scale 10 && timed tool check "$(win "$work/speed-win")"; } | paste -sd+ | bc)
  if [ -n "$tl" ] && [ -n "$tw" ] && [ "$(echo "$tw <= 3 * $tl" | bc)" = 1 ]; then
    ok "demo --scale 10 + check: ${tw}s under Wine, ${tl}s on Linux"
  else
    bad "demo --scale 10 + check: ${tw:-?}s under Wine, ${tl:-?}s on Linux (more than 3x)"
  fi
fi

# ---- 3. installer, the installed program, uninstaller ---------------------------------------
if want install; then
  setup=$(ls -t "$REPO"/out/kelvora-*-setup.exe 2>/dev/null | head -1 || true)
  pf="$WINEPREFIX/drive_c/Program Files/Kelvora"
  if [ -z "$setup" ]; then
    bad "no installer in out/ (tools/windows/package.sh)"
  else
    wine "$setup" /S >"$work/setup.log" 2>&1 || true
    wineserver -w
    if [ -f "$pf/kelvora.exe" ] && [ -f "$pf/kelvora-package" ] && [ -f "$pf/platforms/qwindows.dll" ] &&
       [ -f "$pf/sqldrivers/qsqlite.dll" ] && [ -f "$pf/fonts/wqy-microhei.ttc" ]; then
      ok "silent install into Program Files\\Kelvora"
    else
      bad "silent install: the program is not complete in Program Files\\Kelvora"
    fi
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora' /v DisplayName 2>/dev/null \
      | tr -d '\r' | grep -q "DisplayName.*Kelvora" && ok "listed in 应用和功能" || bad "no uninstall entry"
    [ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvora物品管理软件.lnk" ] \
      && ok "Start menu entry" || bad "no Start menu entry"
    [ -f "$WINEPREFIX/drive_c/users/Public/Desktop/Kelvora物品管理软件.lnk" ] \
      && ok "desktop shortcut" || bad "no desktop shortcut"

    # The installed program under Xvfb.
    shots="$REPO/docs/screenshots/windows"
    mkdir -p "$shots"
    display=:$((150 + RANDOM % 50))
    Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    sleep 1
    export DISPLAY=$display
    openbox >/dev/null 2>&1 & pids+=($!)
    sleep 0.5
    wait_for() {  # title pattern, seconds
      for _ in $(seq 1 $(( $2 * 5 ))); do
        id=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
      done
      return 1
    }
    wine "C:\\Program Files\\Kelvora\\kelvora.exe" >"$work/app.log" 2>&1 &
    # Ended with Wine below, as meant: not reported by the shell as killed.
    pids+=($!); disown
    if login=$(wait_for "软件登录" 90); then
      ok "the installed kelvora.exe shows its login window"
      sleep 2
      xdotool windowactivate --sync "$login" 2>/dev/null || true
      xdotool key Down; sleep 0.5
      import -window root "$shots/login.png" 2>/dev/null || true
      xdotool key Return
      if main=$(wait_for "^Kelvora物品管理软件$" 30); then
        ok "logged in: the main window"
        sleep 1
        xdotool windowactivate --sync "$main" 2>/dev/null || true
        xdotool key alt+a; sleep 0.8; xdotool key 2
        if wait_for "采购入库" 30 >/dev/null; then
          sleep 1.5
          import -window root "$shots/purchase-entry.png" 2>/dev/null || true
          ok "the purchase entry window opens (screenshots in docs/screenshots/windows/)"
        else
          import -window root "$work/no-purchase.png" 2>/dev/null || true
          bad "the purchase entry window did not open"
        fi
      else
        bad "the login did not reach the main window"
      fi
    else
      bad "the installed kelvora.exe did not reach its login window: $(tr -d '\r' <"$work/app.log" | tail -5)"
    fi
    wineserver -k 2>/dev/null || true
    sleep 1
    wineboot >/dev/null 2>&1 || true

    # The uninstaller removes the program and leaves the data.
    data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Kelvora"
    [ -d "$data" ] || data=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name Kelvora -path '*AppData/Local*' | head -1)
    wine "C:\\Program Files\\Kelvora\\uninstall.exe" /S "_?=C:\\Program Files\\Kelvora" >/dev/null 2>&1 || true
    wineserver -w
    if [ ! -f "$pf/kelvora.exe" ] && [ ! -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvora物品管理软件.lnk" ]; then
      ok "the uninstaller removes the program"
    else
      bad "the uninstaller left the program"
    fi
    [ -n "$data" ] && [ -f "$data/Data/db.edb" ] && ok "the uninstaller leaves the data ($data)" \
      || bad "the data folder is gone after the uninstall (or was never made)"
  fi
fi

echo "windows check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

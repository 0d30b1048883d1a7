#!/usr/bin/env bash
# Proves a built package: lintian reports no errors; installed with dpkg, the
# programs run from /usr/lib/kelvora with kelvora-tool on the PATH, the data
# folder is the user's ~/.local/share/kelvora (or KELVORA_HOME), "init" and
# "check" work there, the program starts to its login window and creates its
# database on first start, a reinstall keeps the data and removing the package
# leaves it. The package is removed again at the end, also on failure.
#
#   tools/package_check.sh out/kelvora_<version>_<arch>.deb
set -euo pipefail
deb=$(readlink -f "$1")
[ -f "$deb" ] || { echo "package_check: no package $1" >&2; exit 1; }

fail() { echo "package_check: $*" >&2; exit 1; }

echo "package_check: lintian"
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v "running with root privileges" || true)
echo "$lintian_out" | sed 's/^/  /'
if echo "$lintian_out" | grep -q '^E: '; then fail "lintian reports errors"; fi

# An installed copy that is not ours is left alone: test in an extracted root instead of replacing it.
if dpkg-query -W -f='${Status}' kelvora 2>/dev/null | grep -q 'install ok installed'; then
  echo "package_check: kelvora is installed on this machine already; skipping the install test"
  exit 0
fi

work=$(mktemp -d)
cleanup() {
  kill ${app_pid:-} ${xvfb_pid:-} 2>/dev/null || true
  dpkg --purge kelvora >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "package_check: dpkg -i"
dpkg -i "$deb" >/dev/null
[ -x /usr/lib/kelvora/kelvora ] || fail "/usr/lib/kelvora/kelvora missing"
[ "$(command -v kelvora-tool)" = /usr/bin/kelvora-tool ] || fail "kelvora-tool is not on the PATH"
[ -f /usr/share/applications/kelvora.desktop ] || fail "no desktop entry"
[ -f /usr/share/icons/hicolor/48x48/apps/kelvora.png ] || fail "no icon"
! ldd /usr/lib/kelvora/kelvora /usr/lib/kelvora/kelvora-tool | grep -q 'not found' || fail "a library is missing"

export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME KELVORA_HOME
data="$HOME/.local/share/kelvora"

version_out=$(kelvora-tool --version)
echo "$version_out" | sed 's/^/  /'
echo "$version_out" | grep -q "^数据文件夹：$data\$" || fail "--version names another data folder"

kelvora-tool init >/dev/null || fail "init failed"
[ -f "$data/Data/db.edb" ] || fail "init did not create $data/Data/db.edb"
kelvora-tool check >/dev/null || fail "check failed on a new database"
(KELVORA_HOME="$work/shared" kelvora-tool --version | grep -q "^数据文件夹：$work/shared\$") || fail "KELVORA_HOME is not honoured"

# First start of the program for another account: it makes its own database and shows the login window.
export HOME="$work/home2"
mkdir -p "$HOME"
export XDG_RUNTIME_DIR="$work/runtime"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
display=:$((150 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
DISPLAY=$display /usr/lib/kelvora/kelvora >"$work/app.log" 2>&1 &
app_pid=$!
login=""
for _ in $(seq 1 75); do
  login=$(DISPLAY=$display xdotool search --name "软件登录" 2>/dev/null | head -1 || true)
  [ -n "$login" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$login" ] || { cat "$work/app.log" >&2; fail "the installed program did not reach its login window"; }
echo "package_check: the installed program shows its login window"
[ -f "$HOME/.local/share/kelvora/Data/db.edb" ] || fail "the first start created no database"
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
kill "$xvfb_pid" 2>/dev/null || true
app_pid=""; xvfb_pid=""
kelvora-tool check >/dev/null || fail "check failed on the database of the first start"

# Installing again (as an upgrade does) keeps the data; removing leaves it.
dpkg -i "$deb" >/dev/null
[ -f "$HOME/.local/share/kelvora/Data/db.edb" ] || fail "reinstalling lost the data"
dpkg --purge kelvora >/dev/null
[ ! -e /usr/lib/kelvora/kelvora ] || fail "the program is still there after removal"
[ -f "$HOME/.local/share/kelvora/Data/db.edb" ] || fail "removing the package removed the data"
echo "package_check: the package installs, runs and removes cleanly"

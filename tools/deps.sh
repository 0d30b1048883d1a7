#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: quiet and quick when everything is already there.
#   tools/deps.sh            what the Linux build and its tests need
#   tools/deps.sh windows    the same plus the Windows edition's toolchain
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-svg-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  postgresql libqt6sql6-psql libpq-dev openssl libsodium-dev
  libxlsxwriter-dev libminizip-dev libfreexl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-wqy-microhei fonts-liberation2
  xvfb xdotool openbox imagemagick poppler-utils zbar-tools
  python3-openpyxl python3-xlwt python3-segno
  golang-github-mozillazg-go-pinyin-dev
  dpkg-dev lintian librsvg2-bin
)

# The Windows edition: Debian's MinGW-w64 cross compiler, NSIS for the
# installer, Wine to run the tests and the installer, the host Qt tools and
# translations it cross-builds with, and what apt-get source unpacks with.
if [ "${1:-}" = windows ]; then
  PKGS+=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
    libz-mingw-w64-dev nsis wine wine64 dpkg-dev tcl bc autoconf automake libtool patch
  )
fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

#!/usr/bin/env bash
# Builds the Debian package "kelvora" and prints its path as the last line.
#
#   tools/package.sh              configures and builds build-release/ (Release), then packages it
#   tools/package.sh BUILD_DIR    packages the programs of an existing build (the tests reuse theirs)
#
# The package installs the programs under /usr/lib/kelvora/ (kelvora-tool also
# on the PATH), the user manual beside them, a desktop entry with the icon in
# the usual sizes and /etc/kelvora/kelvora.conf. Its dependencies are computed
# from the binaries (dpkg-shlibdeps), plus what the program loads at run time:
# the SQLite driver, the CJK fonts and Qt's Chinese translations.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/deps.sh

if [ $# -ge 1 ]; then
  build=$1
  [ -f "$build/CMakeCache.txt" ] || { echo "package: $build is no configured build folder" >&2; exit 1; }
else
  build=build-release
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_TESTS=OFF -DKELVORA_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target kelvora kelvora-tool >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package: no project version in $build/CMakeCache.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg="$stage/kelvora"
lib="$pkg/usr/lib/kelvora"

# Programs (stripped) and the shared files, as the build installs them.
DESTDIR="$pkg" cmake --install "$build" --prefix /usr/lib/kelvora --strip >/dev/null
[ -x "$lib/kelvora" ] && [ -x "$lib/kelvora-tool" ] || { echo "package: the build installed no programs" >&2; exit 1; }
# An installed program keeps its data in the user's data folder, not here.
printf 'Installed from the Debian package: the data lives in the data folder (kelvora-tool --version names it).\n' \
  > "$lib/kelvora-package"

mkdir -p "$pkg/usr/bin"
ln -s ../lib/kelvora/kelvora-tool "$pkg/usr/bin/kelvora-tool"

# Desktop entry and icons.
install -D -m 644 tools/package/kelvora.desktop "$pkg/usr/share/applications/kelvora.desktop"
install -D -m 644 src/app/kelvora.svg "$pkg/usr/share/icons/hicolor/scalable/apps/kelvora.svg"
for size in 16 24 32 48 64 128 256; do
  dir="$pkg/usr/share/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" src/app/kelvora.svg -o "$dir/kelvora.png"
done

# System-wide settings.
install -D -m 644 tools/package/kelvora.conf "$pkg/etc/kelvora/kelvora.conf"

# Documentation: copyright, changelog, manual page.
doc="$pkg/usr/share/doc/kelvora"
install -D -m 644 tools/package/copyright "$doc/copyright"
changelog_date=$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")
printf 'kelvora (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- Kelvora developers <developers@kelvora.example>  %s\n' \
  "$version" "$version" "$changelog_date" | gzip -9n > "$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"
mkdir -p "$pkg/usr/share/man/man1"
sed "s/@VERSION@/$version/" tools/package/kelvora-tool.1 | gzip -9n > "$pkg/usr/share/man/man1/kelvora-tool.1.gz"
chmod 644 "$pkg/usr/share/man/man1/kelvora-tool.1.gz"

# Control files.
mkdir -p "$pkg/DEBIAN" "$stage/debian"
printf 'Source: kelvora\n\nPackage: kelvora\nArchitecture: any\n' > "$stage/debian/control"
shlibs=$(cd "$stage" && dpkg-shlibdeps -O -e"$lib/kelvora" -e"$lib/kelvora-tool" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# Loaded at run time, so no binary names them: the database driver, the Chinese
# fonts (WenQuanYi Micro Hei for prints and PDFs, whose text layer must be the
# printed text; Liberation Sans for their Latin text), Qt's Chinese texts for
# its own dialogs, the SVG icon engine.
runtime=""
for dep in libqt6sql6-sqlite fonts-noto-cjk fonts-wqy-microhei fonts-liberation2 qt6-translations-l10n libqt6svg6; do
  echo "$shlibs" | grep -qE "(^|, )$dep( |,|\$)" || runtime="$runtime, $dep"
done
size=$(du -sk --exclude=DEBIAN "$pkg" | cut -f1)
cat > "$pkg/DEBIAN/control" <<CONTROL
Package: kelvora
Version: $version
Architecture: $arch
Maintainer: Kelvora developers <developers@kelvora.example>
Installed-Size: $size
Depends: $shlibs$runtime
Section: misc
Priority: optional
Homepage: https://www.kelvora.example/
Description: inventory management for an organisation's storages
 Kelvora物品管理软件 keeps an organisation's storages, articles, suppliers
 and staff, and records every movement of stock as one of nine documents
 (request, purchase in, return to supplier, requisition, loan, return of
 loans, transfer, write-off, surplus). Around that: stock list with
 warnings, ledger and flows, item lists, statistics, periodic reports,
 printed documents and labels, spreadsheet export and import, users with
 rights, backup and settings. The user interface is Chinese.
 .
 kelvora-tool is its command-line companion for administrators: backups,
 checks, imports, reports and prints.
CONTROL
echo "/etc/kelvora/kelvora.conf" > "$pkg/DEBIAN/conffiles"
(cd "$pkg" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) > "$pkg/DEBIAN/md5sums"

# Modes as a package wants them, whatever the umask of the build.
find "$pkg" -type d -exec chmod 755 {} +
find "$pkg" -type f -exec chmod 644 {} +
chmod 755 "$lib/kelvora" "$lib/kelvora-tool"

mkdir -p out
deb="$root/out/kelvora_${version}_${arch}.deb"
dpkg-deb --build --root-owner-group -Zxz "$pkg" "$deb" >&2
echo "$deb"

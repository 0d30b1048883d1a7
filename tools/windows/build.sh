#!/usr/bin/env bash
# Builds the Windows edition with the libraries build-deps.sh made:
# kelvora.exe, kelvora-tool.exe and the logic test programs, in
# build-windows/ (or KELVORA_WIN_BUILD), then lays the program out in
# build-windows/stage/ as it is installed in Program Files\Kelvora: the two
# programs, every DLL and Qt plugin they load, the fonts the PDFs embed,
# Qt's Chinese texts and the manual.
#
#   tools/windows/build.sh            everything
#   tools/windows/build.sh kelvora    only the named targets (then the stage)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
cd "$REPO"

[ -f "$CACHE/env.sh" ] || { echo "windows: the cross-built libraries are missing: run tools/windows/build-deps.sh first" >&2; exit 1; }
source "$CACHE/env.sh"
export KELVORA_MINGW_ROOTS

out=${KELVORA_WIN_BUILD:-$REPO/build-windows}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# pkg-config sees the cross-built libraries only, never the host's.
pc=()
for p in $KELVORA_MINGW_PREFIXES; do [ -d "$p/lib/pkgconfig" ] && pc+=("$p/lib/pkgconfig"); done
PKG_CONFIG_LIBDIR=$(IFS=:; echo "${pc[*]}")
export PKG_CONFIG_LIBDIR
export PKG_CONFIG_PATH=

# The logic tests: one program per core and the command line's.
LOGIC_TESTS=(test_platform test_app test_pinyin test_master test_exchange test_printing test_documents
             test_views test_reports test_maintenance test_stocktake test_tool)

mkdir -p "$out"
cmake -S "$REPO" -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_PREFIX_PATH="$(echo "$KELVORA_MINGW_PREFIXES" | tr ' ' ';')" \
  -DKELVORA_BENCH=OFF -DKELVORA_TESTS=ON >"$out/configure.log" 2>&1 \
  || { tail -40 "$out/configure.log" >&2; exit 1; }

targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(kelvora kelvora-tool "${LOGIC_TESTS[@]}")
cmake --build "$out" -j "$jobs" --target "${targets[@]}"

# ---- the program as installed ---------------------------------------------------
stage=$out/stage
rm -rf "$stage"
mkdir -p "$stage"
[ -f "$out/kelvora.exe" ] && cp "$out/kelvora.exe" "$stage/"
[ -f "$out/src/tool/kelvora-tool.exe" ] && cp "$out/src/tool/kelvora-tool.exe" "$stage/"

qt=$KELVORA_QT_PREFIX
gcclib=$(dirname "$($TRIPLE-g++-posix -print-libgcc-file-name)")
dlls=(
  "$qt"/bin/Qt6{Core,Gui,Widgets,Sql,PrintSupport}.dll
  "$gcclib"/libstdc++-6.dll "$gcclib"/libgcc_s_seh-1.dll
  /usr/$TRIPLE/lib/libwinpthread-1.dll /usr/$TRIPLE/lib/zlib1.dll
)
for p in $KELVORA_MINGW_PREFIXES; do
  case $p in "$qt"|*googletest*) continue ;; esac
  for d in "$p"/bin/*.dll; do [ -f "$d" ] && dlls+=("$d"); done
done
# Qt SVG where it was built (without it the icon comes from PNGs).
[ -f "$qt/bin/Qt6Svg.dll" ] && dlls+=("$qt/bin/Qt6Svg.dll")
for d in "${dlls[@]}"; do
  [ -f "$d" ] || { echo "windows: missing $d" >&2; exit 1; }
  cp "$d" "$stage/"
done
# The plugins Qt loads: the window system, the two database drivers, the
# picture formats, the native look; the SVG ones where Qt SVG was built.
# kelvora-tool.exe lays out its prints offscreen (never a window).
for pl in platforms/qwindows.dll platforms/qoffscreen.dll sqldrivers/qsqlite.dll sqldrivers/qsqlpsql.dll \
          imageformats/qjpeg.dll imageformats/qgif.dll imageformats/qico.dll imageformats/qsvg.dll \
          iconengines/qsvgicon.dll styles/qwindowsvistastyle.dll; do
  if [ -f "$qt/plugins/$pl" ]; then
    mkdir -p "$stage/$(dirname "$pl")"
    cp "$qt/plugins/$pl" "$stage/$pl"
  else
    case $pl in
      imageformats/qgif.dll|imageformats/qico.dll|imageformats/qsvg.dll|iconengines/qsvgicon.dll) ;;
      *) echo "windows: missing Qt plugin $pl" >&2; exit 1 ;;
    esac
  fi
done
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$stage/qt.conf"
mkdir -p "$stage/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
# The fonts prints and PDFs are laid out with and embed.
mkdir -p "$stage/fonts"
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc \
   /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
   /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf "$stage/fonts/"
cp -r "$REPO/share/." "$stage/"
echo "$stage"

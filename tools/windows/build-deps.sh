#!/usr/bin/env bash
# Cross-builds, for 64-bit Windows, the libraries the Windows edition links:
# Qt (qtbase with the SQLite and PostgreSQL drivers, qtsvg), SQLite, OpenSSL,
# libpq, minizip, libxlsxwriter, freexl, libsodium and GoogleTest, each from Debian's
# own source package (apt-get source), with Debian's MinGW-w64 compiler.
# zlib comes ready built from Debian (libz-mingw-w64-dev).
#
# Everything lands in a cache folder outside the work tree (default
# /var/cache/kelvora-mingw, or KELVORA_MINGW_CACHE), one folder per source
# package and version, so a second run is quick and a new Debian version of
# a source is rebuilt by itself. The file env.sh in the cache tells
# build.sh where everything is.
#
#   tools/windows/build-deps.sh            # everything
#   tools/windows/build-deps.sh qtbase     # only the named steps (and what is built already)
#
# Plan for it: the Qt step alone is about 1,200 compile steps; run it in the
# background (nice) and log to a file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$CACHE/src" "$CACHE/build" "$CACHE/stamps"
SRCDIR=$CACHE/src
BUILDDIR=$CACHE/build

log() { echo "build-deps: $(date +%H:%M:%S) $*" >&2; }

# Unpacks a source package (once) and prints its folder.
fetch() {
  local pkg=$1 dsc
  dsc=$(source_dsc "$pkg") || return 1
  local dir=$SRCDIR/$pkg-${dsc#"${pkg}"_}; dir=${dir%.dsc}
  if [ ! -d "$dir" ]; then
    log "unpacking ${dsc%.dsc}"
    dpkg-source -x "$SRCDIR/dl/$dsc" "$dir.part" >/dev/null 2>&1 || { rm -rf "$dir.part"; echo "build-deps: cannot unpack $dsc" >&2; return 1; }
    mv "$dir.part" "$dir"
  fi
  apply_patches "$pkg" "$dir" || return 1
  echo "$dir"
}

# Our own patches to a source (tools/windows/patches/<package>-*.patch),
# applied once each; a stamp in the source folder remembers which.
apply_patches() {
  local pkg=$1 dir=$2 f name
  for f in "$here/patches/$pkg"-*.patch; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    [ -f "$dir/.kelvora-patched-$name" ] && continue
    log "patching $pkg: $name"
    patch -d "$dir" -p1 --forward --batch <"$f" >&2 || { echo "build-deps: $name does not apply to $dir" >&2; return 1; }
    touch "$dir/.kelvora-patched-$name"
  done
}

done_stamp() { [ -f "$CACHE/stamps/$1.done" ]; }
mark_done() { touch "$CACHE/stamps/$1.done"; }

CROSS_CMAKE=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release)
export KELVORA_MINGW_ROOTS

# --- Qt base: only the modules and features the program uses -------------------
step_qtbase() {
  local key; key=$(dep_key qtbase)
  done_stamp "$key" && return 0
  local src; src=$(fetch qt6-base)
  local b=$BUILDDIR/$key p; p=$(dep_prefix qtbase)
  # A build that was stopped half way goes on where it stopped (configuring
  # again is incremental).
  if [ ! -f "$b/build.ninja" ]; then
    rm -rf "$b" "$p"; mkdir -p "$b"
  fi
  log "configuring $key"
  # The SQL drivers are built on their own further on (they need SQLite and
  # libpq first); the host's Qt 6 tools of the same version (moc, rcc, uic)
  # do the generating. Direct2D stays off (its platform plugin is not
  # needed); QtGui then builds no DirectWrite font engine, and the patch
  # patches/qt6-base-directwrite-needs-direct2d.patch makes the print engine and the
  # Windows platform plugin agree, or QtPrintSupport fails to link on the
  # engine's createHFONT. Fonts go through GDI, which prints and embeds
  # the shipped font just the same.
  cmake -S "$src" -B "$b" "${CROSS_CMAKE[@]}" \
    -DCMAKE_INSTALL_PREFIX="$p" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_network=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_openssl=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_sql=ON -DFEATURE_sql_sqlite=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_odbc=OFF \
    -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
    -DFEATURE_printsupport=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
    -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_png=ON -DFEATURE_system_png=OFF -DFEATURE_jpeg=ON -DFEATURE_system_jpeg=OFF \
    -DFEATURE_pcre2=ON -DFEATURE_system_pcre2=OFF -DFEATURE_doubleconversion=ON -DFEATURE_system_doubleconversion=OFF \
    -DTEST_ld_version_script=OFF \
    >"$b/configure.log" 2>&1 || { tail -40 "$b/configure.log" >&2; return 1; }
  log "building $key"
  cmake --build "$b" -j "$jobs" >>"$b/build.log" 2>&1 || { tail -40 "$b/build.log" >&2; return 1; }
  cmake --install "$b" >"$b/install.log" 2>&1 || { tail -20 "$b/install.log" >&2; return 1; }
  rm -rf "$b"
  mark_done "$key"
  log "done $key"
}

# --- SQLite: the amalgamation is generated with the host's tools, then
# compiled for Windows with the options Debian's own build uses ------------------
step_sqlite() {
  local key; key=$(dep_key sqlite)
  done_stamp "$key" && return 0
  local src; src=$(fetch sqlite3)
  local b=$BUILDDIR/$key p; p=$(dep_prefix sqlite)
  rm -rf "$b" "$p"; mkdir -p "$b" "$p/bin" "$p/lib/pkgconfig" "$p/include"
  log "building $key"
  local ver; ver=$(cat "$src/VERSION")
  (cd "$b" && "$src/configure" --disable-tcl --disable-readline >/dev/null \
    && make sqlite3.c sqlite3.h \
    && $TRIPLE-gcc-posix -O2 -fno-strict-aliasing -shared -o "$p/bin/libsqlite3-0.dll" sqlite3.c \
       -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS \
       -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY \
       -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_JSON1 \
       -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25 \
       -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_THREADSAFE=1 \
       -Wl,--out-implib,"$p/lib/libsqlite3.dll.a" \
    && cp sqlite3.h "$p/include/" && cp "$src/src/sqlite3ext.h" "$p/include/") \
    >"$CACHE/build/$key.log" 2>&1 || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  cat >"$p/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$p
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $ver
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
  rm -rf "$b"
  mark_done "$key"
}

# --- OpenSSL (libpq's TLS) ------------------------------------------------------
step_openssl() {
  local key; key=$(dep_key openssl)
  done_stamp "$key" && return 0
  local src; src=$(fetch openssl)
  local b=$BUILDDIR/$key p; p=$(dep_prefix openssl)
  rm -rf "$b" "$p"; mkdir -p "$b"
  log "building $key"
  (cd "$b" && "$src/Configure" mingw64 --cross-compile-prefix=$TRIPLE- --prefix="$p" --libdir=lib \
      shared no-tests \
    && make -j "$jobs" build_libs && make install_dev install_runtime_libs) >"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  rm -rf "$b"
  mark_done "$key"
}

# --- libpq (PostgreSQL's client library) ----------------------------------------
step_libpq() {
  local key; key=$(dep_key libpq)
  done_stamp "$key" && return 0
  local src; src=$(fetch postgresql-15)
  local ssl; ssl=$(dep_prefix openssl)
  local b=$BUILDDIR/$key p; p=$(dep_prefix libpq)
  rm -rf "$b" "$p"; mkdir -p "$b"
  log "building $key"
  (cd "$b" && "$src/configure" --host=$TRIPLE --build=x86_64-linux-gnu --prefix="$p" \
      --without-readline --without-icu --without-zlib --without-llvm --with-ssl=openssl \
      CPPFLAGS="-I$ssl/include" LDFLAGS="-L$ssl/lib" \
    && make -C src/include -j "$jobs" && make -C src/common -j "$jobs" && make -C src/port -j "$jobs" \
    && make -C src/interfaces/libpq -j "$jobs" \
    && make -C src/interfaces/libpq install && make -C src/include install) >"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  rm -rf "$b"
  mark_done "$key"
}

# libpq's build installs the DLL and a static library but no import library;
# with only libpq.a beside it MinGW's linker would take the static one (and
# its OpenSSL). The import library is made from the DLL's exports.
libpq_import_library() {
  local p; p=$(dep_prefix libpq)
  [ -f "$p/lib/libpq.dll.a" ] && return 0
  (cd "$p/lib" && gendef - "$p/bin/libpq.dll" >libpq.def 2>/dev/null \
    && $TRIPLE-dlltool -d libpq.def -D libpq.dll -l libpq.dll.a) \
    || { echo "build-deps: cannot make libpq's import library" >&2; return 1; }
}

# --- Qt's SQLite and PostgreSQL drivers, into Qt's own plugin folder ---------------
step_sqldrivers() {
  local key; key=$(dep_key sqldrivers)
  libpq_import_library
  done_stamp "$key" && return 0
  local src; src=$(fetch qt6-base)
  local qt; qt=$(dep_prefix qtbase)
  local b=$BUILDDIR/$key
  rm -rf "$b"; mkdir -p "$b"
  log "building $key"
  KELVORA_MINGW_ROOTS="$qt;$(dep_prefix sqlite);$(dep_prefix libpq);$(dep_prefix openssl)" \
  cmake -S "$src/src/plugins/sqldrivers" -B "$b" "${CROSS_CMAKE[@]}" \
    -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$qt" \
    -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON -DFEATURE_sql_psql=ON -DFEATURE_sql_odbc=OFF \
    -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
    -DSQLite3_INCLUDE_DIR="$(dep_prefix sqlite)/include" -DSQLite3_LIBRARY="$(dep_prefix sqlite)/lib/libsqlite3.dll.a" \
    -DPostgreSQL_INCLUDE_DIR="$(dep_prefix libpq)/include" -DPostgreSQL_LIBRARY="$(dep_prefix libpq)/lib/libpq.dll.a" \
    >"$CACHE/build/$key.log" 2>&1 \
    && cmake --build "$b" -j "$jobs" >>"$CACHE/build/$key.log" 2>&1 \
    && cmake --install "$b" >>"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  [ -f "$qt/plugins/sqldrivers/qsqlite.dll" ] && [ -f "$qt/plugins/sqldrivers/qsqlpsql.dll" ] \
    || { echo "build-deps: the SQL drivers were not both built (see $CACHE/build/$key.log)" >&2; return 1; }
  rm -rf "$b"
  mark_done "$key"
}

# --- Qt SVG, into Qt's own prefix -------------------------------------------------
# Optional: the program builds without it (its icon then comes from PNGs and
# the QR code offers no SVG to the clipboard). The mirror has at times listed
# the source without serving its files; the build goes on without it then.
step_qtsvg() {
  local key
  if ! key=$(dep_key qtsvg 2>/dev/null); then
    log "Qt SVG's source cannot be fetched: the Windows edition is built without Qt SVG"
    return 0
  fi
  done_stamp "$key" && return 0
  local src
  if ! src=$(fetch qt6-svg); then
    log "Qt SVG's source cannot be unpacked: the Windows edition is built without Qt SVG"
    return 0
  fi
  local qt; qt=$(dep_prefix qtbase)
  local b=$BUILDDIR/$key
  rm -rf "$b"; mkdir -p "$b"
  log "building $key"
  KELVORA_MINGW_ROOTS="$qt" \
  cmake -S "$src" -B "$b" "${CROSS_CMAKE[@]}" \
    -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$qt" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    >"$CACHE/build/$key.log" 2>&1 \
    && cmake --build "$b" -j "$jobs" >>"$CACHE/build/$key.log" 2>&1 \
    && cmake --install "$b" >>"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  rm -rf "$b"
  mark_done "$key"
}

# --- minizip (from zlib's source: contrib/minizip) --------------------------------
step_minizip() {
  local key; key=$(dep_key minizip)
  done_stamp "$key" && return 0
  local src; src=$(fetch zlib)
  local b=$BUILDDIR/$key p; p=$(dep_prefix minizip)
  rm -rf "$b" "$p"; mkdir -p "$b" "$p/include/minizip" "$p/lib/pkgconfig" "$p/bin"
  log "building $key"
  local m=$src/contrib/minizip
  (cd "$b" && $TRIPLE-gcc-posix -O2 -shared -I"$m" -o "$p/bin/libminizip-1.dll" \
      "$m/ioapi.c" "$m/iowin32.c" "$m/unzip.c" "$m/zip.c" "$m/mztools.c" \
      -Wl,--out-implib,"$p/lib/libminizip.dll.a" -lz) >"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  cp "$m"/{ioapi.h,iowin32.h,unzip.h,zip.h,mztools.h,crypt.h} "$p/include/minizip/"
  # minizip's headers include zlib's; libxlsxwriter looks for them beside minizip.
  cp /usr/$TRIPLE/include/zlib.h /usr/$TRIPLE/include/zconf.h "$p/include/"
  cat >"$p/lib/pkgconfig/minizip.pc" <<EOF
prefix=$p
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: minizip
Description: Minizip zip file manipulation library
Version: 1.2.13
Libs: -L\${libdir} -lminizip
Cflags: -I\${includedir}/minizip
EOF
  rm -rf "$b"
  mark_done "$key"
}

# --- libxlsxwriter ------------------------------------------------------------------
step_xlsxwriter() {
  local key; key=$(dep_key xlsxwriter)
  done_stamp "$key" && return 0
  local src; src=$(fetch libxlsxwriter)
  local b=$BUILDDIR/$key p; p=$(dep_prefix xlsxwriter)
  local mz; mz=$(dep_prefix minizip)
  rm -rf "$b" "$p"; mkdir -p "$b"
  log "building $key"
  KELVORA_MINGW_ROOTS="$mz" \
  cmake -S "$src" -B "$b" "${CROSS_CMAKE[@]}" -DCMAKE_INSTALL_PREFIX="$p" -DBUILD_SHARED_LIBS=ON \
    -DUSE_SYSTEM_MINIZIP=ON -DMINIZIP_INCLUDE_DIRS="$mz/include/minizip" -DMINIZIP_LIBRARIES="$mz/lib/libminizip.dll.a" \
    -DCMAKE_C_FLAGS="-I$mz/include/minizip -I$mz/include" \
    >"$CACHE/build/$key.log" 2>&1 \
    && cmake --build "$b" -j "$jobs" >>"$CACHE/build/$key.log" 2>&1 \
    && cmake --install "$b" >>"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  if [ ! -f "$p/lib/pkgconfig/xlsxwriter.pc" ]; then
    mkdir -p "$p/lib/pkgconfig"
    cat >"$p/lib/pkgconfig/xlsxwriter.pc" <<EOF
prefix=$p
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: xlsxwriter
Description: A C library for creating Excel XLSX files
Version: 1.1.4
Libs: -L\${libdir} -lxlsxwriter
Cflags: -I\${includedir}
EOF
  fi
  rm -rf "$b"
  mark_done "$key"
}

# --- freexl (static), with a small iconv over the Windows code page calls ---------------------
step_freexl() {
  local key; key=$(dep_key freexl)
  done_stamp "$key" && return 0
  local src; src=$(fetch freexl)
  local b=$BUILDDIR/$key p; p=$(dep_prefix freexl)
  rm -rf "$b" "$p"; mkdir -p "$b" "$p/include" "$p/lib"
  log "building $key"
  (cd "$b" && $TRIPLE-gcc-posix -O2 -c "$here/iconv/iconv.c" -I"$here/iconv" -o iconv.o \
    && $TRIPLE-ar rcs "$p/lib/libiconv.a" iconv.o && cp "$here/iconv/iconv.h" "$here/iconv/localcharset.h" "$p/include/" \
    && CPPFLAGS="-I$p/include" LDFLAGS="-L$p/lib" LIBS="-liconv" \
       "$src/configure" --host=$TRIPLE --build=x86_64-linux-gnu --prefix="$p" --disable-shared --enable-static \
    && make -j "$jobs" && make install) >"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  # A static library (libtool makes no DLL that links a static one): whoever
  # links it links the iconv too.
  sed -i 's/^Libs: \(.*\)$/Libs: \1 -liconv/' "$p/lib/pkgconfig/freexl.pc"
  rm -rf "$b"
  mark_done "$key"
}

# --- libsodium (the passwords' Argon2id hashes) -----------------------------------------
step_sodium() {
  local key; key=$(dep_key sodium)
  done_stamp "$key" && return 0
  local src; src=$(fetch libsodium)
  local b=$BUILDDIR/$key p; p=$(dep_prefix sodium)
  rm -rf "$b" "$p"; mkdir -p "$b"
  log "building $key"
  # Debian's source carries no generated configure script.
  [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi) >"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  (cd "$b" && "$src/configure" --host=$TRIPLE --build=x86_64-linux-gnu --prefix="$p" \
      --enable-shared --disable-static --disable-dependency-tracking \
      CC=$TRIPLE-gcc-posix CFLAGS="-O2" \
    && make -j "$jobs" && make install) >>"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  rm -rf "$b"
  mark_done "$key"
}

# --- GoogleTest -----------------------------------------------------------------------
step_googletest() {
  local key; key=$(dep_key googletest)
  done_stamp "$key" && return 0
  local src; src=$(fetch googletest)
  local b=$BUILDDIR/$key p; p=$(dep_prefix googletest)
  rm -rf "$b" "$p"; mkdir -p "$b"
  log "building $key"
  cmake -S "$src" -B "$b" "${CROSS_CMAKE[@]}" -DCMAKE_INSTALL_PREFIX="$p" -DBUILD_SHARED_LIBS=OFF \
    -Dgtest_force_shared_crt=ON >"$CACHE/build/$key.log" 2>&1 \
    && cmake --build "$b" -j "$jobs" >>"$CACHE/build/$key.log" 2>&1 \
    && cmake --install "$b" >>"$CACHE/build/$key.log" 2>&1 \
    || { tail -30 "$CACHE/build/$key.log" >&2; return 1; }
  rm -rf "$b"
  mark_done "$key"
}

ensure_toolchain
ensure_deb_src

all=(sqlite openssl libpq minizip xlsxwriter freexl sodium googletest qtbase sqldrivers qtsvg)
steps=("$@"); [ ${#steps[@]} -eq 0 ] && steps=("${all[@]}")
start=$(date +%s)
for s in "${steps[@]}"; do
  "step_$s"
done
write_env
log "finished in $(( $(date +%s) - start )) s"

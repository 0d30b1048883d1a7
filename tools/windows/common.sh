# Shared by the Windows edition's scripts: where the cross-built libraries
# live and what names their cache folders carry.
TRIPLE=x86_64-w64-mingw32
CACHE=${KELVORA_MINGW_CACHE:-/var/cache/kelvora-mingw}
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The Windows toolchain (MinGW-w64, NSIS, Wine) and the tools around it.
ensure_toolchain() {
  bash "$REPO/tools/deps.sh" windows
}

# apt-get source needs deb-src lines; they are made from the machine's own
# Debian sources (the same mirrors and suites), in a file of their own.
ensure_deb_src() {
  if apt-get source --print-uris qt6-base >/dev/null 2>&1 \
     && apt-get source --print-uris qt6-base 2>/dev/null | grep -q "\.dsc'"; then
    return 0
  fi
  local d=/etc/apt/sources.list.d made=0
  if [ -f "$d/debian.sources" ]; then
    sed -e 's/^Types:[[:space:]]*deb$/Types: deb-src/' "$d/debian.sources" >"$d/kelvora-src.sources"
    made=1
  elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' >"$d/kelvora-src.list"
    made=1
  fi
  [ $made -eq 1 ] || { echo "windows: no Debian apt sources to derive deb-src lines from" >&2; return 1; }
  apt-get update -qq
}

# The .dsc file name of the newest version of a source package that the
# mirrors really serve (a security update's source can lag behind its
# listing), e.g. qt6-base_6.4.2+dfsg-10.dsc. Its files are downloaded into
# $CACHE/src/dl once; remembered for the run.
declare -A _dsc_cache
source_dsc() {
  local pkg=$1 ver dsc
  if [ -z "${_dsc_cache[$pkg]:-}" ]; then
    mkdir -p "$CACHE/src/dl"
    for ver in $(apt-cache showsrc --only-source "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -uVr); do
      dsc="${pkg}_${ver#*:}.dsc"
      if [ -f "$CACHE/src/dl/$dsc" ] ||
         (cd "$CACHE/src/dl" && apt-get source --download-only -qq "$pkg=$ver" >/dev/null 2>&1 && [ -f "$dsc" ]); then
        _dsc_cache[$pkg]=$dsc
        break
      fi
    done
    [ -n "${_dsc_cache[$pkg]:-}" ] || { echo "windows: no source of $pkg can be fetched (deb-src lines missing?)" >&2; return 1; }
  fi
  echo "${_dsc_cache[$pkg]}"
}
source_key() { local f; f=$(source_dsc "$1") || return 1; echo "${f%.dsc}"; }

# A dependency's cache name: its source and version, the recipe's revision,
# and the keys of what it is built against.
dep_key() {
  case $1 in
    qtbase)     echo "$(source_key qt6-base)-r1" ;;
    sqlite)     echo "$(source_key sqlite3)-r1" ;;
    openssl)    echo "$(source_key openssl)-r1" ;;
    libpq)      echo "$(source_key postgresql-15)-r1+$(dep_key openssl)" ;;
    sqldrivers) echo "sqldrivers-r1+$(dep_key qtbase)+$(dep_key sqlite)+$(dep_key libpq)" ;;
    qtsvg)      echo "$(source_key qt6-svg)-r1+$(dep_key qtbase)" ;;
    minizip)    echo "minizip-$(source_key zlib)-r3" ;;
    xlsxwriter) echo "$(source_key libxlsxwriter)-r1+$(dep_key minizip)" ;;
    freexl)     echo "$(source_key freexl)-r2" ;;
    sodium)     echo "$(source_key libsodium)-r1" ;;
    googletest) echo "$(source_key googletest)-r1" ;;
    *) echo "windows: unknown dependency $1" >&2; return 1 ;;
  esac
}
dep_prefix() { echo "$CACHE/$(dep_key "$1")"; }

# Writes $CACHE/env.sh: the prefixes for build.sh and package.sh.
write_env() {
  local roots=() d
  for d in qtbase sqlite openssl libpq minizip xlsxwriter freexl sodium googletest; do
    roots+=("$(dep_prefix "$d")")
  done
  {
    echo "# Written by build-deps.sh: where the cross-built libraries are."
    echo "KELVORA_QT_PREFIX='$(dep_prefix qtbase)'"
    echo "KELVORA_MINGW_ROOTS='$(IFS=';'; echo "${roots[*]}")'"
    echo "KELVORA_MINGW_PREFIXES='${roots[*]}'"
  } >"$CACHE/env.sh"
}

#!/usr/bin/env bash
# The demo database at a scale, on both engines, as whole processes:
#   bench/scale.sh SCALE [DIR]      (build/ must hold kelvora-tool and the benches)
# 1. `demo --scale SCALE` into DIR (default <temp>/kelvora-scale-SCALE; a DIR
#    that already holds a demo database is used as it is): wall time, peak
#    memory, the file's size;
# 2. `copy` of it to a server database (KELVORA_TEST_PG, else a throwaway
#    cluster): wall time, peak memory;
# 3. on the file and on the server in turn, median of three: the daily report
#    of a year, the monthly and yearly reports of the decade, and `check`'s
#    processor time;
# 4. bench/engines.sh on that database: the stock list, the first screen of
#    the item lists and queries, and the 99-line save on both engines.
# Give figures with the load average the script prints: on a busy machine
# they are upper bounds. DIR is kept (it is large: remove it when done).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=${1:?usage: bench/scale.sh SCALE [DIR]}
dir=${2:-${TMPDIR:-/tmp}/kelvora-scale-$scale}
tool="$root/build/src/tool/kelvora-tool"
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-scale.XXXXXX")
chmod 0755 "$work"
pgdir="$work/pg"
db=""
cleanup() {
  [ -n "$db" ] && psql "$base" -qc "DROP DATABASE IF EXISTS $db" >/dev/null 2>&1 || true
  [ -d "$pgdir" ] && "$root/tools/pg_cluster.sh" stop "$pgdir"
  rm -rf "$work"
}
trap cleanup EXIT
base=${KELVORA_TEST_PG:-}
[ -n "$base" ] || base=$("$root/tools/pg_cluster.sh" start "$pgdir")

# "<seconds> <peak KiB>" of a command whose output goes to $work/out.
measure() {
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" >"$work/out" 2>&1 || { tail -5 "$work/out" >&2; return 1; }
  cat "$work/time"
}
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "scale $scale, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ ! -f "$dir/Data/db.edb" ] || [ ! -s "$dir/Data/db.edb" ]; then
  mkdir -p "$dir"
  "$tool" init "$dir" >/dev/null
  read -r wall peak _ < <(measure "$tool" demo "$dir" --scale "$scale")
  echo "demo --scale $scale: $wall s, peak $((peak / 1024)) MB; $(tail -1 "$work/out")"
fi
file="$dir/Data/db.edb"
echo "file: $(du -m "$file" | cut -f1) MB"

db="kelvora_scale_$$"
psql "$base" -qc "CREATE DATABASE $db"
uri="${base%/*}/$db"
read -r wall peak _ < <(measure "$tool" copy "$file" "$uri")
echo "copy to the server: $wall s, peak $((peak / 1024)) MB"
echo "server database: $(psql "$uri" -Atc "SELECT pg_database_size(current_database()) / 1048576") MB"
mkdir -p "$work/server/Data"
printf '%s\n' "$uri" >"$work/server/Data/server.conf"

year=$(date +%Y)
reports=("daily $((year - 1))-01-01 $((year - 1))-12-31" "monthly $((year - 10))-01-01 $year-12-31"
         "yearly $((year - 10))-01-01 $year-12-31")
printf '| %s | %s | %s |\n' "whole process, median of 3" "file" "server"
printf '|---|---:|---:|\n'
for r in "${reports[@]}"; do
  set -- $r
  row="| report $1 $2 to $3 (s)"
  for target in "$dir" "$work/server"; do
    for i in 1 2 3; do measure "$tool" report "$1" "$target" --from "$2" --to "$3" | cut -d' ' -f1; done >"$work/t"
    row+=" | $(median <"$work/t")"
  done
  echo "$row |"
done
row="| check, processor time (s)"
peaks="| check, peak memory (MB)"
for target in "$dir" "$work/server"; do
  : >"$work/t"
  : >"$work/m"
  for i in 1 2 3; do
    read -r _ peak user sys < <(measure "$tool" check "$target")
    awk "BEGIN {print $user + $sys}" >>"$work/t"
    echo $((peak / 1024)) >>"$work/m"
  done
  row+=" | $(median <"$work/t")"
  peaks+=" | $(median <"$work/m")"
done
echo "$row |"
echo "$peaks |"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The in-process benches on the same database, both engines in turn (the
# server's copy is made again under the benches' own name).
KELVORA_BENCH_DB="$file" KELVORA_BENCH_SERVER="$base" "$root/bench/engines.sh" 3 bench_views bench_reports bench_queries bench_documents

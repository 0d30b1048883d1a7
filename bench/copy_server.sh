#!/usr/bin/env bash
# Times kelvora-tool copy of a demo database to a PostgreSQL server and back.
#   bench/copy_server.sh [SCALE]     (default 1; build/ must hold kelvora-tool)
# Uses the server of KELVORA_TEST_PG when set, else a throwaway cluster
# (tools/pg_cluster.sh) removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scale=${1:-1}
tool="$root/build/src/tool/kelvora-tool"
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-copy-bench.XXXXXX")
chmod 0755 "$work"  # the server runs as the postgres user when started by root
pgdir="$work/pg"
cleanup() {
  [ -d "$pgdir" ] && "$root/tools/pg_cluster.sh" stop "$pgdir"
  rm -rf "$work"
}
trap cleanup EXIT
if [ -n "${KELVORA_TEST_PG:-}" ]; then
  base=$KELVORA_TEST_PG
else
  base=$("$root/tools/pg_cluster.sh" start "$pgdir")
fi
db="kelvora_bench_$$"
psql "$base" -qc "CREATE DATABASE $db"
uri="${base%/*}/$db"

"$tool" init "$work/demo" >/dev/null
"$tool" demo "$work/demo" --scale "$scale" | tail -1
t0=$(date +%s.%N)
"$tool" copy "$work/demo/Data/db.edb" "$uri" | tail -1
t1=$(date +%s.%N)
"$tool" copy "$uri" "$work/back/Data/db.edb" | tail -1
t2=$(date +%s.%N)
"$tool" check "$work/back"
psql "$base" -qc "DROP DATABASE $db"
echo "copy to the server:   $(awk "BEGIN {printf \"%.1f\", $t1 - $t0}") s (demo --scale $scale)"
echo "copy to a file:       $(awk "BEGIN {printf \"%.1f\", $t2 - $t1}") s"

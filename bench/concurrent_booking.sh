#!/usr/bin/env bash
# Documents booked per second by one client alone and by eight clients at
# once, each its own kelvora-tool process and connection, into the same
# database (kelvora-tool booking-client: documents of every kind against the
# same twenty articles).
#   bench/concurrent_booking.sh [DOCUMENTS] [--server]
# DOCUMENTS per client (default 200). With --server the database is on the
# PostgreSQL server of KELVORA_TEST_PG (else a throwaway cluster,
# tools/pg_cluster.sh, removed at the end); without it, the database file.
# build/ must hold kelvora-tool. Eight together should book at least as many
# documents per second as one alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
documents=${1:-200}
server=${2:-}
tool="$root/build/src/tool/kelvora-tool"
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-booking-bench.XXXXXX")
chmod 0755 "$work"
pgdir="$work/pg"
base=""
dbs=()
cleanup() {
  for db in "${dbs[@]}"; do psql "$base" -qc "DROP DATABASE IF EXISTS $db" || true; done
  [ -d "$pgdir" ] && "$root/tools/pg_cluster.sh" stop "$pgdir"
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$server" = "--server" ]; then
  if [ -n "${KELVORA_TEST_PG:-}" ]; then base=$KELVORA_TEST_PG; else base=$("$root/tools/pg_cluster.sh" start "$pgdir"); fi
fi

# A program folder with the articles, storages and the shared loan.
prepare() {
  local dir=$1
  if [ -n "$base" ]; then
    local db="kelvora_bench_$$_$(basename "$dir")"
    psql "$base" -qc "CREATE DATABASE $db"
    dbs+=("$db")
    "$tool" init "$dir" --server "${base%/*}/$db" >/dev/null
  else
    "$tool" init "$dir" >/dev/null
  fi
  "$tool" booking-client "$dir" --setup >/dev/null
}

# Runs n clients at once; prints documents per second and what was refused.
run() {
  local n=$1 dir="$work/clients$1"
  prepare "$dir"
  local t0 t1
  t0=$(date +%s.%N)
  for c in $(seq 0 $((n - 1))); do
    "$tool" booking-client "$dir" --client "$c" --documents "$documents" >"$dir/out$c" &
  done
  wait
  t1=$(date +%s.%N)
  local saved refused
  saved=$(cat "$dir"/out* | awk '$1 == "saved" {s += $2} END {print s}')
  refused=$(cat "$dir"/out* | awk '$1 == "refused" {s += $2} END {print s}')
  "$tool" check "$dir" >/dev/null
  awk -v n="$n" -v d="$((n * documents))" -v s="$saved" -v r="$refused" -v t="$(awk "BEGIN {print $t1 - $t0}")" \
    'BEGIN {printf "%d client(s): %d documents (%d saved, %d refused) in %.2f s = %.0f documents/s\n", n, d, s, r, t, d / t}'
}

echo "engine: $([ -n "$base" ] && echo server || echo file), $documents documents per client"
run 1
run 8

#!/usr/bin/env bash
# Runs the benches that read the demo database on the embedded engine and on
# a PostgreSQL server in turn (file, server, file, server, ...), so both see
# the same machine load, and prints the median of each figure side by side.
#   bench/engines.sh [ROUNDS] [BENCH ...]    (default 3 rounds; build/ must hold the benches)
# KELVORA_BENCH_DB names the demo database (else the benches make one);
# KELVORA_BENCH_SERVER is the server (else KELVORA_TEST_PG, else a throwaway
# cluster from tools/pg_cluster.sh, removed at the end). The server's copy of
# the demo database stays there for later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
shift || true
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(bench_documents bench_reports bench_views bench_queries)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-engines.XXXXXX")
chmod 0755 "$work"
pgdir="$work/pg"
cleanup() {
  [ -d "$pgdir" ] && "$root/tools/pg_cluster.sh" stop "$pgdir"
  rm -rf "$work"
}
trap cleanup EXIT
server=${KELVORA_BENCH_SERVER:-${KELVORA_TEST_PG:-}}
[ -n "$server" ] || server=$("$root/tools/pg_cluster.sh" start "$pgdir")

# What each bench measures here (the per-row comparisons and the cancel loop are left out).
filter() {
  case "$1" in
    bench_documents) echo 'Requisition99LinesOneTransaction|StockBoundArticleLookup' ;;
    bench_reports) echo 'Grouped|ItemListYear|StatisticsYear' ;;
    bench_views) echo 'StockList|LedgerOfOneArticle|FlowFiguresGrouped|FlowReportRows' ;;
    bench_queries) echo 'PurchaseQueryOneMonth|LinesOfOneDocument' ;;
    *) echo '.' ;;
  esac
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; ++r)); do
  for b in "${benches[@]}"; do
    for engine in embedded server; do
      out="$work/$b.$engine.$r.json"
      if [ "$engine" = server ]; then set -- env KELVORA_BENCH_SERVER="$server"; else set -- env -u KELVORA_BENCH_SERVER; fi
      # A bench that fails is reported and left out of the table; the others go on.
      if ! "$@" "$root/build/bench/$b" --benchmark_filter="$(filter "$b")" \
        --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>"$work/$b.$engine.$r.err"; then
        echo "$b on the $engine engine failed:" >&2
        tail -3 "$work/$b.$engine.$r.err" >&2
        rm -f "$out"
      fi
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work" <<'PY'
import json, glob, os, statistics, sys
work = sys.argv[1]
times = {}
order = []
for f in sorted(glob.glob(os.path.join(work, "*.json"))):
    bench, engine, _, _ = os.path.basename(f).split(".")
    try:
        runs = json.load(open(f))["benchmarks"]
    except ValueError:
        continue
    for b in runs:
        name = b["name"]
        if b.get("label"):
            name += " " + b["label"]
        key = (bench, name)
        if key not in times:
            times[key] = {"embedded": [], "server": []}
            order.append(key)
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times[key][engine].append(b["real_time"] * unit)
print("| bench | embedded ms | server ms | server / embedded |")
print("|---|---:|---:|---:|")
for key in order:
    e, s = times[key]["embedded"], times[key]["server"]
    if not e or not s:
        continue
    me, ms = statistics.median(e), statistics.median(s)
    print(f"| {key[1]} | {me:.1f} | {ms:.1f} | {ms / me:.2f} |")
PY

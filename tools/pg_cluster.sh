#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: created in DIR, listening only
# on a Unix socket in DIR (no TCP), never a service of the machine.
#   tools/pg_cluster.sh start DIR   creates and starts it; prints its URI
#   tools/pg_cluster.sh stop DIR    stops it and removes DIR
# As root the server runs as the postgres user (it refuses to run as root).
# Local connections are trusted, except for the role kelvora_pw and the
# members of the group kelvora_scram, which must give their passwords (so a
# wrong password can be tested, and the program users' own accounts).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

bin=""
for v in 17 16 15; do
  if [ -x "/usr/lib/postgresql/$v/bin/pg_ctl" ]; then bin="/usr/lib/postgresql/$v/bin"; break; fi
done
if [ -z "$bin" ]; then
  echo "pg_cluster: PostgreSQL server programs not found (install postgresql)" >&2
  exit 1
fi
# A port number only names the socket file; it need not be free on TCP.
port=${KELVORA_PG_PORT:-54329}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$cmd" in
  start)
    if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
      echo "pg_cluster: $dir exists and is not empty" >&2
      exit 1
    fi
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; fi
    chmod 0755 "$dir"
    if ! as_owner test -w "$dir"; then
      echo "pg_cluster: the postgres user cannot write to $dir (is a folder above it private?)" >&2
      exit 1
    fi
    as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth-local=trust --auth-host=reject \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    # The password role first: pg_hba takes the first line that matches.
    printf 'local all kelvora_pw scram-sha-256\nlocal all +kelvora_scram scram-sha-256\nlocal all all trust\n' | as_owner tee "$dir/data/pg_hba.conf" >/dev/null
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -p $port -c fsync=off -c full_page_writes=off" \
      start >/dev/null \
      || { cat "$dir/server.log" >&2; exit 1; }
    as_owner "$bin/psql" -h "$dir" -p "$port" -U postgres -d postgres -qAt \
      -c "CREATE ROLE kelvora_scram NOLOGIN" >/dev/null \
      || { echo "pg_cluster: cannot create the role kelvora_scram" >&2; exit 1; }
    enc=$(printf '%s' "$dir" | sed 's|/|%2F|g')
    echo "postgresql://postgres@$enc:$port/postgres"
    ;;
  stop)
    [ -d "$dir" ] || exit 0
    if [ -f "$dir/data/postmaster.pid" ]; then
      as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Follows the network edition's setup as the manual writes it ("网络版的安装与
# 设置") on a throwaway cluster that listens on 127.0.0.1 with TLS: a root
# certificate and the server's certificate made with openssl, the server's
# settings, the pg_hba.conf lines (hostssl, scram-sha-256, nothing trusted over
# TCP), the owner role with a password and the database, ~/.pgpass, then on
# the workstation init with the root certificate beside server.conf, demo,
# check and backup. A workstation holding another root certificate, and one
# asking for no TLS, must be refused in Chinese.
#   tools/setup_check.sh PATH/TO/kelvora-tool
# As root the server runs as the postgres user (it refuses to run as root).
# Everything lives in one temporary folder, removed however the run ends.
set -euo pipefail

tool=$(readlink -f "${1:?usage: $0 PATH/TO/kelvora-tool}")
[ -x "$tool" ] || { echo "setup_check: $tool is not a program" >&2; exit 1; }

bin=""
for v in 17 16 15; do
  if [ -x "/usr/lib/postgresql/$v/bin/pg_ctl" ]; then bin="/usr/lib/postgresql/$v/bin"; break; fi
done
[ -n "$bin" ] || { echo "setup_check: PostgreSQL server programs not found (install postgresql)" >&2; exit 1; }

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-setup.XXXXXX")
chmod 0755 "$work"
log="$work/steps.log"
cleanup() {
  if [ -f "$work/pg/data/postmaster.pid" ]; then
    as_postgres "$bin/pg_ctl" -D "$work/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "setup_check: $*" >&2
  [ -f "$log" ] && tail -n 40 "$log" >&2
  [ -f "$work/pg/server.log" ] && tail -n 20 "$work/pg/server.log" >&2
  exit 1
}
# Runs a step, its output kept in the log; a failing step ends the check.
quiet() { "$@" >>"$log" 2>&1 || fail "step failed: $*"; }

# A port no one listens on.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pw="Kc-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"

echo "== certificates"
mkdir -p "$work/ca" && cd "$work/ca"
quiet openssl req -new -x509 -days 3650 -nodes -subj "/CN=Kelvora CA" -keyout root.key -out root.crt
quiet openssl req -new -nodes -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout server.key -out server.csr
quiet openssl x509 -req -in server.csr -CA root.crt -CAkey root.key -CAcreateserial -days 825 -copy_extensions copy -out server.crt
# Another organisation's root, for the workstation that must be refused.
quiet openssl req -new -x509 -days 3650 -nodes -subj "/CN=Other CA" -keyout other.key -out other.crt

echo "== server on 127.0.0.1:$port"
mkdir -p "$work/pg/ssl"
cp server.crt server.key "$work/pg/ssl/"
if [ "$(id -u)" -eq 0 ]; then chown -R postgres:postgres "$work/pg"; fi
chmod 600 "$work/pg/ssl/server.key"
as_postgres test -w "$work/pg" || fail "the postgres user cannot write to $work/pg (is a folder above it private?)"
quiet as_postgres "$bin/initdb" -D "$work/pg/data" -U postgres --auth-local=trust --auth-host=reject -E UTF8 --locale=C.UTF-8
# The manual's server settings (its listen_addresses = '*' is 127.0.0.1 here).
as_postgres tee "$work/pg/data/kelvora.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$work/pg'
ssl = on
ssl_cert_file = '$work/pg/ssl/server.crt'
ssl_key_file = '$work/pg/ssl/server.key'
max_connections = 100
shared_buffers = 128MB
fsync = off
EOF
echo "include 'kelvora.conf'" | as_postgres tee -a "$work/pg/data/postgresql.conf" >/dev/null
# The manual's pg_hba.conf: the workstations only over TLS with a password;
# the administrator's own socket (in this temporary folder) as the cluster's.
as_postgres tee "$work/pg/data/pg_hba.conf" >/dev/null <<EOF
local    all      all                    trust
hostssl  kelvora  all      127.0.0.1/32  scram-sha-256
EOF
quiet as_postgres "$bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 60 start

echo "== owner role and database"
# createuser asks for the password twice; without a terminal (setsid) it reads them from standard input.
printf '%s\n%s\n' "$pw" "$pw" | quiet as_postgres setsid -w "$bin/createuser" -h "$work/pg" -p "$port" -U postgres --pwprompt --createrole kc
quiet as_postgres "$bin/createdb" -h "$work/pg" -p "$port" -U postgres -O kc kelvora

echo "== workstation"
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"
echo "localhost:$port:kelvora:kc:$pw" >> ~/.pgpass && chmod 600 ~/.pgpass
export QT_QPA_PLATFORM=offscreen
uri="postgresql://kc@localhost:$port/kelvora?sslmode=verify-full&sslrootcert=root.crt"
mkdir -p station/Data && cp ca/root.crt station/Data/
quiet "$tool" init station --server "$uri"
grep -qx "$uri" station/Data/server.conf || fail "server.conf does not hold $uri"
quiet "$tool" demo station --scale 1
quiet "$tool" check station
mkdir -p backups
quiet "$tool" backup station backups
ls backups/*.edb >/dev/null 2>&1 || fail "backup wrote no file"

# Refused: a workstation whose root certificate did not sign the server's,
# and one that asks for no TLS at all. Exit 1 with the reason in Chinese.
refused() {
  local name=$1 line=$2 says=$3 code=0
  mkdir -p "$name/Data"
  cp ca/other.crt "$name/Data/root.crt"
  echo "$line" > "$name/Data/server.conf"
  "$tool" check "$name" >"$name.out" 2>&1 || code=$?
  [ "$code" -eq 1 ] || fail "$name: exit $code instead of 1: $(cat "$name.out")"
  grep -q "$says" "$name.out" || fail "$name: no \"$says\" in: $(cat "$name.out")"
  if grep -q "$pw" "$name.out"; then fail "$name: the message shows the password"; fi
  echo "   $name: $(head -n 1 "$name.out")"
}
echo "== refusals"
refused other-ca "$uri" "服务器的证书未通过验证"
refused no-tls "postgresql://kc@localhost:$port/kelvora?sslmode=disable" "服务器只接受加密连接"

echo "setup_check: the written setup works (TLS, scram-sha-256, init, demo, check, backup)"

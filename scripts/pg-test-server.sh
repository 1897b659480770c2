#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL 15 cluster for the tests.
#
#   eval "$(scripts/pg-test-server.sh start)"   # prints export lines
#   scripts/pg-test-server.sh stop "$QUILLSTONE_TEST_PG_DIR"
#
# The cluster lives in a fresh temporary folder, listens on a unix socket in
# that folder and on a loopback TCP port only, and has a test role that logs
# in with a password over TCP, so a wrong password is really refused. initdb
# refuses to run as root, so as root the cluster runs as the "postgres" system
# user that Debian's postgresql package creates.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "pg-test-server: no free port found" >&2
  exit 1
}

start() {
  [[ -x $bin/initdb ]] || { echo "pg-test-server: $bin/initdb not found: install postgresql-15" >&2; exit 1; }
  local dir port password
  dir=$(mktemp -d "${TMPDIR:-/tmp}/qs-pg.XXXXXX")
  chmod 0755 "$dir"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$dir"
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  port=$(free_port)
  as_owner "$bin/initdb" -D "$dir/data" -U qs_admin --auth-local=trust --auth-host=reject \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  cat >"$dir/data/pg_hba.conf" <<HBA
local all qs_admin trust
host all qs_test 127.0.0.1/32 scram-sha-256
HBA
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -c listen_addresses=127.0.0.1 -p $port -c fsync=off" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  as_owner "$bin/psql" -q -h "$dir" -p "$port" -U qs_admin -d postgres -v ON_ERROR_STOP=1 >/dev/null <<SQL
CREATE ROLE qs_test LOGIN PASSWORD '$password';
CREATE DATABASE qs_test OWNER qs_test ENCODING 'UTF8';
SQL
  echo "export QUILLSTONE_TEST_PG_DIR='$dir'"
  echo "export QUILLSTONE_TEST_PG='Provider=PostgreSQL;Host=127.0.0.1;Port=$port;Database=qs_test;User ID=qs_test;Password=$password'"
}

stop() {
  local dir=${1:-${QUILLSTONE_TEST_PG_DIR:-}}
  [[ -n $dir && -d $dir/data ]] || { echo "pg-test-server: no cluster folder given" >&2; exit 1; }
  as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf -- "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | stop [DIR]" >&2; exit 2 ;;
esac

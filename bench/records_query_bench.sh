#!/bin/sh
# bench/records_query_bench.sh [benchmark options]: the engineer's queries on a year of a busy
# line. Makes, once, 100 000 records of a 3 x 3 panel and 20 000 of a 9 x 9 panel with
# records_gen, each in a records file and in a database of a PostgreSQL cluster of its own
# (initdb in the data folder, reached only through a Unix socket there, started for the run and
# stopped after it), then runs records_query_bench on all four stores.
#
#   RECORDS_BENCH_DATA  where the stores are kept (default /tmp/varnostellion-records-bench)
#   BUILD               the build folder (default build/default)
#   COUNT_3x3, COUNT_9x9  how many records (default 100000 and 20000)
set -eu
build=${BUILD:-build/default}
data=${RECORDS_BENCH_DATA:-/tmp/varnostellion-records-bench}
gen=$build/bench/records_gen
bench=$build/bench/records_query_bench
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
cluster=$data/postgres

# PostgreSQL refuses to run as root: then the cluster belongs to the user postgres.
as_postgres() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

mkdir -p "$data"
if [ ! -d "$cluster/data" ]; then
  mkdir -p "$cluster"
  if [ "$(id -u)" = 0 ]; then chown postgres "$cluster"; fi
  as_postgres "$pgbin/initdb" -D "$cluster/data" -U postgres --auth=trust --no-sync -E UTF8 --locale=C >/dev/null
fi
as_postgres "$pgbin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w \
  -o "-c listen_addresses='' -k $cluster -c fsync=off" start >/dev/null
trap 'as_postgres "$pgbin/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null' EXIT

psql_on() { as_postgres "$pgbin/psql" -h "$cluster" -U postgres -X -q -At "$@"; }

make_stores() {  # name count layout
  if [ ! -f "$data/$1.sqlite" ]; then
    echo "records_gen: $2 records of $3 into $data/$1.sqlite"
    "$gen" --records "$data/$1.sqlite.part" --count "$2" --layout "$3"
    mv "$data/$1.sqlite.part" "$data/$1.sqlite"
  fi
  if [ -z "$(psql_on -d postgres -c "SELECT 1 FROM pg_database WHERE datname = '$1'")" ]; then
    echo "records_gen: the records of $data/$1.sqlite into the database $1"
    psql_on -d postgres -c "DROP DATABASE IF EXISTS $1_part"  # left by an interrupted run
    psql_on -d postgres -c "CREATE DATABASE $1_part"
    "$gen" --records "$data/$1.sqlite" --count 0 --records-server "postgresql://postgres@/$1_part?host=$cluster"
    # What autovacuum does to a table that only grows: the visibility map lets the rest values
    # be read from the index alone.
    psql_on -d "$1_part" -c "VACUUM ANALYZE"
    psql_on -d postgres -c "ALTER DATABASE $1_part RENAME TO $1"
  fi
}
make_stores r3x3 "${COUNT_3x3:-100000}" 3x3
make_stores r9x9 "${COUNT_9x9:-20000}" 9x9

for store in "$data/r3x3.sqlite" "$data/r9x9.sqlite" \
  "postgresql://postgres@/r3x3?host=$cluster" "postgresql://postgres@/r9x9?host=$cluster"; do
  echo "== $store"
  RECORDS_BENCH_STORE=$store "$bench" "$@"
done

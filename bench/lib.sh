# Shared by the bench/run-* scripts. Source it.
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build_dir=$bench_root/build-bench

# bench_build TARGET... — configures the Release bench tree (through ccache
# when it is installed) and builds the given targets with two jobs, so a
# bench run leaves room for other builds on the machine.
bench_build() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$bench_root" -B "$bench_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
  cmake --build "$bench_build_dir" --target "$@" -j2
}

# Starts the private MariaDB unless KORVANE_DB_SOCKET names a running one;
# stops it when the calling script exits.
bench_start_db() {
  if [ -z "${KORVANE_DB_SOCKET:-}" ]; then
    eval "$("$bench_root/scripts/mariadb-start")"
    trap '"$bench_root/scripts/mariadb-stop" "$KORVANE_DB_DIR"' EXIT
  fi
}

# bench_use_dbs APP ERP — points the program's two connections at them.
bench_use_dbs() {
  local side db
  for side in APPDB ERPDB; do
    db=$1; [ $side = ERPDB ] && db=$2
    export KORVANE_${side}_HOST=127.0.0.1 KORVANE_${side}_PORT=$KORVANE_DB_PORT \
      KORVANE_${side}_USER=$KORVANE_DB_USER KORVANE_${side}_PASSWORD=$KORVANE_DB_PASSWORD \
      KORVANE_${side}_NAME=$db KORVANE_${side}_SOCKET=$KORVANE_DB_SOCKET
  done
}

# The servers of a soak run and the faults done to them. Sourced by
# scripts/soak, after common.sh. Everything lives under $SOAK_RUN:
#   app-db/, erp-db/   the two private MariaDB servers (scripts/mariadb-start)
#   cups/              the private CUPS scheduler (scripts/cups-start)
#   service.pid, service.log, service.port
#                      the substitute ERP web service
#   faults.jsonl       one line per fault: kind, start, end, detail
# Every wait is bounded; every address is a loopback one.

soak_now() { date -u +%Y-%m-%dT%H:%M:%S.%3NZ; }

# soak_db_env app|erp: the server's settings, as the program reads them.
soak_db_env() {
  local which=$1 prefix
  prefix=KORVANE_$(echo "$which" | tr a-z A-Z)DB
  (
    . "$SOAK_RUN/$which-db/env"
    echo "export ${prefix}_HOST=127.0.0.1 ${prefix}_PORT=$KORVANE_DB_PORT" \
      "${prefix}_USER=$KORVANE_DB_USER ${prefix}_PASSWORD=$KORVANE_DB_PASSWORD"
  )
}

soak_db_pid() { cat "$SOAK_RUN/$1-db/run/mysqld.pid" 2>/dev/null; }

soak_db_root() {
  local which=$1
  shift
  mariadb --no-defaults -uroot --socket="$SOAK_RUN/$which-db/run/mysqld.sock" \
    --default-character-set=utf8mb4 "$@"
}

soak_db_start() { "$KORVANE_ROOT/scripts/mariadb-start" "$SOAK_RUN/$1-db" >/dev/null; }

# Waits (at most 60 s) until process $1 is gone.
soak_wait_gone() {
  local pid=$1
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# The ERP web service on its run-long port; extra arguments choose a
# failure mode (--slow S, --garbage).
soak_service_start() {
  (
    eval "$(soak_db_env erp)"
    export KORVANE_ERPDB_NAME=$SOAK_ERP_DB
    exec "$SOAK_BUILD/tools/erp-service/erp-service" --port "$(cat "$SOAK_RUN/service.port")" \
      "$@" >>"$SOAK_RUN/service.log" 2>&1
  ) &
  echo $! >"$SOAK_RUN/service.pid"
  # Killed on purpose: no job notice on the run's output.
  disown $!
  local port
  port=$(cat "$SOAK_RUN/service.port")
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "soak: the ERP web service did not start; see $SOAK_RUN/service.log" >&2
  return 1
}

soak_service_stop() {
  local signal=${1:-TERM} pid
  pid=$(cat "$SOAK_RUN/service.pid" 2>/dev/null) || return 0
  kill -"$signal" "$pid" 2>/dev/null
  # A frozen service takes the signal once it goes on.
  kill -CONT "$pid" 2>/dev/null
  soak_wait_gone "$pid"
}

# soak_freeze PID: the process stops (SIGSTOP) for a seeded 20-40 s and goes
# on (SIGCONT): it keeps its sockets and answers nothing meanwhile, as a
# frozen host or a network that drops every packet.
soak_freeze() {
  kill -STOP "$1"
  soak_pause 20 40
  kill -CONT "$1"
}

soak_cups_start() { "$KORVANE_ROOT/scripts/cups-start" "$SOAK_RUN/cups" >/dev/null; }
soak_cups_pid() { (. "$SOAK_RUN/cups/env" && echo "$KORVANE_CUPS_PID"); }

# Sleeps a seeded whole number of seconds in [low, high] (in this shell: a
# command substitution would not advance its generator).
soak_pause() { sleep $((RANDOM % ($2 - $1 + 1) + $1)); }

# One fault of a kind; prints its detail. Ends with the servers up again.
soak_fault() {
  local kind=$1 pid id
  case "$kind" in
    app-db-kill | erp-db-kill)
      pid=$(soak_db_pid "${kind%%-*}")
      kill -KILL "$pid"
      soak_wait_gone "$pid"
      soak_pause 1 4
      soak_db_start "${kind%%-*}"
      echo "SIGKILL to $pid, started again" ;;
    app-db-restart | erp-db-restart)
      pid=$(soak_db_pid "${kind%%-*}")
      kill -TERM "$pid"
      soak_wait_gone "$pid"
      soak_db_start "${kind%%-*}"
      echo "stopped $pid, started again" ;;
    app-db-freeze | erp-db-freeze)
      pid=$(soak_db_pid "${kind%%-*}")
      soak_freeze "$pid"
      echo "SIGSTOP to $pid for a while, then SIGCONT" ;;
    app-conn-kill | erp-conn-kill)
      id=$(soak_db_root "${kind%%-*}" -N -e "select id from information_schema.processlist
        where user='korvane' order by rand() limit 1")
      [ -n "$id" ] && soak_db_root "${kind%%-*}" -e "kill connection $id" 2>/dev/null
      echo "connection ${id:-none}" ;;
    service-kill)
      soak_service_stop KILL
      soak_pause 1 4
      soak_service_start
      echo "SIGKILL, started again" ;;
    service-restart)
      soak_service_stop TERM
      soak_service_start
      echo "stopped, started again" ;;
    service-freeze)
      pid=$(cat "$SOAK_RUN/service.pid")
      soak_freeze "$pid"
      echo "SIGSTOP to $pid for a while, then SIGCONT" ;;
    service-slow)
      # Past the program's 15-second wait for an answer.
      soak_service_stop TERM
      soak_service_start --slow 20
      soak_pause 25 40
      soak_service_stop TERM
      soak_service_start
      echo "answers after 20 s for a while" ;;
    service-garbage)
      soak_service_stop TERM
      soak_service_start --garbage
      soak_pause 10 20
      soak_service_stop TERM
      soak_service_start
      echo "answers garbage for a while" ;;
    cups-stop)
      pid=$(soak_cups_pid)
      kill -TERM "$pid"
      soak_wait_gone "$pid"
      soak_pause 10 20
      soak_cups_start
      echo "scheduler stopped for a while" ;;
    erp-plan-edit)
      # A planned action of one soak date moves by ten minutes: the plan
      # the terminals mirror has changed.
      local row
      row=$(soak_db_root erp -N "$SOAK_ERP_DB" -e "select d.id, p.date_time from ct_plan_detail d
        join ct_plan p on p.id = d.plan_id
        where p.date_time between '$SOAK_FIRST_DATE' and
          '$SOAK_FIRST_DATE' + interval $((SOAK_DATES - 1)) day and d.plan_action_time > 0
        order by rand() limit 1")
      id=${row%%$'\t'*}
      [ -n "$id" ] && soak_db_root erp "$SOAK_ERP_DB" -e "update ct_plan_detail
        set plan_action_time = plan_action_time + 600, updated_at = unix_timestamp() - 28800
        where id = $id"
      # The checker reads the date from "of YYYY-MM-DD".
      echo "plan detail ${id:-none} of ${row#*$'\t'}" ;;
    erp-card-edit)
      # A card is updated in the ERP (not its flags or stop mark), stamped
      # with the ERP's time as its own writers stamp it (Unix - 8 h).
      id=$(soak_db_root erp -N "$SOAK_ERP_DB" -e "select id from ct_technology
        order by rand() limit 1")
      [ -n "$id" ] && soak_db_root erp "$SOAK_ERP_DB" -e "update ct_technology
        set parameters_json = json_set(coalesce(nullif(parameters_json, ''), '{}'),
          '$.soak_note', unix_timestamp()), updated_at = unix_timestamp() - 28800
        where id = $id and json_valid(coalesce(nullif(parameters_json, ''), '{}'))"
      echo "card ${id:-none}" ;;
    *)
      echo "unknown fault kind $kind" >&2
      return 1 ;;
  esac
}

SOAK_FAULT_KINDS="app-db-kill erp-db-kill app-db-restart erp-db-restart app-db-freeze erp-db-freeze
  app-conn-kill erp-conn-kill service-kill service-restart service-freeze service-slow
  service-garbage cups-stop erp-plan-edit erp-card-edit"

# soak_inject SEED FIRST_S LAST_S CYCLES KINDS...: from FIRST_S seconds on,
# one fault after another with 5-15 s between them, every kind once per
# cycle in a seeded order, until LAST_S seconds or CYCLES cycles (0: no
# limit) have passed. Runs in the background; appends to faults.jsonl.
soak_inject() {
  local seed=$1 first=$2 last=$3 cycles=$4
  shift 4
  local kinds=("$@") begin=$SECONDS cycle=0 start detail
  RANDOM=$seed
  sleep "$first"
  while [ $((SECONDS - begin)) -lt "$last" ]; do
    [ "$cycles" -gt 0 ] && [ "$cycle" -ge "$cycles" ] && break
    for kind in $(printf '%s\n' "${kinds[@]}" | awk -v s="$seed$cycle" \
        'BEGIN { srand(s) } { print rand() "\t" $0 }' | sort -n | cut -f2); do
      [ $((SECONDS - begin)) -lt "$last" ] || break
      start=$(soak_now)
      # Not in a command substitution: the servers it starts again belong
      # to this shell, and the seeded pauses stay in this shell's sequence.
      soak_fault "$kind" >"$SOAK_RUN/fault.detail" 2>&1
      detail=$(tr -d '"\\' <"$SOAK_RUN/fault.detail" | tr '\n' ' ')
      printf '{"kind":"%s","start":"%s","end":"%s","detail":"%s"}\n' \
        "$kind" "$start" "$(soak_now)" "$detail" >>"$SOAK_RUN/faults.jsonl"
      soak_pause 5 15
    done
    cycle=$((cycle + 1))
  done
}

#!/usr/bin/env bash
# CPU use of the real program over a fixed time, read from /proc/PID/stat, on a private Xvfb
# screen of 1920 x 1080: a 9 x 9 expansion panel measuring, a single board measuring, and no
# board at all; then the single board and no board again, each before and after a device of
# another vendor has been plugged in and pulled out 100 times while the program runs. Every
# line also gives the program's thread count at the end of its measurement (and how many of
# them are Qt's pool threads, which come and go on their own), and, with a
# program that knows --report-first-paint, the time from its start to the first painted
# grid. The boards are emulated by the standalone board program (default 1 ms wire time),
# so only the tester's own CPU is counted.
#
#   bench/measure_cpu.sh [PROGRAM] [SECONDS]
#
# PROGRAM defaults to build/default/varnostellion, SECONDS to 10; the board program is looked
# for beside it (board/varnostellion-board). The program runs each case for a short settling
# time first (start-up, identification and parameter load), then for SECONDS. CASES lists the
# cases to run (default: all of expansion-9x9 single no-board single-foreign no-board-foreign
# single-panels expansion-9x9-panels). The program keeps its test records in a scratch file;
# in the -panels cases a panel is placed and removed every 2 s, so records are made and
# written while the CPU is counted, and the line says how many. RECORDS=off runs the program
# with --no-records instead, the yardstick for what keeping records costs.
set -euo pipefail

program=${1:-build/default/varnostellion}
seconds=${2:-10}
settle=${SETTLE_SECONDS:-12}  # a 9 x 9 parameter load takes about 8 s
cases=${CASES:-expansion-9x9 single no-board single-foreign no-board-foreign single-panels expansion-9x9-panels}
foreign_plugs=${FOREIGN_PLUGS:-100}
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
board_program=$(dirname "$program")/board/varnostellion-board
[[ -x $board_program ]] || { echo "no board program at $board_program" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
app_pid=
board_pid=
foreign_pid=
panels_pid=
cleanup() {
  [[ -n $panels_pid ]] && kill "$panels_pid" 2>/dev/null || true
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $board_pid ]] && kill "$board_pid" 2>/dev/null || true
  [[ -n $foreign_pid ]] && kill "$foreign_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.05; done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "Xvfb did not start" >&2; exit 1; }

first_paint_option=
if "$program" --help 2>/dev/null | grep -q -- --report-first-paint; then first_paint_option=--report-first-paint; fi

ticks_per_second=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks (fields 14 and 15; the name in field 2 may hold
# blanks, so count from the closing parenthesis).
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# The Threads: count of /proc/PID/status, and how many of them are Qt's pool threads, which
# the program starts for image work at start-up and which end after 30 s without work.
threads_of() {
  local pooled
  pooled=$(cat /proc/"$1"/task/*/comm 2>/dev/null | grep -c '^Thread (pooled)$' || true)
  echo "$(awk '/^Threads:/ { print $2 }' "/proc/$1/status") (Qt pool $pooled)"
}

now_ms() { date +%s%3N; }

# Starts an emulated board with these options in the background, its standard input kept
# open (end of input would unplug it) on a pipe nobody writes to; its pid goes to
# started_pid. Waits for its socket NAME.sock.
started_pid=
start_board() {
  local boards=$1 name=$2
  shift 2
  local input="$boards/$name.input"
  [[ -p $input ]] || mkfifo "$input"
  exec 3<>"$input"
  "$board_program" --dir "$boards" --name "$name" "$@" <&3 >/dev/null 2>&1 &
  started_pid=$!
  exec 3>&-
  for _ in $(seq 200); do [[ -S $boards/$name.sock ]] && return; sleep 0.01; done
  echo "the board program did not plug in" >&2
  exit 1
}

# Unplugs the board with this pid and name and waits until its socket is gone.
stop_board() {
  local boards=$1 name=$2 pid=$3
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 200); do [[ -e $boards/$name.sock ]] || return 0; sleep 0.01; done
  echo "the board program did not unplug" >&2
  exit 1
}

# A device of another vendor (mouse maker's id) plugged in and pulled out COUNT times, with
# time between for the program to take each notice.
plug_foreign() {
  local boards=$1 count=$2
  for _ in $(seq "$count"); do
    start_board "$boards" foreign --fault vendor-id=046D
    foreign_pid=$started_pid
    sleep 0.05
    stop_board "$boards" foreign "$foreign_pid"
    foreign_pid=
    sleep 0.05
  done
}

# Places and removes the panel of the board on BOARDS every 2 s, in the background.
toggle_panels() {
  local input="$1/board.input"
  while true; do
    echo "panel off" >"$input"
    sleep 2
    echo "panel on" >"$input"
    sleep 2
  done
}

# The number of records in a records file.
record_count() {
  python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM records").fetchone()[0])' "$1"
}

# Fails loudly when the program or its board ended during a measurement (figures void).
check_alive() {
  local name=$1
  kill -0 "$app_pid" 2>/dev/null || { echo "$name: the program ended" >&2; cat "$work/$name.err" >&2; exit 1; }
  if [[ -n $board_pid ]] && ! kill -0 "$board_pid" 2>/dev/null; then
    echo "$name: the board program ended" >&2
    exit 1
  fi
}

# Prints one line: CPU over SECONDS from now and the thread count at its end.
measure() {
  local name=$1 label=$2 first=$3
  local before after t0 t1 cpu
  check_alive "$name"
  before=$(cpu_ticks "$app_pid")
  t0=$(now_ms)
  sleep "$seconds"
  after=$(cpu_ticks "$app_pid")
  t1=$(now_ms)
  check_alive "$name"
  cpu=$(awk -v d=$((after - before)) -v hz="$ticks_per_second" -v ms=$((t1 - t0)) \
    'BEGIN { printf "%.1f", 100 * d / hz / (ms / 1000) }')
  printf '%-44s cpu %5s %% of one core over %s s   threads %-12s   first grid painted after %s\n' \
    "$label" "$cpu" "$seconds" "$(threads_of "$app_pid")" "$first"
}

# run_case NAME FOREIGN [BOARD OPTIONS...]; no options means no board. FOREIGN = yes measures
# once more after the foreign device's arrivals and removals.
run_case() {
  local name=$1 foreign=$2
  shift 2
  local runtime="$work/$name-runtime" boards="$work/$name-boards"
  mkdir -m 700 "$runtime" "$boards"
  if [[ $# -gt 0 ]]; then
    start_board "$boards" board "$@"
    board_pid=$started_pid
  fi
  local started records_option=(--records "$work/$name.sqlite")
  [[ ${RECORDS:-on} == on ]] || records_option=(--no-records)
  started=$(now_ms)
  # A private runtime directory keeps the single-instance lock and the default board
  # directory apart from any other copy of the program on this machine.
  DISPLAY=":$display" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" QT_QPA_PLATFORM=xcb \
    "$program" --board-dir "$boards" "${records_option[@]}" $first_paint_option \
    2>"$work/$name.err" >/dev/null &
  app_pid=$!
  sleep "$settle"
  local first="n/a (the program lacks --report-first-paint)"
  if [[ -n $first_paint_option ]]; then
    local painted
    painted=$(grep -o 'first grid painted at [0-9]*' "$work/$name.err" | grep -o '[0-9]*$' || true)
    if [[ -n $painted ]]; then first="$((painted - started)) ms"; else first="not reported"; fi
  fi
  if [[ $foreign == yes ]]; then
    measure "$name" "$name, before" "$first"
    plug_foreign "$boards" "$foreign_plugs"
    measure "$name" "$name, after $foreign_plugs foreign arrivals" "$first"
  elif [[ $name == *-panels ]]; then
    toggle_panels "$boards" &
    panels_pid=$!
    measure "$name" "$name" "$first"
    kill "$panels_pid"
    wait "$panels_pid" 2>/dev/null || true
    panels_pid=
  else
    measure "$name" "$name" "$first"
  fi
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  if [[ $name == *-panels && ${RECORDS:-on} == on ]]; then
    echo "    records written: $(record_count "$work/$name.sqlite")"
  fi
  if [[ -n $board_pid ]]; then
    stop_board "$boards" board "$board_pid"
    board_pid=
  fi
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for case_name in $cases; do
  case $case_name in
    expansion-9x9) run_case "$case_name" no --model expansion --layout 9x9 ;;
    single) run_case "$case_name" no --model single ;;
    single-panels) run_case "$case_name" no --model single ;;
    expansion-9x9-panels) run_case "$case_name" no --model expansion --layout 9x9 ;;
    no-board) run_case "$case_name" no ;;
    single-foreign) run_case "$case_name" yes --model single ;;
    no-board-foreign) run_case "$case_name" yes ;;
    *) echo "unknown case $case_name" >&2; exit 1 ;;
  esac
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# A join started from the window against the same join from calvenor-join: the window is run for
# real under Xvfb and openbox with the files given as arguments, Start Joining is pressed with
# Ctrl+Return, and the time runs until the output is in place (the "Done." box follows it, and
# is waited for before the window is closed). Prints the medians of both and their ratio. Goal: the window's join within 10% of the command line's.
# Usage: bench/window_join_bench.sh [DATA_DIR]   (the data of bench/join_bench.sh)
# RUNS=N runs each N times (default 5). Needs Xvfb, openbox and xdotool (scripts/screenshot.sh
# installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-/tmp/calvenor-bench}
source bench/setup.sh
bash bench/make_data.sh "$data"
app=$PWD/build/release/bin/calvenor

source bench/desktop.sh
# The window writes to its default output folder, the home folder where there is no desktop.
mkdir -p "$work/config" "$work/home"
now() { echo "$EPOCHREALTIME"; }
# A wait of a few milliseconds without starting a process, so that watching for the output
# takes no processor time from the join it times.
exec {pause}<> <(:)
nap() { read -r -t "$1" -u "$pause" || true; }
# Processor time a process has used, user and system, in clock ticks (of all its threads).
windows() { xdotool search --onlyvisible --name '^Calvenor$' 2>/dev/null | wc -l; }

window_join() {  # window_join FILE... ; prints the seconds from Ctrl+Return to the output in place
  rm -f "$work/home/joined.csv"
  XDG_CONFIG_HOME=$work/config HOME=$work/home QT_QPA_PLATFORM=xcb "$app" "$@" \
    >"$work/app.log" 2>&1 &
  app_pid=$!
  local window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Calvenor$' 2>/dev/null | head -1) &&
      [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { cat "$work/app.log" >&2; echo "The window did not appear." >&2; exit 1; }
  sleep 1
  xdotool windowactivate --sync "$window"
  local start end ticks
  ticks=$(cpu_ticks "$app_pid")
  start=$(now)
  xdotool key ctrl+Return
  until [[ -e $work/home/joined.csv ]]; do nap 0.002; done
  end=$(now)
  echo "$(($(cpu_ticks "$app_pid") - ticks))" >>"$work/window_ticks"
  until (($(windows) >= 2)); do sleep 0.05; done
  xdotool key Return
  sleep 0.2
  xdotool key ctrl+q
  wait "$app_pid" || true
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f\n", a - b }'
}

cli_join() {  # cli_join FILE... ; prints the seconds of one run
  rm -f "$work/cli.csv"
  local start end
  start=$(now)
  /usr/bin/time -f '%U %S' -o "$work/cli_time" "$join" -q -o "$work/cli.csv" "$@"
  end=$(now)
  awk '{ print ($1 + $2) * 100 }' "$work/cli_time" >>"$work/cli_ticks"
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f\n", a - b }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cd "$data"
cat vertical_crlf_*.csv >/dev/null  # warm the page cache
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for files in "vertical_crlf_*.csv" "vertical_lf_*.csv"; do
  # shellcheck disable=SC2206  # the pattern is meant to expand here
  list=($files)
  window_times=() cli_times=()
  rm -f "$work/window_ticks" "$work/cli_ticks"
  for _ in $(seq "${RUNS:-5}"); do
    window_times+=("$(window_join "${list[@]/#/$data/}")")
    cli_times+=("$(cli_join "${list[@]}")")
  done
  cmp -s "$work/home/joined.csv" "$work/cli.csv" ||
    { echo "The window's output differs from the command line's." >&2; exit 1; }
  w=$(printf '%s\n' "${window_times[@]}" | median)
  c=$(printf '%s\n' "${cli_times[@]}" | median)
  awk -v name="vertical, $files" -v w="$w" -v c="$c" 'BEGIN {
    printf "%-30s window %6.3f s   calvenor-join %6.3f s   window / command line %5.2f  (goal: at most 1.10)\n",
      name, w, c, w / c }'
  # Processor time of the join (the window's: while it ran; every thread), in seconds.
  awk -v w="$(median <"$work/window_ticks")" -v c="$(median <"$work/cli_ticks")" 'BEGIN {
    printf "%-30s processor time: window %5.2f s   calvenor-join %5.2f s\n", "", w / 100, c / 100 }'
done

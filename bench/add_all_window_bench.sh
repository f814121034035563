#!/usr/bin/env bash
# The window with a very long list: "Add All CSV File(s) In Folder" on a tree of 150,000 empty
# CSV files (150 folders of 1,000), then Ctrl+Q, run for real under Xvfb and openbox with the keys
# sent by xdotool. Prints how long the add took (until the program stops using the processor),
# its peak memory, and how long Ctrl+Q takes to end the program, after the add and in the middle
# of one. Goals: Ctrl+Q ends the program within 0.5 s in both cases.
# Usage: bench/add_all_window_bench.sh [TREE_DIR] [program]
# (needs Xvfb, openbox and xdotool, which scripts/screenshot.sh installs)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-/tmp/calvenor-addall-bench/tree}
app=${2:-build/release/bin/calvenor}
[[ -x $app ]] || bash scripts/build.sh release

if [[ ! -d $tree ]]; then
  python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for f in range(150):
    folder = os.path.join(root, f"store{f:03d}")
    os.makedirs(folder)
    for i in range(1000):
        open(os.path.join(folder, f"part{i:04d}.csv"), "w").close()
PY
fi
echo "tree: $(find "$tree" -name '*.csv' | wc -l) CSV files"

source bench/desktop.sh

now() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }

# Starts the window and asks it to add the tree; sets app_pid and window, returns at the last key.
start_add_all() {
  mkdir -p "$work/config" "$work/home"
  XDG_CONFIG_HOME=$work/config HOME=$work/home QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Calvenor$' 2>/dev/null | head -1) && [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { cat "$work/app.log"; echo "The window did not appear." >&2; exit 1; }
  sleep 1
  xdotool windowactivate --sync "$window" key ctrl+shift+o
  sleep 1
  xdotool key Return
  sleep 1.5
  xdotool type --delay 10 "$tree"
  xdotool key Return
}

# Ctrl+Q to the window; prints the seconds until the program has ended.
quit_and_time() {
  local start
  start=$(now)
  xdotool windowactivate --sync "$window" key ctrl+q 2>/dev/null || xdotool key ctrl+q
  while kill -0 "$app_pid" 2>/dev/null; do sleep 0.01; done
  wait "$app_pid" 2>/dev/null || true
  minus "$(now)" "$start"
}

start_add_all
started=$(now)
# The add is over when the program has used no processor time for half a second.
last=$(cpu_ticks "$app_pid")
idle=0
while ((idle < 5)); do
  sleep 0.1
  ticks=$(cpu_ticks "$app_pid")
  if [[ $ticks == "$last" ]]; then idle=$((idle + 1)); else idle=0; last=$ticks; fi
done
added=$(minus "$(now)" "$started")
added=$(minus "$added" 0.5)
# SHOT=file.png keeps a picture of the window after the add, to see the list's end.
if [[ -n ${SHOT:-} ]]; then
  xdotool windowactivate --sync "$window" key End
  sleep 0.5
  import -window "$window" "$SHOT"
fi
peak=$(awk '/VmHWM/ { print $2 }' "/proc/$app_pid/status")
echo "Add All of the tree:        $added s, peak memory $((peak / 1024)) MiB"
echo "Ctrl+Q after the add:       $(quit_and_time) s (goal: at most 0.5 s)"

start_add_all
sleep 0.5
echo "Ctrl+Q in the middle of it: $(quit_and_time) s (goal: at most 0.5 s)"

#!/usr/bin/env bash
# Times the vertical join side by side with cat, on both cores and on one (taskset -c 0), with
# the output on the normal disk and on a tmpfs (where the kernel declines to copy across file
# systems), then counts the instructions it runs per byte (callgrind, every thread).
# Usage: bench/vertical_bench.sh [DATA_DIR]   RUNS=N (default 7), SCALE=N (percent of the inputs)
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-/tmp/calvenor-bench}
source bench/setup.sh
bash bench/make_data.sh "$data"
disk=$(mktemp -d)
shm=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$disk" "$shm"' EXIT
cd "$data"
cat vertical_*.csv > /dev/null  # warm the page cache

compare() {  # compare NAME OUT_DIR PREFIX FILES
  local name=$1 out=$2 prefix=$3 files=$4 json=$disk/bench.json
  hyperfine --style none --warmup 1 --runs "${RUNS:-7}" --prepare "rm -f $out/*.csv" \
    --export-json "$json" -n cat "$prefix cat $files > $out/cat.csv" \
    -n calvenor "$prefix $join -q --output-folder $out $files" >/dev/null 2>&1
  python3 - "$name" "$json" <<'PY'
import json, sys
name, path = sys.argv[1], sys.argv[2]
r = {x["command"]: x for x in json.load(open(path))["results"]}
cat, ours = r["cat"]["median"], r["calvenor"]["median"]
print(f"{name:<38} cat {cat:7.3f} s   calvenor-join {ours:7.3f} s   ratio {cat / ours:5.2f}x")
PY
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for style in crlf lf; do
  compare "V-$style, disk" "$disk" "" "vertical_${style}_*.csv"
  compare "V-$style, disk, one core" "$disk" "taskset -c 0" "vertical_${style}_*.csv"
  compare "V-$style, tmpfs output" "$shm" "" "vertical_${style}_*.csv"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

instructions() {  # instructions COMMAND...
  valgrind --tool=callgrind --callgrind-out-file="$disk/callgrind.out" "$@" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
head -c 20000000 vertical_crlf_1.csv > "$disk/crlf.in"
head -c 20000000 vertical_lf_1.csv > "$disk/lf.in"
printf 'a\n' > "$disk/tiny.in"
base=$(instructions "$join" -q "$disk/tiny.in" -o "$disk/j.csv")
for style in crlf lf; do
  for out in "$disk" "$shm"; do
    full=$(instructions "$join" -q "$disk/$style.in" -o "$out/j.csv")
    awk -v name="V-$style into $out" -v n="$((full - base))" \
      'BEGIN { printf "%-38s %6.3f instructions per byte\n", name, n / 20000000 }'
  done
done

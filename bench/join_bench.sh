#!/usr/bin/env bash
# Times calvenor-join side by side with cat and paste on the same inputs, in one run, and prints
# medians, ratios of throughput and calvenor-join's peak memory, then the instructions it runs
# per cell and per byte (callgrind, every thread), which a busy machine does not change.
# Usage: bench/join_bench.sh [DATA_DIR]   (builds the release flavour if needed)
# RUNS=N runs each command N times (default 7); SCALE=N makes the inputs N% of their size;
# PARTS=readers runs only the rows of the readers' options (against the plain join and the peers);
# JOIN=PATH measures another calvenor-join (an older build, for figures before and after).
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-/tmp/calvenor-bench}
want_peers=1
source bench/setup.sh
bash bench/make_data.sh "$data"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$data"
cat ./*.csv wide/*.csv > /dev/null  # warm the page cache

compare() {  # compare NAME PEER_COMMAND CALVENOR_COMMAND
  local name=$1 json=$out/$1.json
  hyperfine --style none --warmup 1 --runs "${RUNS:-7}" --prepare "rm -f $out/*.csv" \
    --export-json "$json" -n peer "$2" -n calvenor "$3" >/dev/null
  python3 - "$name" "$json" <<'PY'
import json, sys
name, path = sys.argv[1], sys.argv[2]
r = {x["command"]: x for x in json.load(open(path))["results"]}
peer, ours = r["peer"]["median"], r["calvenor"]["median"]
print(f"{name:<52} peer {peer:7.3f} s   calvenor-join {ours:7.3f} s   "
      f"throughput ratio {peer / ours:5.2f}x")
PY
}

peak() {  # peak NAME COMMAND...
  local name=$1
  shift
  rm -f "$out"/*.csv
  local kb
  kb=$( { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null; } | tail -n 1)
  awk -v name="$name" -v kb="$kb" 'BEGIN { printf "%-52s peak memory %6.1f MiB\n", name, kb / 1024 }'
}

# Runs a peer's row only when the peer is installed: compare_peer TOOL NAME PEER_COMMAND OURS.
compare_peer() {
  if command -v "$1" >/dev/null; then
    compare "${@:2}"
  else
    printf '%-52s (%s is not installed: skipped)\n' "$2" "$1"
  fi
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
# The plain joins against cat and paste, then the CSV options of the first issues.
main_rows() {
  echo "calvenor-join against cat and paste (medians of ${RUNS:-7} runs, output to a file)"
  compare "vertical, CR LF files, vs cat" \
    "cat vertical_crlf_*.csv > $out/cat.csv" "$join --output-folder $out vertical_crlf_*.csv"
  compare "vertical, LF files, vs cat" \
    "cat vertical_lf_*.csv > $out/cat.csv" "$join --output-folder $out vertical_lf_*.csv"
  compare "horizontal, 4 x 2M lines, vs paste" \
    "paste -d, horizontal4_*.csv > $out/paste.csv" \
    "$join --horizontal --comma --output-folder $out horizontal4_*.csv"
  compare "horizontal, 200 x 10k lines, vs paste" \
    "paste -d, wide/*.csv > $out/paste.csv" \
    "$join --horizontal --comma --output-folder $out wide/*.csv"
  peak "vertical of 1 GB" "$join" --output-folder "$out" vertical_crlf_*.csv
  peak "horizontal of 4 x 250 MB" "$join" --horizontal --comma --output-folder "$out" \
    vertical_lf_*.csv

  echo "CSV options (each off by default; the figures above are without them)"
  compare "vertical, --header-once --bom, vs cat" \
    "cat vertical_crlf_*.csv > $out/cat.csv" \
    "$join --header-once --bom --output-folder $out vertical_crlf_*.csv"
  compare "vertical, --records, vs cat" \
    "cat vertical_crlf_*.csv > $out/cat.csv" \
    "$join --records --output-folder $out vertical_crlf_*.csv"
  compare "vertical, --source-column, vs cat" \
    "cat vertical_crlf_*.csv > $out/cat.csv" \
    "$join --source-column --output-folder $out vertical_crlf_*.csv"
  compare "horizontal 4, --records, vs paste" \
    "paste -d, horizontal4_*.csv > $out/paste.csv" \
    "$join --horizontal --comma --records --output-folder $out horizontal4_*.csv"
  compare "horizontal 4, --pad, vs paste" \
    "paste -d, horizontal4_*.csv > $out/paste.csv" \
    "$join --horizontal --comma --pad --output-folder $out horizontal4_*.csv"
  compare "horizontal 4, --records --pad, vs paste" \
    "paste -d, horizontal4_*.csv > $out/paste.csv" \
    "$join --horizontal --comma --records --pad --output-folder $out horizontal4_*.csv"
}

# The options of the readers against the plain join of the same files and the peer that does the
# same job.
reader_rows() {
  echo "Options of the readers (against the plain join of the same files, and a peer that does the"
  echo "same job where there is one)"
  compare "vertical, --skip-lines 1 --header-once, vs plain" \
    "$join --output-folder $out vertical_lf_1.csv vertical_lf_2.csv" \
    "$join --skip-lines 1 --header-once --output-folder $out vertical_lf_1.csv vertical_lf_2.csv"
  compare_peer csvstack "vertical, --skip-lines 1 --header-once, vs csvstack" \
    "csvstack --skip-lines 1 vertical_lf_1.csv vertical_lf_2.csv > $out/csvstack.csv" \
    "$join --skip-lines 1 --header-once --output-folder $out vertical_lf_1.csv vertical_lf_2.csv"
  compare_peer csvstack "vertical, --header-once, vs csvstack" \
    "csvstack vertical_lf_1.csv vertical_lf_2.csv > $out/csvstack.csv" \
    "$join --header-once --output-folder $out vertical_lf_1.csv vertical_lf_2.csv"
  compare "vertical, --union, same header, vs plain" \
    "$join --output-folder $out vertical_lf_1.csv vertical_lf_2.csv" \
    "$join --union --output-folder $out vertical_lf_1.csv vertical_lf_2.csv"
  compare "vertical, --union, fewer columns, vs plain" \
    "$join --output-folder $out vertical_lf_1.csv union_short.csv" \
    "$join --union --output-folder $out vertical_lf_1.csv union_short.csv"
  compare "vertical, --union, other order, vs plain" \
    "$join --output-folder $out vertical_lf_1.csv union_swapped.csv" \
    "$join --union --output-folder $out vertical_lf_1.csv union_swapped.csv"
  compare_peer mlr "vertical, --union, vs mlr unsparsify" \
    "mlr --icsv --ocsv unsparsify vertical_lf_1.csv union_swapped.csv > $out/mlr.csv" \
    "$join --union --output-folder $out vertical_lf_1.csv union_swapped.csv"
  compare "vertical, --input-encoding cp1252, vs plain" \
    "$join --output-folder $out cp1252_1.csv" \
    "$join --input-encoding windows-1252 --output-folder $out cp1252_1.csv"
  compare "vertical, --input-encoding utf-16le, vs plain" \
    "$join --output-folder $out vertical_lf_1.csv" \
    "$join --input-encoding utf-16le --output-folder $out utf16le_1.csv"
  compare_peer iconv "vertical, --input-encoding cp1252, vs iconv" \
    "iconv -f windows-1252 -t utf-8 cp1252_1.csv | cat > $out/iconv.csv" \
    "$join --input-encoding windows-1252 --output-folder $out cp1252_1.csv"
  compare "vertical, gzip input, vs plain" \
    "$join --output-folder $out vertical_lf_1.csv" \
    "$join --output-folder $out vertical_lf_1.csv.gz"
  compare "vertical, gzip input, vs zcat" \
    "zcat vertical_lf_1.csv.gz > $out/zcat.csv" \
    "$join --output-folder $out vertical_lf_1.csv.gz"
  compare "horizontal 2, gzip input, vs zcat | paste" \
    "zcat horizontal4_1.csv.gz | paste -d, - horizontal4_2.csv > $out/paste.csv" \
    "$join --horizontal --comma --output-folder $out horizontal4_1.csv.gz horizontal4_2.csv"
  compare "--check, vs wc -l" \
    "wc -l vertical_crlf_*.csv > $out/wc.txt" \
    "$join --check vertical_crlf_*.csv > $out/check.txt"
  peak "vertical --union of 500 MB" "$join" --union --output-folder "$out" vertical_lf_1.csv \
    union_swapped.csv
  peak "vertical gzip of 250 MB" "$join" --output-folder "$out" vertical_lf_1.csv.gz
  peak "vertical cp1252 of 250 MB" "$join" --input-encoding windows-1252 --output-folder "$out" \
    cp1252_1.csv
}

# Instructions counted by callgrind for every thread of a command, less those of the same command
# on inputs of one short line each (start-up, loading, the output's creation).
instructions() {  # instructions COMMAND...
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" "$@" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
per() {  # per NAME UNITS UNIT GOAL BASE_COMMAND -- COMMAND...
  local name=$1 units=$2 unit=$3 goal=$4 base=() full
  shift 4
  while [[ $1 != -- ]]; do base+=("$1"); shift; done
  shift
  full=$(instructions "$@")
  base=$(instructions "${base[@]}")
  awk -v name="$name" -v n="$((full - base))" -v units="$units" -v unit="$unit" -v goal="$goal" \
    'BEGIN { printf "%-52s %8.2f instructions per %s%s\n", name, n / units, unit, goal }'
}

# Instructions of the plain joins, per cell and per byte, against their goals.
main_instructions() {
  head -n 100000 -q horizontal4_1.csv > "$out/h1.csv"
  for n in 2 3 4; do cp "$out/h1.csv" "$out/h$n.csv"; done
  head -c 20000000 vertical_crlf_1.csv > "$out/crlf.csv"
  head -c 20000000 vertical_lf_1.csv > "$out/lf.csv"
  printf 'a\n' > "$out/tiny.txt"
  small=("$out/tiny.txt" "$out/tiny.txt")
  wide_cells=$(cat wide/*.csv | wc -l)
  echo "Instructions (callgrind, every thread, start-up subtracted)"
  per "horizontal, 4 files" 400000 cell "   (goal: at most 90)" \
    "$join" -q -H --comma "${small[@]}" -o "$out/j.csv" -- \
    "$join" -q -H --comma "$out"/h?.csv -o "$out/j.csv"
  per "horizontal, 200 files" "$wide_cells" cell "   (goal: at most 90)" \
    "$join" -q -H --comma "${small[@]}" -o "$out/j.csv" -- \
    "$join" -q -H --comma wide/*.csv -o "$out/j.csv"
  per "paste -d, on the 4 files" 400000 cell "" \
    paste -d, "${small[@]}" -- paste -d, "$out"/h?.csv
  per "vertical, CR LF file" 20000000 byte "   (goal: at most 0.6)" \
    "$join" -q "$out/tiny.txt" -o "$out/j.csv" -- "$join" -q "$out/crlf.csv" -o "$out/j.csv"
  per "vertical, LF file" 20000000 byte "   (goal: at most 1.0)" \
    "$join" -q "$out/tiny.txt" -o "$out/j.csv" -- "$join" -q "$out/lf.csv" -o "$out/j.csv"
}

# Instructions per byte of the readers' options, beside the plain join of an LF file.
reader_instructions() {
  local name
  head -c 20000000 vertical_lf_1.csv > "$out/lf.csv"
  head -c 20000000 cp1252_1.csv > "$out/cp1252.csv"
  head -c 40000000 utf16le_1.csv > "$out/utf16.csv"
  head -c 20000000 union_short.csv > "$out/short.csv"
  head -c 20000000 union_swapped.csv > "$out/swapped.csv"
  printf 'a\n' > "$out/tiny.txt"
  echo "Instructions of the readers' options (callgrind, start-up subtracted; plain LF file first)"
  per "vertical, LF file" 20000000 byte "" \
    "$join" -q "$out/tiny.txt" -o "$out/j.csv" -- "$join" -q "$out/lf.csv" -o "$out/j.csv"
  per "vertical, --input-encoding cp1252" 20000000 byte "" \
    "$join" -q "$out/tiny.txt" -o "$out/j.csv" -- \
    "$join" -q --input-encoding windows-1252 "$out/cp1252.csv" -o "$out/j.csv"
  per "vertical, --input-encoding utf-16le" 20000000 "byte of UTF-8" "" \
    "$join" -q "$out/tiny.txt" -o "$out/j.csv" -- \
    "$join" -q --input-encoding utf-16le "$out/utf16.csv" -o "$out/j.csv"
  for name in lf short swapped; do
    per "vertical, --union, $name" 40000000 byte "" \
      "$join" -q --union "$out/tiny.txt" -o "$out/j.csv" -- \
      "$join" -q --union "$out/lf.csv" "$out/$name.csv" -o "$out/j.csv"
  done
}

if [[ ${PARTS:-all} == readers ]]; then
  reader_rows
  reader_instructions
else
  main_rows
  reader_rows
  main_instructions
  reader_instructions
fi

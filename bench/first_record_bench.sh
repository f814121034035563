#!/usr/bin/env bash
# Reads a long first record (one header line of 8 to 128 MB) from a pipe and by name, with
# `--records --header-once` (vertical) and `--pad` (horizontal), and prints the time and peak
# memory of each run. A pipe is expected to cost about what the named file costs: time linear
# in the record, memory about the record's own size.
# Usage: bench/first_record_bench.sh [SIZES_IN_MB...]   (builds the release flavour if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'a\nb\nc\n' > "$work/short.csv"

run() {  # label, command: prints seconds and peak kilobytes
  /usr/bin/time -f "%e %M" -o "$work/time" bash -c "$2" >/dev/null 2>&1
  read -r seconds kilobytes < "$work/time"
  printf '  %-34s %7.2f s %9d KB\n' "$1" "$seconds" "$kilobytes"
}

for mb in "${@:-8 32 64 128}"; do
  for size in $mb; do
    big="$work/big.csv"
    awk -v n=$((size * 1024 * 1024 / 9)) \
      'BEGIN { for (i = 0; i < n; i++) printf "\"c%05d\",", i % 100000; print "end"; print "v" }' \
      > "$big"
    echo "first record of $size MB:"
    run "header-once, by name" "'$join' -q --records --header-once '$big' '$big' -o '$work/out.csv'"
    run "header-once, from a pipe" \
      "cat '$big' | '$join' -q --records --header-once - '$big' -o '$work/out.csv'"
    run "pad, by name" "'$join' -q -H --pad --records '$big' '$work/short.csv' -o '$work/out.csv'"
    run "pad, from a pipe" \
      "cat '$big' | '$join' -q -H --pad --records - '$work/short.csv' -o '$work/out.csv'"
  done
done

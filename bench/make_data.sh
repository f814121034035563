#!/usr/bin/env bash
# Writes the benchmark inputs into DIR (default /tmp/calvenor-bench): CSV exports of about
# 45 bytes a line, with CR LF and with LF line ends, repeated from one generated block.
# SCALE=N (percent, default 100) makes the large files N% of their size, for a small disk or a
# quick look; the figures per cell and per byte stay comparable.
set -euo pipefail
dir=${1:-/tmp/calvenor-bench}
scale=${SCALE:-100}
mkdir -p "$dir"
cd "$dir"
# The inputs of the gzip and encoding cases, added to a folder made before they existed.
extras() {
  [[ -f vertical_lf_1.csv.gz ]] || gzip -1 -c vertical_lf_1.csv > vertical_lf_1.csv.gz
  [[ -f horizontal4_1.csv.gz ]] || gzip -1 -c horizontal4_1.csv > horizontal4_1.csv.gz
  # Windows-1252 text: the same lines with an accented letter in every one.
  [[ -f cp1252_1.csv ]] || sed 's/customer/cli\xe9nt/' vertical_lf_1.csv > cp1252_1.csv
  [[ -f utf16le_1.csv ]] || iconv -f utf-8 -t utf-16le vertical_lf_1.csv > utf16le_1.csv
  # Files for the union: the first four columns only, and the first and third swapped.
  [[ -f union_short.csv ]] || cut -d, -f1-4 vertical_lf_2.csv > union_short.csv
  [[ -f union_swapped.csv ]] ||
    awk -F, -v OFS=, '{ t = $1; $1 = $3; $3 = t; print }' vertical_lf_2.csv > union_swapped.csv
}
if [[ -f .complete && $(cat .complete) == "$scale" ]]; then
  extras
  exit 0
fi
rm -rf vertical_crlf_*.csv vertical_lf_*.csv horizontal4_*.csv wide ./*.gz cp1252_1.csv \
  utf16le_1.csv union_*.csv

awk 'BEGIN { for (i = 0; i < 20000; i++)
  printf "%d,2026-01-%02d,customer%05d,%d.%02d,Region %d\r\n", i, i % 28 + 1, i % 9973, i % 1000, i % 100, i % 7 }' > block_crlf
tr -d '\r' < block_crlf > block_lf

repeat() {  # repeat BLOCK COUNT > FILE, COUNT scaled
  local k count=$(( ($2 * scale + 99) / 100 ))
  for ((k = 0; k < count; k++)); do cat "$1"; done
}

# Vertical: four files of about 250 MB each (1 GB in all), in both line-end styles.
for n in 1 2 3 4; do
  repeat block_crlf 264 > "vertical_crlf_$n.csv"
  repeat block_lf 270 > "vertical_lf_$n.csv"
done
# Horizontal: four files of 2 million lines; four of 250 MB for the memory check; 200 of
# 10,000 lines.
for n in 1 2 3 4; do
  repeat block_lf 100 > "horizontal4_$n.csv"
done
mkdir -p wide
head -n 10000 block_lf > wide/base
for n in $(seq -w 1 200); do cp wide/base "wide/part$n.csv"; done
rm wide/base
rm block_crlf block_lf
extras
echo "$scale" > .complete

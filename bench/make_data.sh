#!/usr/bin/env bash
# Writes the benchmark inputs into DIR (default /tmp/calvenor-bench): CSV exports of about
# 45 bytes a line, with CR LF and with LF line ends, repeated from one generated block.
set -euo pipefail
dir=${1:-/tmp/calvenor-bench}
mkdir -p "$dir"
cd "$dir"
[[ -f .complete ]] && exit 0

awk 'BEGIN { for (i = 0; i < 20000; i++)
  printf "%d,2026-01-%02d,customer%05d,%d.%02d,Region %d\r\n", i, i % 28 + 1, i % 9973, i % 1000, i % 100, i % 7 }' > block_crlf
tr -d '\r' < block_crlf > block_lf

repeat() {  # repeat BLOCK COUNT > FILE
  local k
  for ((k = 0; k < $2; k++)); do cat "$1"; done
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
touch .complete

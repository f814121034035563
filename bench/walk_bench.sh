#!/usr/bin/env bash
# Times `calvenor-join --ext csv DIR` (walk, list and vertical join of 20,000 small CSV files in
# 1,000 folders) side by side with `find | sort | xargs cat` in one run, and prints the medians
# and their ratio. The goal is at most 1.5 times the find-and-cat time.
# Usage: bench/walk_bench.sh [TREE_DIR]   (builds the release flavour if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-/tmp/calvenor-walk-bench/tree}
source bench/setup.sh
bash bench/make_walk_tree.sh "$tree"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Both sides must read the same files.
files=$("$join" --list --ext csv "$tree" | wc -l)
echo "tree: $files CSV files in $(find "$tree" -mindepth 2 -type d | wc -l) store folders"
find "$tree" -name '*.csv' -print0 | xargs -0 cat > /dev/null  # warm the page cache

hyperfine --style none --warmup 2 --runs "${RUNS:-11}" --prepare "rm -f $out/*.csv" \
  --export-json "$out/walk.json" \
  -n "find | sort | cat" "find '$tree' -name '*.csv' -print0 | sort -z | xargs -0 cat > $out/cat.csv" \
  -n "calvenor-join --ext csv" "'$join' --ext csv --output-folder '$out' '$tree' 2>/dev/null" \
  >/dev/null
python3 - "$out/walk.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
peer, ours = r["find | sort | cat"]["median"], r["calvenor-join --ext csv"]["median"]
print(f"find | sort | cat         median {peer:7.3f} s")
print(f"calvenor-join --ext csv   median {ours:7.3f} s")
print(f"ratio {ours / peer:.2f}x the find-and-cat time (goal: at most 1.50x)")
PY

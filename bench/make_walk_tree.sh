#!/usr/bin/env bash
# Writes the folder-walk benchmark tree into DIR (default /tmp/calvenor-walk-bench/tree):
# 40 region folders of 25 store folders each (1,000 folders of files), every store folder
# holding 20 small monthly CSV exports (20,000 files of 8 lines), plus a notes file that the
# extension must filter out.
set -euo pipefail
dir=${1:-/tmp/calvenor-walk-bench/tree}
[[ -f "$dir/.complete" ]] && exit 0
rm -rf "$dir"
mkdir -p "$dir"
python3 - "$dir" <<'PY'
import os, sys
root = sys.argv[1]
for r in range(1, 41):
    for s in range(1, 26):
        folder = os.path.join(root, f"region-{r:02d}", f"store-{s:02d}")
        os.makedirs(folder)
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write(f"Store {r:02d}-{s:02d}\n")
        for m in range(1, 21):
            lines = ["order_id,order_date,product,units,total"]
            for k in range(7):
                n = ((r * 25 + s) * 20 + m) * 7 + k
                lines.append(f"{n},2025-{(m - 1) % 12 + 1:02d}-{k + 1:02d},item{n % 97},"
                             f"{n % 13 + 1},{(n % 500) / 10:.2f}")
            with open(os.path.join(folder, f"sales-{m}.csv"), "w", newline="") as f:
                f.write("\r\n".join(lines) + "\r\n")
PY
touch "$dir/.complete"

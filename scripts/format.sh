#!/usr/bin/env bash
# Formats the tracked C++ files with the checked-in .clang-format, or checks them.
# Usage: scripts/format.sh            rewrite the files in place
#        scripts/format.sh --check    change nothing; list every file that is not formatted and
#                                     fail (what the full test command runs)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=apply
case "${1:-}" in
  '') ;;
  --check) mode=check ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "clang-format is missing: run scripts/deps.sh" >&2; exit 1; }
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
((${#files[@]})) || { echo "no C++ files found" >&2; exit 1; }
if [[ $mode == apply ]]; then
  clang-format -i -- "${files[@]}"
  echo "Formatted ${#files[@]} files."
  exit 0
fi
# One run over every file; each misplaced piece is reported as FILE:LINE:COL: error: ...
if ! report=$(clang-format --dry-run -Werror -- "${files[@]}" 2>&1); then
  echo "Not formatted (run scripts/format.sh to fix):" >&2
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "All ${#files[@]} C++ files are formatted."

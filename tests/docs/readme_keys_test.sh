#!/usr/bin/env bash
# The README's table of keys lists exactly the window's own shortcuts, in the same order: the
# list the Help box shows and calvenor(1)'s KEYS section is written from.
# Usage: readme_keys_test.sh KEYS_SECTION_TOOL README
set -euo pipefail
tool=$1
readme=$2
# The tool writes roff: ".B keys" then the line of what they do (ending in a period).
from_list=$("$tool" | awk '/^\.B / { keys = substr($0, 4); next }
  keys != "" { what = $0; sub(/\.$/, "", what); print keys " | " what; keys = "" }' |
  sed 's/\\-/-/g')
from_readme=$(sed -n '/^### Keys/,/^## /p' "$readme" |
  awk -F' \\| ' '/^\| / && !/^\| Keys \|/ { sub(/^\| /, ""); sub(/ \|$/, ""); print }')
if [[ $from_list != "$from_readme" ]]; then
  echo "The README's keys differ from the window's list (< list, > README):" >&2
  diff <(echo "$from_list") <(echo "$from_readme") >&2 || true
  exit 1
fi
echo "The README lists the window's $(wc -l <<<"$from_list") keys."

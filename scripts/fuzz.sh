#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on; the fuzz preset) in build/fuzz and
# runs each for a while, as many at once as there are cores, starting from the checked-in corpus
# in tests/fuzz/corpus/<target>/. (Every ordinary build replays that corpus and the inputs of
# tests/fuzz/crashes/ as tests; this looks for new inputs.)
# Usage: scripts/fuzz.sh [seconds per target, default 20] [--update-corpus]
#   --update-corpus  merges what the run found into the checked-in corpus, minimised.
# A target that breaks a property or trips a sanitizer fails the script; the input that did it is
# kept in build/fuzz/artifacts/ (copy it into tests/fuzz/crashes/<target>/ once it is fixed).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=20
update=0
for arg in "$@"; do
  case "$arg" in
    --update-corpus) update=1 ;;
    ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds] [--update-corpus]" >&2; exit 2 ;;
    *) seconds=$arg ;;
  esac
done

bash scripts/deps.sh
bash scripts/build.sh fuzz

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
targets=$(find build/fuzz/bin -maxdepth 1 -name '*_fuzz' -type f -executable | sort)
mkdir -p build/fuzz/artifacts
# One target's run; its output goes to build/fuzz/<target>.log.
fuzz_one() {
  local binary=$1 target seeds found
  target=$(basename "$binary")
  seeds=tests/fuzz/corpus/$target
  found=build/fuzz/corpus/$target
  mkdir -p "$seeds" "$found"
  # New inputs go to the first folder (scratch); the checked-in one is only read.
  "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="build/fuzz/artifacts/$target-" \
    "$found" "$seeds" 2>"build/fuzz/$target.log"
}

echo "== fuzzing each target for ${seconds}s, $(nproc) at a time"
failed=()
declare -A running=()
for binary in $targets; do
  while ((${#running[@]} >= $(nproc))); do
    wait -n -p done_pid && status=0 || status=$?
    [[ $status -eq 0 ]] || failed+=("${running[$done_pid]}")
    unset "running[$done_pid]"
  done
  fuzz_one "$binary" &
  running[$!]=$(basename "$binary")
done
for pid in "${!running[@]}"; do
  wait "$pid" || failed+=("${running[$pid]}")
done
for binary in $targets; do
  target=$(basename "$binary")
  echo "$target: $(grep -E '^(Done|#[0-9]+ *DONE)' "build/fuzz/$target.log" || tail -n 1 "build/fuzz/$target.log")"
done
for target in "${failed[@]}"; do
  tail -n 60 "build/fuzz/$target.log" >&2
  echo "$target failed; the input is in build/fuzz/artifacts/" >&2
done
((${#failed[@]} == 0)) || exit 1

if ((update)); then
  for binary in $targets; do
    target=$(basename "$binary")
    seeds=tests/fuzz/corpus/$target
    found=build/fuzz/corpus/$target
    # A fresh merge keeps a smallest set of inputs that reaches every branch reached so far (hit
    # counts aside), so the checked-in corpus stays at a few dozen small files.
    merged=build/fuzz/merged/$target
    rm -rf "$merged" && mkdir -p "$merged"
    "$binary" -set_cover_merge=1 -use_counters=0 -max_len=4096 "$merged" "$seeds" "$found" \
      2>/dev/null
    rm -f "$seeds"/* && cp "$merged"/* "$seeds"/ 2>/dev/null || true
    echo "   $target corpus: $(ls "$seeds" | wc -l) files"
  done
fi

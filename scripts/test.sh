#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a release build and a debug
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are errors here. Then each
# fuzz target runs for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
for flavour in release sanitize; do
  echo "== $flavour build"
  bash scripts/build.sh "$flavour" -DCALVENOR_WERROR=ON
  echo "== $flavour tests"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "build/$flavour" --output-on-failure -j "$(nproc)"
done
echo "== fuzz targets"
bash scripts/fuzz.sh 20

#!/usr/bin/env bash
# The project's tests.
#   scripts/test.sh          everything (what .ci/run calls): installs what is missing, checks the
#                            formatting, builds the release and the sanitizer flavours with
#                            warnings as errors and runs every test of each through CTest, then
#                            builds the fuzz targets and runs each for 20 seconds, two at a time.
#   scripts/test.sh --quick  the loop for an edit: an incremental release build and the tests
#                            labelled "quick" (all but install, large-file, built-program and
#                            fuzzing runs), in seconds after a one-file change.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
quick=false
case "${1:-}" in
  '') ;;
  --quick) quick=true ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

# What is missing is installed before the first build (--quick assumes it is there after that).
$quick && [[ -f build/release/CMakeCache.txt ]] || bash scripts/deps.sh
# What an earlier run (of this clone or of another beside it) compiled is taken from the cache;
# a variable of the caller's own wins.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR-$(dirname "$PWD")}
  # The debug build's objects too: their debug information then names the folder of whichever
  # clone compiled them first, which only a debugger would notice.
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR-true}
fi

if $quick; then
  [[ -f build/release/CMakeCache.txt ]] || cmake --preset release -DCALVENOR_WERROR=ON >/dev/null
  cmake --build --preset release -j "$jobs"
  exec ctest --preset quick -j "$jobs"
fi

# A formatting slip is reported here but fails the run only at the end, after every test ran.
formatted=true
echo "== formatting"
bash scripts/format.sh --check || formatted=false
for flavour in release sanitize; do
  echo "== $flavour build"
  bash scripts/build.sh "$flavour" -DCALVENOR_WERROR=ON
  echo "== $flavour tests"
  ctest --preset "$flavour" -j "$jobs"
done
echo "== fuzz targets"
bash scripts/fuzz.sh 20
$formatted || { echo "The C++ files are not formatted: run scripts/format.sh." >&2; exit 1; }

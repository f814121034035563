#!/usr/bin/env bash
# Configures and builds one flavour of CMakePresets.json into build/<flavour>:
#   release   optimised, with the tests (the default)
#   sanitize  debug with AddressSanitizer and UndefinedBehaviorSanitizer, with the tests
#   fuzz      the libFuzzer targets, built with clang
#   package   optimised, installed under /usr, without the tests (what the Debian package holds)
# Usage: scripts/build.sh [flavour] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift || true
case "$flavour" in
  release | sanitize | fuzz | package) ;;
  *) echo "unknown flavour: $flavour (release, sanitize, fuzz or package)" >&2; exit 2 ;;
esac
cmake --preset "$flavour" "$@" >/dev/null
cmake --build --preset "$flavour" -j "$(nproc)"

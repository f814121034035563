#!/usr/bin/env bash
# Installs what is missing, builds the release flavour and starts the window (under a virtual
# screen when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release
app=build/release/bin/calvenor
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting Calvenor under Xvfb."
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$app" "$@"
fi
exec "$app" "$@"

#!/usr/bin/env bash
# Renders the application icon, resources/icons/calvenor.svg, into the PNG sizes of the hicolor
# icon theme (resources/icons/hicolor/NxN/apps/calvenor.png), which are checked in: the window
# uses them and the install rules ship them. Run it after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v rsvg-convert >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends librsvg2-bin
fi
for size in 16 32 48 64 128 256; do
  dir=resources/icons/hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  rsvg-convert --width "$size" --height "$size" resources/icons/calvenor.svg -o "$dir/calvenor.png"
done
echo "Rendered the icon at 16, 32, 48, 64, 128 and 256 px."

#!/usr/bin/env bash
# Starts the real Calvenor window on a virtual screen and saves a picture of it.
# Usage: scripts/screenshot.sh [output.png] [program]
#   output.png  default docs/screenshot.png
#   program     the window to show, default build/release/bin/calvenor; the README's picture
#               is taken from the installed copy, /usr/bin/calvenor
# The window runs with a settings store of its own in a temporary folder, never the user's, and
# with the neutral home folder /tmp/demo (made for the picture), which it offers as the output
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
command -v xdpyinfo >/dev/null || need+=(x11-utils)
command -v xdotool >/dev/null || need+=(xdotool)
if ((${#need[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${need[@]}"
fi

app=${2:-build/release/bin/calvenor}
if [[ ! -x $app && $app == build/release/bin/calvenor ]]; then
  bash scripts/deps.sh && bash scripts/build.sh release
fi
[[ -x $app ]] || { echo "No program at $app." >&2; exit 1; }

demo=/tmp/demo
[[ ! -e $demo ]] || { echo "$demo exists already; move it away first." >&2; exit 1; }
mkdir "$demo"
work=$(mktemp -d)
trap 'kill "${app_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work" "$demo"' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x700x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/config"
DISPLAY=$display XDG_CONFIG_HOME=$work/config HOME=$demo \
  QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!
export DISPLAY=$display
# The window is up once it can be found by its caption.
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Calvenor$' 2>/dev/null | head -1) && [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { cat "$work/app.log"; echo "The window did not appear." >&2; exit 1; }
sleep 1
# Fill the list the way a new user would: "Load Sample/Example Files", then No to the
# question about opening the samples folder.
xdotool mousemove --window "$window" 400 264 click 1
sleep 1
for question in $(xdotool search --onlyvisible --name '^Calvenor$'); do
  [[ $question == "$window" ]] && continue
  xdotool windowfocus --sync "$question" key Escape
done
sleep 0.5
xdotool mousemove --window "$window" 150 100
sleep 0.5
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "Saved $out"

#!/usr/bin/env bash
# Starts the real Calvenor window on a virtual screen and saves a picture of it.
# Usage: scripts/screenshot.sh [--scrolled | --tooltip] [--style NAME] [--scale F]
#                              [--screen WxH] [output.png] [program]
#   output.png  default docs/screenshot.png (docs/screenshot-scrolled.png with --scrolled,
#               docs/screenshot-tooltip.png with --tooltip)
#   --scrolled  40 more files added with "Add All" from the keyboard and the list scrolled to
#               its end with the End key, to show the skin's scroll bar
#   --tooltip   the pointer rests on the second sample file until its tooltip shows what the
#               file holds; the picture takes the screen around the window, tooltip included
#   --style     the Qt style to run with, e.g. Fusion or Adwaita-Dark (Debian's adwaita-qt6,
#               installed when missing)
#   --scale     QT_SCALE_FACTOR, e.g. 2 for a HiDPI screen
#   --screen    the virtual screen's size, default 800x700; with --scale the picture is of the
#               whole screen, so that a window that does not fit shows it
#   program     the window to show, default build/release/bin/calvenor; the README's picture
#               is taken from the installed copy, /usr/bin/calvenor
# The window runs with a settings store of its own in a temporary folder, never the user's, and
# with the neutral home folder /tmp/demo (made for the picture), which it offers as the output
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scrolled=false
tooltip=false
style=
scale=
screen=800x700
while [[ ${1:-} == --* ]]; do
  case $1 in
    --scrolled) scrolled=true; shift ;;
    --tooltip) tooltip=true; shift ;;
    --style) style=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
if $scrolled; then
  out=${1:-docs/screenshot-scrolled.png}
elif $tooltip; then
  out=${1:-docs/screenshot-tooltip.png}
else
  out=${1:-docs/screenshot.png}
fi

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
command -v xdpyinfo >/dev/null || need+=(x11-utils)
command -v xdotool >/dev/null || need+=(xdotool)
# Keys reach dialogs reliably only with a window manager to give them the focus, and a window
# is placed on the screen as a user sees it only by one.
command -v openbox >/dev/null || need+=(openbox)
if [[ $style == [Aa]dwaita* ]] && ! compgen -G "/usr/lib/*/qt6/plugins/styles/adwaita*" >/dev/null; then
  need+=(adwaita-qt6)
fi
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
trap 'kill "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work" "$demo"' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 "${screen}x24" -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

mkdir -p "$work/config"
app_args=()
[[ -z $style ]] || app_args+=(-style "$style")
env DISPLAY=$display XDG_CONFIG_HOME=$work/config HOME=$demo QT_QPA_PLATFORM=xcb \
  ${scale:+QT_SCALE_FACTOR=$scale} "$app" "${app_args[@]}" >"$work/app.log" 2>&1 &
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
# Window coordinates of the design size, times the scale.
at() { awk -v f="${scale:-1}" -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", x * f, y * f }'; }
# shellcheck disable=SC2046
xdotool mousemove --window "$window" $(at 400 264) click 1
sleep 1
for question in $(xdotool search --onlyvisible --name '^Calvenor$'); do
  [[ $question == "$window" ]] && continue
  xdotool windowfocus --sync "$question" key Escape
done
sleep 0.5
if $scrolled; then
  mkdir -p "$work/exports"
  for i in $(seq -w 1 40); do printf 'month,total\r\n%s,%s00\r\n' "$i" "$i" >"$work/exports/part$i.csv"; done
  xdotool windowactivate --sync "$window"
  # Ctrl+Shift+O is "Add All CSV File(s) In Folder": Enter takes the extension "csv", the
  # folder is typed into the browser. Focus returns to "Load Sample/Example Files"; four
  # Shift+Tabs lead back to the list, where End scrolls down.
  xdotool key ctrl+shift+o
  sleep 1
  xdotool key Return
  sleep 1.5
  xdotool type --delay 20 "$work/exports"
  xdotool key Return
  sleep 1.5
  xdotool windowactivate --sync "$window" key --delay 100 shift+Tab shift+Tab shift+Tab \
    shift+Tab End
  sleep 0.5
  # The pointer rests on the frame, away from the list's hover shading.
  # shellcheck disable=SC2046
  xdotool mousemove --window "$window" $(at 400 300)
elif $tooltip; then
  # The second entry; a small move after the first starts the tooltip's timer.
  # shellcheck disable=SC2046
  xdotool mousemove --window "$window" $(at 150 96)
  sleep 0.3
  xdotool mousemove_relative 1 0
  sleep 2.5
else
  # shellcheck disable=SC2046
  xdotool mousemove --window "$window" $(at 150 100)
fi
sleep 0.5
mkdir -p "$(dirname "$out")"
xdotool getwindowgeometry "$window"
if $tooltip; then
  # The tooltip is a window of its own, beside the pointer: the screen is taken around the window.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$((WIDTH + 200))x$((HEIGHT))+$X+$Y" +repage "$out"
elif [[ -n $scale ]]; then
  import -window root "$out"
else
  import -window "$window" "$out"
fi
echo "Saved $out"

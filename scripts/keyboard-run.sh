#!/usr/bin/env bash
# Drives the real Calvenor window with the keyboard alone, on a virtual screen (Xvfb) with a
# window manager (openbox), from start to "Done.": a start-up report about a damaged settings
# file, two files added by typing their paths in the file dialog, the options chosen with Tab,
# Space and the arrow keys, Start Joining pressed with Enter, the boxes dismissed with Enter;
# then Help (F1), a folder of 60 files added (Ctrl+Shift+O) and the list scrolled to its end,
# and the output folder browser opened with Enter on "...".
# Usage: scripts/keyboard-run.sh [picture-folder]   (default /tmp/calvenor-keyboard-run)
# It saves a full-screen picture of every stage there, checks joined.csv and fails when a
# window does not appear or the output is wrong. Settings live in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
pictures=${1:-/tmp/calvenor-keyboard-run}

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
command -v xdpyinfo >/dev/null || need+=(x11-utils)
command -v xdotool >/dev/null || need+=(xdotool)
command -v openbox >/dev/null || need+=(openbox)
if ((${#need[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${need[@]}"
fi

app=$PWD/build/release/bin/calvenor
[[ -x $app ]] || { bash scripts/deps.sh && bash scripts/build.sh release; }

work=$(mktemp -d)
cleanup() {
  kill "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((200 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

# The files to join, a folder of many files, and a settings file that holds a line no settings
# reader understands (reported once at start-up) beside the output folder to use.
mkdir -p "$work/in" "$work/out" "$work/many" "$work/config/Velmora" "$pictures"
printf '1\r\n2\r\n' >"$work/in/a.csv"
printf '3\r\n4\r\n5\r\n' >"$work/in/b.csv"
for i in $(seq -w 1 60); do printf 'row %s\r\n' "$i" >"$work/many/part$i.csv"; done
printf '[General]\nText2=%s/out/\n\001\002 not a setting\n' "$work" \
  >"$work/config/Velmora/Calvenor.conf"

(cd "$work" && XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb exec "$app") \
  >"$work/app.log" 2>&1 &
app_pid=$!

fail() {
  echo "keyboard run: $*" >&2
  cat "$work/app.log" >&2
  exit 1
}
# Waits until `count` visible windows carry exactly the title `title`.
wait_for() {
  local title=$1 count=${2:-1} pattern
  pattern=$(printf '%s' "$1" | sed 's/[][().*^$+?{}|\\]/\\&/g')
  for _ in $(seq 100); do
    (($(xdotool search --onlyvisible --name "^${pattern}\$" 2>/dev/null | wc -l) >= count)) && {
      sleep 0.5
      return
    }
    sleep 0.1
  done
  fail "no window \"$title\" appeared"
}
stage=0
shot() {
  stage=$((stage + 1))
  import -window root "$pictures/$(printf %02d $stage)-$1.png"
}
keys() { xdotool key --delay 120 "$@"; sleep 0.5; }
type_text() { xdotool type --delay 20 "$1"; sleep 0.3; }

# Start-up: the damaged settings file is reported in a box in the middle of the screen.
wait_for "Application Error"
read -r box_x box_y box_w box_h < <(xdotool search --onlyvisible --name '^Application Error$' \
  getwindowgeometry --shell | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2}
  /^HEIGHT=/{h=$2} END{print x, y, w, h}')
centre_x=$((box_x + box_w / 2)) centre_y=$((box_y + box_h / 2))
((centre_x > 412 && centre_x < 612 && centre_y > 284 && centre_y < 484)) ||
  fail "the start-up box is not centred: its middle is at $centre_x,$centre_y"
shot startup-report
keys Return
wait_for Calvenor
shot window

# Two files, each typed into the file dialog's name box.
for name in a b; do
  keys ctrl+o
  wait_for "Add File(s) - Hold Ctrl to select multiple files"
  type_text "$work/in/$name.csv"
  [[ $name == b ]] && shot file-dialog
  keys Return
done
# From the list: Tab to the separator buttons, Space for "Comma Separation"; Tab past the
# separator text to the direction buttons, Space for the horizontal join; Tab to Start Joining
# and Enter.
keys Tab Tab Tab Tab Tab space Tab Tab space Tab
shot options-chosen
keys Return
wait_for Calvenor 2
shot done
[[ $(od -An -c "$work/out/joined.csv" | tr -s ' ') == " 1 , 3 \r \n 2 , 4 \r \n 5 \r \n" ]] ||
  fail "joined.csv holds $(od -An -c "$work/out/joined.csv")"
keys Return

keys F1
wait_for Calvenor 2
shot help
keys Return

# A folder of 60 files through "Add All": Enter takes the proposed extension "csv", the folder
# is typed into the browser. The focus is still on Start Joining; six Tabs (Help, the output
# folder, "...", Move Up, Move Down) reach the list, where End shows the last entry.
keys ctrl+shift+o
wait_for Calvenor 2
keys Return
wait_for "Please select folder:"
type_text "$work/many"
keys Return
sleep 1
keys Tab Tab Tab Tab Tab Tab End
shot scrolled-list

# Back from the list to "..." (Shift+Tab past Move Down and Move Up); the browser opens at the
# output folder.
keys shift+Tab shift+Tab shift+Tab Return
wait_for "Save To This Folder"
shot output-folder-browser
keys Escape
keys alt+F4
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the window did not close"
echo "Keyboard run done; pictures in $pictures"

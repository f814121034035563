# Sourced by the benchmarks that run the real window: a private X server (Xvfb) with openbox as
# its window manager, a work folder $work removed at exit together with them and with the
# program whose pid is in $app_pid, and cpu_ticks PID, the processor time a process has used
# (user and system, every thread) in clock ticks. Needs Xvfb, openbox and xdotool, which
# scripts/screenshot.sh installs.
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/screenshot.sh once." >&2; exit 1; }
done
work=$(mktemp -d)
display=:$((300 + RANDOM % 200))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "${app_pid:-}" "${wm_pid:-}" "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
sleep 1
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

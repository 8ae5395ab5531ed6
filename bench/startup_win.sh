#!/usr/bin/env bash
# Time from starting quorvath.exe under Wine to its main window being mapped,
# on an X server of its own: once cold (no wineserver running) and RUNS times
# warm (a persistent wineserver with its services already up). Wine's own
# notepad, timed the same way, shows what any window program costs here.
#   bench/startup_win.sh [RUNS]   (default 5; prints each run and the median)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"

if [[ -z "${STARTUP_IN_DISPLAY:-}" ]]; then
  cmake --build "$root/build/windows" --target quorvath >/dev/null
  STARTUP_IN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

# The screenshot tool's prefix: stopping its server touches no test run.
export WINEPREFIX="$root/build/wineprefix-screenshot"
export WINEDEBUG=-all
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
"$root/tools/wine-prefix"

# Seconds from start to the titled window being mapped; polled every 10 ms
# (xdotool's own --sync polls only twice a second). The program is then
# closed the way a user closes it.
timeStart() {
  local title="$1"
  shift
  local start end id=""
  start=$(date +%s.%N)
  "$root/tools/wine-run" "$@" >/dev/null 2>&1 &
  local pid=$!
  until id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1) && [[ -n "$id" ]]; do
    sleep 0.01
  done
  end=$(date +%s.%N)
  xdotool windowfocus --sync "$id" key alt+F4 2>/dev/null || true
  wait "$pid" || true
  echo "$end - $start" | bc
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

measure() {
  local name="$1" title="$2"
  shift 2
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  printf '%-10s cold: %.3f s\n' "$name" "$(timeStart "$title" "$@")"
  wineserver -p || true
  # Start the services outside the timed runs.
  "$root/tools/wine-run" cmd /c exit </dev/null >/dev/null 2>&1 || true
  local times=()
  for _ in $(seq "$runs"); do times+=("$(timeStart "$title" "$@")"); done
  printf '%-10s warm: %s s; median %.3f s\n' "$name" "$(printf '%.3f ' "${times[@]}" | sed 's/ $//')" \
    "$(printf '%s\n' "${times[@]}" | median)"
}

measure quorvath "Quorvath Metadata Analyzer v1.0" "$root/build/windows/quorvath.exe"
measure notepad "Untitled - Notepad" notepad

#!/usr/bin/env bash
# Start-up until the first page is on screen (for the desktop window, the
# lock screen drawn with its card chosen), and resident memory after a spell
# idle with the node running, for the desktop window and for a minimal
# WebKitGTK window showing one heading, side by side under Xvfb (targets:
# start-up within 1.15x, memory within 1.10x); the figures are medians. Then
# the CPU each uses in a minute idle on its first page, shown (after the lock
# screen's own pause for a window nobody touches) and hidden (targets: at
# most 1 s and 0.5 s per minute); before that, the CPU per minute while the
# lock screen's decorative motion runs (target: at most 3 s). Last, the
# dashboard unlocked with the node running, shown and hidden to the tray
# (bench/dashboard_window.mjs; targets: at most 3 s and 0.5 s per minute).
#   bench/window.sh [idle-seconds] [runs] [cpu-seconds]   (defaults 60, 5 and 60)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh  # the dashboard phase runs in Node.js
build=${VELTRANE_BUILD_DIR:-build}
idle=${1:-60}
runs=${2:-5}
cpu_span=${3:-60}
export XDG_DATA_HOME=$(mktemp -d /tmp/veltrane-bench-window-XXXXXX)
trap 'rm -rf "$XDG_DATA_HOME"' EXIT

measure() {  # program -> "startup_seconds rss_kib seconds_until_the_page_began"
  local start out
  start=$(date +%s.%N)
  out=$("$@" "$idle")
  local painted rss navigation
  painted=$(awk '/^painted_at/ {print $2}' <<<"$out")
  navigation=$(awk '/^navigation_at/ {print $2}' <<<"$out")
  rss=$(awk '/^rss_kib/ {print $2}' <<<"$out")
  echo "$(echo "$painted - $start" | bc -l) $rss $(echo "$navigation - $start" | bc -l)"
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

run_all() {
  local ours_t=() ours_m=() ours_n=() mini_t=() mini_m=() mini_n=() t m n
  for _ in $(seq "$runs"); do
    read -r t m n < <(measure "$build/bench/bench_window")
    ours_t+=("$t"); ours_m+=("$m"); ours_n+=("$n")
    read -r t m n < <(measure "$build/bench/bench_minimal_window")
    mini_t+=("$t"); mini_m+=("$m"); mini_n+=("$n")
  done
  local ot mt om mm on mn
  ot=$(median "${ours_t[@]}"); mt=$(median "${mini_t[@]}")
  om=$(median "${ours_m[@]}"); mm=$(median "${mini_m[@]}")
  on=$(median "${ours_n[@]}"); mn=$(median "${mini_n[@]}")
  printf "start-up until on screen: ours %.3f s, minimal %.3f s, ratio %.2fx (target <= 1.15)\n" \
    "$ot" "$mt" "$(echo "$ot / $mt" | bc -l)"
  # The split: the window's and WebKit's own start until the page's
  # navigation begins, then the page's work until it is on screen.
  printf "  of which until the page began to load: ours %.3f s, minimal %.3f s, ratio %.2fx\n" \
    "$on" "$mn" "$(echo "$on / $mn" | bc -l)"
  printf "  and the page until on screen: ours %.3f s, minimal %.3f s\n" \
    "$(median $(for i in "${!ours_t[@]}"; do echo "${ours_t[$i]} - ${ours_n[$i]}" | bc -l; done))" \
    "$(median $(for i in "${!mini_t[@]}"; do echo "${mini_t[$i]} - ${mini_n[$i]}" | bc -l; done))"
  printf "resident memory after %s s idle: ours %d MiB, minimal %d MiB, ratio %.2fx (target <= 1.10)\n" \
    "$idle" $((${om%.*} / 1024)) $((${mm%.*} / 1024)) "$(echo "$om / $mm" | bc -l)"
}

idle_cpu() {
  local ours mini
  ours=$("$build/bench/bench_window" "$cpu_span" cpu)
  mini=$("$build/bench/bench_minimal_window" "$cpu_span" cpu)
  field() { awk -v k="$1" '$1 == k {print $2}' <<<"$2"; }
  printf "CPU while the lock screen's motion runs, per minute: ours %.2f s, minimal %.2f s (target <= 3)\n" \
    "$(field cpu_animating_per_min_s "$ours")" "$(field cpu_animating_per_min_s "$mini")"
  printf "CPU idle on the lock screen per %s s: shown ours %.2f s, minimal %.2f s (target <= 1); hidden ours %.2f s, minimal %.2f s (target <= 0.5)\n" \
    "$cpu_span" "$(field cpu_shown_s "$ours")" "$(field cpu_shown_s "$mini")" "$(field cpu_hidden_s "$ours")" "$(field cpu_hidden_s "$mini")"
}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- "$0" "$@"
fi
run_all
idle_cpu
node bench/dashboard_window.mjs "$cpu_span"

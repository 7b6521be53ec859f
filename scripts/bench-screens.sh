#!/usr/bin/env bash
# Builds the screens' benchmarks in the optimised tree and runs them one
# after the other, each pinned to the same cores, printing the load average
# before each so a figure taken on a busy machine can be told apart.
#
#   bash scripts/bench-screens.sh [bench ...]     (default: every one below)
#
# TESSURO_BENCH_PRESET (default dev-release) picks the tree;
# TESSURO_BENCH_CORES (default 0-1) the cores given to each benchmark.
# Two cores keep the in-process stand-in's threads off the UI thread's core.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${TESSURO_BENCH_PRESET:-dev-release}
cores=${TESSURO_BENCH_CORES:-0-1}

all=(bench_hub bench_chat_screen bench_quendra_screen bench_mural bench_announcements
     bench_history_search bench_chat_atendimento_panel bench_equipe_screen bench_suggestions
     bench_suggestions_screen bench_permissions_screen bench_machines_screen bench_terminal_panel
     bench_people_history bench_folder_access)
if [ $# -gt 0 ]; then benches=("$@"); else benches=("${all[@]}"); fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target "${benches[@]}" >/dev/null

export QT_QPA_PLATFORM=offscreen
for bench in "${benches[@]}"; do
  echo "== $bench  (load $(cut -d' ' -f1-3 /proc/loadavg), cores $cores, $preset)"
  # The machines list times its cards without their entrance.
  scale=()
  [ "$bench" = bench_machines_screen ] && scale=(env TESSURO_ANIMATION_SCALE=0)
  taskset -c "$cores" "${scale[@]}" "build/$preset/bench/$bench" || echo "!! $bench exited with $?"
done

#!/bin/bash
# Runs every benchmark and prints one table of figure, value, goal and whether it is met.
#
#   bench/all.sh [BUILD_DIR] [REPETITIONS]   (default: build, 5)
#
# Each Google Benchmark program runs with repetitions and reports medians (its "ratio" lines
# are taken from the medians); bench/level_frames.sh runs the celebration timedemo in a real
# X window (under xvfb-run when there is no DISPLAY) for the frame's own work, start-up and
# peak memory. Pin it to quiet cores for steadier figures: taskset -c 4-7 bench/all.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
reps=${2:-5}
bin=$build/bin
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
args="--benchmark_repetitions=$reps --benchmark_report_aggregates_only=true --benchmark_color=false"

for b in pods gfx audio level_draw solver core_streams; do
    [ -x "$bin/bench_$b" ] || continue
    echo "running bench_$b" >&2
    (cd "$bin" && ./bench_$b $args > "$out/$b.txt" 2>&1)
done
echo "running level_frames.sh" >&2
bash "$here/level_frames.sh" "$build" 3 > "$out/frames.txt" 2>&1

printf '%-36s %12s %10s %s\n' figure value goal verdict
grep -h '^ratio ' "$out"/*.txt | while read -r _ name value _ goal verdict; do
    printf '%-36s %12s %10s %s\n' "$name" "$value" "<= $goal" "$verdict"
done
# The timedemo's medians over its runs: the frame's own work during the celebration (1:1 and
# 1.5x, presenting), start-up to the first room frame and peak memory.
awk '
    $1 == "1:1" && $2 == "present" { w1[++n1] = $7; p1[n1] = $8; st[n1] = $14; pk[n1] = $15 }
    $1 == "1.5x" && $2 == "present" { w3[++n3] = $7; p3[n3] = $8 }
    function med(a, n,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t } return n ? a[int((n + 1) / 2)] : -1 }
    function row(name, v, goal, unit) { printf "%-36s %12s %10s %s\n", name, v unit, "<= " goal unit, (v >= 0 && v <= goal) ? "(met)" : "(MISSED)" }
    END {
        row("celebration_work_1to1_median", med(w1, n1), 500, "us")
        printf "%-36s %12s %10s %s\n", "celebration_work_1to1_p99", med(p1, n1) "us", "-", ""
        printf "%-36s %12s %10s %s\n", "celebration_work_1.5x_median", med(w3, n3) "us", "-", ""
        row("startup_to_first_room_frame", med(st, n1), 150, "ms")
        row("peak_memory_in_play", int(med(pk, n1) / 1024), 64, "MB")
    }' "$out/frames.txt"

#!/bin/bash
# Speed of level play: runs the celebration timedemo in the 1:1 and the 1.5x window, each with
# and without presenting, and prints frames per second, the CPU time of each frame's own work
# (events, game ticks, drawing and the conversion to the display: median and 99th percentile,
# over all frames and over the frames of the running celebration), the wall time of presenting,
# the start-up time from launch to the room's first frame, and the peak memory.
#
#   bench/level_frames.sh [BUILD_DIR] [RUNS] [ROOM]   (default: build, 3 runs, Easy room 40)
#
# The room is solved with mouse drags made from its stored solution (data/rooms/easy/NN.solution,
# "M" entries only), then bench/celebration.script runs the celebration.
# Without a DISPLAY it runs the game under xvfb-run so that presenting goes to a real X window;
# BENCH_VIDEO=dummy uses SDL's dummy driver instead. The game writes its per-frame figures when
# QM_FRAME_LOG names a file, and skips presenting with QM_NO_FLIP=1.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-3}
room=${3:-40}
build=$(cd "$build" && pwd)
game=$build/bin/quillmoor
solution=$here/../data/rooms/easy/$(printf %02d "$room").solution
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 1; }
video=${BENCH_VIDEO:-x11}
if [ "$video" = x11 ] && [ -z "${DISPLAY:-}" ]; then
    # The whole measurement runs inside one X server, so that its start is not the game's.
    command -v xvfb-run > /dev/null || { echo "xvfb-run missing; try BENCH_VIDEO=dummy" >&2; exit 1; }
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs" "$room"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The drags of the solution, as a player makes them: press on the piece, move across, then
# down, in 8-pixel steps, release; the room has opened by frame 100.
script=$work/level.script
head -1 "$solution" | awk '{
    f = 100; print "0 move 600 470"
    for (i = 1; i + 4 <= length($0); i += 5) {
        if (substr($0, i, 1) != "M") { print "unsupported entry in the solution" > "/dev/stderr"; exit 1 }
        x = 32 * h(substr($0, i + 1, 1)) + 16; y = 32 * h(substr($0, i + 2, 1)) + 16
        tx = 32 * h(substr($0, i + 3, 1)) + 16; ty = 32 * h(substr($0, i + 4, 1)) + 16
        print f " move " x " " y; print ++f " down"
        while (x != tx || y != ty) {
            if (x != tx) x += (x < tx) ? (tx - x < 8 ? tx - x : 8) : (x - tx < 8 ? tx - x : -8)
            else y += (y < ty) ? (ty - y < 8 ? ty - y : 8) : (y - ty < 8 ? ty - y : -8)
            print ++f " move " x " " y
        }
        print ++f " up"; f += 2
    }
}
function h(c) { return index("0123456789abcdef", c) - 1 }' > "$script"
cat "$here/celebration.script" >> "$script"

# median and 99th percentile of a column of numbers on stdin
percentiles() {
    sort -n | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "- -"; exit }
        m = v[int((NR + 1) / 2)]; i = int(NR * 0.99 + 0.999); if (i > NR) i = NR;
        printf "%d %d", m, v[i] }'
}

run_mode() { # name large_window no_flip
    local name=$1 large=$2 noflip=$3 r
    for r in $(seq 1 "$runs"); do
        local home=$work/$name-$r
        mkdir -p "$home/.local/share/Quillmoor" "$home/Desktop"
        printf 'windowed 1\nlarge_window %s\n' "$large" > "$home/.local/share/Quillmoor/config.txt"
        local start_ns
        start_ns=$(date +%s%N)
        (cd "$build/bin" && HOME=$home XDG_DATA_HOME= SDL_VIDEODRIVER=$video SDL_AUDIODRIVER=dummy \
            QM_FRAME_LOG=$home/frames.txt QM_NO_FLIP=$noflip \
            /usr/bin/time -v -o "$home/time.txt" \
            ./quillmoor --room 1 "$room" --script "$script" --timedemo > "$home/out.txt" 2>&1)
        local fps first startup_ms peak all cel draw flip
        fps=$(sed -n 's/.* seconds \([0-9.]*\) fps.*/\1/p' "$home/out.txt")
        first=$(awk '$1 == "first" { print $2; exit }' "$home/frames.txt")
        startup_ms=$(( first / 1000 - start_ns / 1000000 ))
        peak=$(awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$home/time.txt")
        all=$(awk '$1 != "first" { print $1 }' "$home/frames.txt" | percentiles)
        cel=$(awk '$1 != "first" && $3 > 100 { print $1 }' "$home/frames.txt" | percentiles)
        draw=$(awk '$1 != "first" && $3 > 100 { print $5 }' "$home/frames.txt" | percentiles)
        flip=$(awk '$1 != "first" { print $2 }' "$home/frames.txt" | percentiles)
        local sparkles
        sparkles=$(awk '$1 != "first" && $4 > m { m = $4 } END { print m + 0 }' "$home/frames.txt")
        printf '%-14s %3d %7s %9s %9s %9s %9s %9s %9s %9s %9s %6s %8s %7s\n' "$name" "$r" "$fps" \
            ${all% *} ${all#* } ${cel% *} ${cel#* } ${draw% *} ${draw#* } ${flip% *} ${flip#* } "$sparkles" \
            "$startup_ms" "$peak"
    done
}

echo "video driver: $video${DISPLAY:+ on display $DISPLAY}; $runs runs of Easy room $room and bench/celebration.script"
echo "times in microseconds (work: CPU of the main thread; present: wall), start-up in ms, peak RSS in KiB"
# work: whole frame but presenting; cel: the same while the celebration runs (count above 100);
# draw: drawing and conversion alone during the celebration; pres: presenting.
printf '%-14s %3s %7s %9s %9s %9s %9s %9s %9s %9s %9s %6s %8s %7s\n' mode run fps work-med work-p99 cel-med cel-p99 \
    draw-med draw-p99 pres-med pres-p99 spark startup peak
run_mode "1:1 present" 0 0
run_mode "1:1 no-flip" 0 1
run_mode "1.5x present" 1 0
run_mode "1.5x no-flip" 1 1

#!/usr/bin/env bash
# Loads a VX-9 VST3 preset from Ardour's preset list, headless, several times, and counts the runs
# that hang; for each hung run it keeps every thread's backtrace (gdb). Each run has its own home
# (Ardour's configuration, its VST3 scan cache and ~/.vst3 with a copy of the bundle and the
# preset) and its own session, under one temporary folder that is removed at the end unless a
# run hung. Ardour 7.3 from Debian (ardour7-lua, the "None (Dummy)" backend). The Lua side,
# tests/fixtures/ardour/load-vst3-preset.lua, is the one the test
# Vst3InArdour.PresetFromThePresetListLoads runs once.
#
# Usage: bench/ardour-preset-load.sh [--runs N] [--bundle VX-9.vst3] [build-dir]
# Without --bundle the build's bundle is built (Release) and used; the preset is written by the
# build's vx9 tool.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

runs=5
bundle=""
build_dir=build
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --bundle) bundle=$(realpath "$2"); shift 2 ;;
        *) build_dir=$1; shift ;;
    esac
done

# A healthy run takes a few seconds; one still running after this long has hung.
run_limit_s=60
scanner=/usr/lib/ardour7/ardour-vst3-scanner
for program in ardour7-lua "$scanner" sox Xvfb; do
    command -v "$program" >/dev/null || { echo "$program is missing (Debian: ardour, sox, xvfb)" >&2; exit 1; }
done
command -v gdb >/dev/null || echo "gdb is missing: hung runs get no backtraces" >&2

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(vx9_cli)
[ -n "$bundle" ] || targets+=(VX9_VST3)
cmake --build "$build_dir" --target "${targets[@]}" >/dev/null
[ -n "$bundle" ] || bundle=$(realpath "$build_dir/VX9_artefacts/Release/VST3/VX-9.vst3")

work=$(mktemp -d "${TMPDIR:-/tmp}/vx9-ardour-preset.XXXXXX")

# The plug-in's framework opens an X display (":0.0" when DISPLAY is empty), so the runs get a
# private one, whatever server the machine has.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -nolisten tcp -screen 0 640x480x24 >/dev/null 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
sox -n -r 48000 -c 2 -b 24 "$work/in.wav" synth 0.2 pinknoise vol 0.3
"$build_dir/src/cli/vx9" process "$work/in.wav" "$work/out.wav" --set ratio=6 --set threshold=-30 \
    --save-state "$work/Bench.vstpreset" >/dev/null

hung=0
for run in $(seq 1 "$runs"); do
    home="$work/run$run"
    mkdir -p "$home/.vst3/presets/SOLVANE/VX-9" "$home/.config" "$home/.cache"
    # Ardour takes the scanner's cache entry only when it is newer than the plug-in's binary, to
    # the second: the copy is dated a minute back.
    cp -r "$bundle" "$home/.vst3/"
    find "$home/.vst3" -exec touch -d "1 minute ago" {} +
    cp "$work/Bench.vstpreset" "$home/.vst3/presets/SOLVANE/VX-9/"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout "$run_limit_s" "$scanner" -q "$home/.vst3/$(basename "$bundle")"

    ardour7-lua "$repo/tests/fixtures/ardour/load-vst3-preset.lua" "$home/session" Bench >"$home/log" 2>&1 &
    pid=$!
    for _ in $(seq 1 $((run_limit_s * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        hung=$((hung + 1))
        echo "run $run: hung; backtraces in $home/backtraces"
        if command -v gdb >/dev/null; then
            timeout 120 gdb -p "$pid" -batch -ex 'thread apply all bt' >"$home/backtraces" 2>&1 || true
            grep -E 'restartComponent|setComponentState|load_preset|load_state|MessageThread' "$home/backtraces" \
                | sed 's/^/    /' || true
        fi
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null || true
    else
        wait "$pid" || true
        echo "run $run: $(grep '^loaded' "$home/log" || echo 'no load: see '"$home/log")"
    fi
done

echo "$hung of $runs runs hung"
if [ "$hung" -eq 0 ]; then
    rm -rf "$work"
fi

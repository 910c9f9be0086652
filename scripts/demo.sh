#!/usr/bin/env bash
# Installs the dependencies, builds VX-9, lets Learn listen to demo material and renders it
# through the compressor with the settings Learn decided.
# The demo material is synthesised here: a drum-like loop with a bass tone and a held chord.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target vx9_cli VX9_LV2 VX9_Standalone

mkdir -p out
demo_in=out/demo-in.wav
demo_out=out/demo-out.wav

# Eight bars at 120 BPM, 48 kHz stereo: kick-like thumps, snare-like noise bursts,
# a bass line and a soft chord, mixed with a wide dynamic range.
sox -n -r 48000 -b 24 -c 1 out/kick.wav synth 0.25 sine 120:45 fade q 0.002 0.25 0.2 gain -3
sox -n -r 48000 -b 24 -c 1 out/snare.wav synth 0.18 noise lowpass 6000 fade q 0.001 0.18 0.15 gain -9
sox -n -r 48000 -b 24 -c 1 out/rest.wav trim 0 0.25
sox out/kick.wav out/rest.wav out/snare.wav out/rest.wav out/kick.wav out/kick.wav out/snare.wav out/rest.wav out/beat.wav pad 0 0.07
sox out/beat.wav out/drums.wav repeat 7
sox -n -r 48000 -b 24 -c 1 out/bass.wav synth 16 sine 55 sine 82.4 remix 1 gain -14 tremolo 2 60
sox -n -r 48000 -b 24 -c 1 out/chord.wav synth 16 sine 220 sine 277.2 sine 329.6 remix 1,2,3 gain -26 tremolo 0.25 80
sox -m out/drums.wav out/bass.wav out/chord.wav -c 2 "$demo_in" trim 0 16 gain -n -6
rm -f out/kick.wav out/snare.wav out/rest.wav out/beat.wav out/drums.wav out/bass.wav out/chord.wav

echo "Demo material: $demo_in"
# Learn listens to the material as a mix (Source MIX, Detail Bus), prints what it measured and
# decided, measures its drive EQ table, and the same run renders the material with that decision.
build/src/cli/vx9 process "$demo_in" "$demo_out" --learn --source MIX --detail Bus \
    --save-state out/demo.vx9state
echo "Rendered: $demo_out"
echo "Plug-in state after Learn: out/demo.vx9state (build/src/cli/vx9 state show out/demo.vx9state)"
echo "LV2 bundle: $(ls -d build/VX9_artefacts/Release/LV2/VX-9.lv2)"

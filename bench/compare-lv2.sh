#!/usr/bin/env bash
# Compares the speed of the VX-9 LV2 plug-in with LSP Compressor Stereo and x42 darc, all loaded
# through JUCE's LV2 host (bench/Lv2Compare.cpp): installs the other plug-ins from Debian when
# they are missing, builds the host program and the VX-9 bundle (Release), and prints one table.
# Usage: bench/compare-lv2.sh [build-dir] [vx9_lv2_compare options: --repetitions N --seconds S]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true

# lsp-plugins-lv2: LSP Compressor Stereo; x42-plugins: darc; lilv-utils: lv2info, which lists the
# plug-ins' control ports (the host program sets them by symbol) and checks that LV2 finds them.
packages=(lsp-plugins-lv2 x42-plugins lilv-utils)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for uri in http://lsp-plug.in/plugins/lv2/compressor_stereo http://gareus.org/oss/lv2/darc#stereo; do
    lv2info "$uri" >/dev/null 2>&1 || { echo "LV2 finds no plug-in <$uri>" >&2; exit 1; }
done
echo "Other plug-ins: $(dpkg-query -W -f='${Package} ${Version}  ' lsp-plugins-lv2 x42-plugins)"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vx9_lv2_compare

bundle="$build_dir/VX9_artefacts/Release/LV2/VX-9.lv2"
"$build_dir/bench/vx9_lv2_compare" --bundle "$bundle" "$@"

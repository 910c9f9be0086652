#!/usr/bin/env bash
# Installs VX-9 where Linux hosts and shells find it (the LV2 bundle, the VST3 bundle and the vx9
# tool), or removes it again. See --help.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat <<'EOF'
Usage: scripts/install.sh [--prefix DIR] [--uninstall] [--build-dir DIR] [--no-build]

Builds VX-9 (Release) and installs it for you alone:
    ~/.lv2/VX-9.lv2          LV2 hosts (Ardour, Carla, Qtractor, ...)
    ~/.vst3/VX-9.vst3        VST3 hosts (Reaper, Bitwig Studio, Ardour, Waveform, ...)
    ~/.local/bin/vx9         the command-line tool

Options:
  --prefix DIR      install for every user of the machine under DIR instead:
                    DIR/lib/lv2, DIR/lib/vst3 and DIR/bin. /usr/local is searched by hosts
                    and shells; sudo is used when DIR is not writable.
  --uninstall       remove what an install put there (give the same --prefix), including
                    the folders it made for VX-9 while nothing else is in them
  --build-dir DIR   the build to install from (default: build)
  --no-build        install that build as it is: no packages, no build step
  -h, --help        this text

An existing VX-9 there is replaced; anything else of the same name is left alone and reported.
EOF
}

fail() {
    echo "install.sh: $*" >&2
    exit 1
}

mode=install
prefix=
build_dir=build
build=yes
while [ $# -gt 0 ]; do
    case "$1" in
        --prefix) [ $# -ge 2 ] || fail "--prefix needs a folder"; prefix=$2; shift 2 ;;
        --uninstall) mode=uninstall; shift ;;
        --build-dir) [ $# -ge 2 ] || fail "--build-dir needs a folder"; build_dir=$2; shift 2 ;;
        --no-build) build=no; shift ;;
        -h|--help) usage; exit 0 ;;
        *) fail "unknown option '$1' (see --help)" ;;
    esac
done

# Where hosts and shells look: per user by default, under the prefix when one is given. These
# are the default search paths of LV2 (~/.lv2, /usr/local/lib/lv2), VST3 on Linux (~/.vst3,
# /usr/local/lib/vst3) and the shell (~/.local/bin, /usr/local/bin).
# An install removes again only folders that it made below the root (the home folder, or the
# prefix), never the root itself.
if [ -z "$prefix" ]; then
    [ -n "${HOME:-}" ] || fail "HOME is not set; give --prefix for an install outside a home folder"
    root=$HOME
    lv2_dir=$HOME/.lv2
    vst3_dir=$HOME/.vst3
    bin_dir=$HOME/.local/bin
else
    case "$prefix" in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
    root=$prefix
    lv2_dir=$prefix/lib/lv2
    vst3_dir=$prefix/lib/vst3
    bin_dir=$prefix/bin
fi

# The names the installed parts have; the build's artefacts carry the same names.
lv2_name=VX-9.lv2
vst3_name=VX-9.vst3
tool_name=vx9

# Runs a command, through sudo when the folder it changes is not writable for this user.
in_folder() {
    local folder=$1
    shift
    local existing=$folder
    while [ ! -e "$existing" ]; do existing=$(dirname "$existing"); done
    if [ -w "$existing" ]; then
        "$@"
    elif [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then
        sudo "$@"
    else
        fail "cannot write to $folder"
    fi
}

# Whether a path holds this product (and not something else with the same name).
is_ours() {
    local path=$1 kind=$2
    case "$kind" in
        lv2) grep -qs "lv2:binary <libVX-9.so>" "$path/manifest.ttl" ;;
        vst3) compgen -G "$path/Contents/*-linux/VX-9.so" >/dev/null ;;
        tool) [ -x "$path" ] && "$path" --version 2>/dev/null | grep -q "^VX-9 " ;;
    esac
}

# The install lists the folders it made (a part's folder and the missing folders above it, below
# the root) in a manifest, so that --uninstall removes exactly those again once nothing else is
# in them: never a folder that was there before, such as /usr/local/bin or a ~/.lv2 that holds
# the user's other plug-ins. The manifest cannot lie beside the plug-ins: LV2 hosts take every
# entry of an LV2 folder for a bundle. It lists the folders made for itself too.
manifest_dir=$(dirname "$bin_dir")/share/vx9
manifest=$manifest_dir/install-manifest

# The folders below the root that making a folder would make, one a line.
missing_folders() {
    local path=$1
    while [ ! -e "$path" ] && [ ! -L "$path" ]; do
        case "$path" in "$root"/*) echo "$path" ;; esac
        path=$(dirname "$path")
    done
}

# The folders below the root that the manifest lists and that are still there, one a line.
listed_folders() {
    [ -f "$manifest" ] || return 0
    local path
    while IFS= read -r path; do
        case "$path" in
            "$root"/*) if [ -d "$path" ] && [ ! -L "$path" ]; then echo "$path"; fi ;;
        esac
    done <"$manifest"
}

# Puts a file or folder in place under a new name, then swaps it in, so that a host scanning
# meanwhile finds the old copy or the new one, never half of one.
place() {
    local source=$1 folder=$2 name=$3 kind=$4
    local target=$folder/$name
    in_folder "$folder" mkdir -p "$folder"
    local staged=$folder/.$name.new.$$
    in_folder "$folder" rm -rf "$staged"
    in_folder "$folder" cp -R "$source" "$staged"
    if [ -d "$target" ]; then
        in_folder "$folder" rm -rf "$target"
    fi
    in_folder "$folder" mv -f "$staged" "$target"
    echo "installed $target"
}

# Removes one part; something else of the same name stays, and the removal fails at the end.
refused=0
remove() {
    local folder=$1 name=$2 kind=$3
    local target=$folder/$name
    if [ ! -e "$target" ]; then
        echo "not installed: $target"
    elif is_ours "$target" "$kind"; then
        in_folder "$folder" rm -rf "$target"
        echo "removed $target"
    else
        echo "install.sh: $target is not VX-9; left as it is" >&2
        refused=1
    fi
}

if [ "$mode" = uninstall ]; then
    remove "$lv2_dir" "$lv2_name" lv2
    remove "$vst3_dir" "$vst3_name" vst3
    remove "$bin_dir" "$tool_name" tool
    # Then the folders the install made, the deepest first, each while nothing else is in it.
    if [ -f "$manifest" ]; then
        made=$(listed_folders | sort -ru)
        in_folder "$manifest_dir" rm -f "$manifest"
        while IFS= read -r folder; do
            if [ -n "$folder" ] && [ -z "$(ls -A "$folder")" ]; then
                in_folder "$folder" rmdir "$folder"
                echo "removed $folder"
            fi
        done <<<"$made"
    fi
    exit $refused
fi

if [ "$build" = yes ]; then
    scripts/install-deps.sh
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build_dir" -j"$(nproc)" --target VX9_LV2 VX9_VST3 vx9_cli
fi

artefacts=$build_dir/vx9-artefacts.sh
[ -f "$artefacts" ] || fail "no build in $build_dir (run without --no-build)"
# shellcheck source=/dev/null
. "$artefacts"
for built in "$vx9_lv2_bundle/manifest.ttl" "$vx9_vst3_bundle" "$vx9_tool"; do
    [ -e "$built" ] || fail "$built is missing: build first (run without --no-build)"
done

# Nothing is placed when any part would replace something that is not VX-9.
for part in "$lv2_dir/$lv2_name lv2" "$vst3_dir/$vst3_name vst3" "$bin_dir/$tool_name tool"; do
    target=${part% *}
    if [ -e "$target" ] && ! is_ours "$target" "${part##* }"; then
        fail "$target exists and is not VX-9; move it away first"
    fi
done

# What an earlier install made stays listed; the manifest's own folders count only with others.
made=$({
    listed_folders
    for folder in "$lv2_dir" "$vst3_dir" "$bin_dir"; do missing_folders "$folder"; done
} | sort -u)
made_for_manifest=$(missing_folders "$manifest_dir")

place "$vx9_lv2_bundle" "$lv2_dir" "$lv2_name" lv2
place "$vx9_vst3_bundle" "$vst3_dir" "$vst3_name" vst3
place "$vx9_tool" "$bin_dir" "$tool_name" tool

if [ -n "$made" ]; then
    in_folder "$manifest_dir" mkdir -p "$manifest_dir"
    {
        echo "# Folders that VX-9's scripts/install.sh made; its --uninstall removes each while it is empty."
        printf '%s\n' "$made" "$made_for_manifest" | sed '/^$/d' | sort -ru
    } | in_folder "$manifest_dir" tee "$manifest.new.$$" >/dev/null
    in_folder "$manifest_dir" mv -f "$manifest.new.$$" "$manifest"
fi

case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) echo "note: $bin_dir is not on your PATH; add it to run vx9 by name" ;;
esac
echo "Rescan plug-ins in your host to find VX-9 (SOLVANE). Remove it with: scripts/install.sh --uninstall${prefix:+ --prefix $prefix}"

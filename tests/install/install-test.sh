#!/usr/bin/env bash
# Installs the build with scripts/install.sh into a temporary home and a temporary prefix, checks
# that the parts land where hosts and shells look, runs the host tests on the installed bundles,
# and removes everything again with the script's --uninstall: the parts, and the folders the
# install made for them, but none of the user's.
#
#   install-test.sh SOURCE_DIR BUILD_DIR VX9_TESTS
set -euo pipefail
source_dir=$1
build_dir=$2
tests=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
prefix=$work/prefix
mkdir -p "$home"

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
expect_file() {
    [ -f "$1" ] || fail "$1 is not there"
}
expect_gone() {
    [ ! -e "$1" ] || fail "$1 is still there"
}

install() {
    HOME=$home "$source_dir/scripts/install.sh" --no-build --build-dir "$build_dir" "$@"
}

# The parts of one install: LV2 bundle folder, VST3 bundle folder, tool folder, and the home
# the host tests run with (hosts search ~/.lv2 first).
check_installed() {
    local lv2=$1 vst3=$2 bin=$3 host_home=$4
    expect_file "$lv2/VX-9.lv2/manifest.ttl"
    expect_file "$lv2/VX-9.lv2/dsp.ttl"
    expect_file "$lv2/VX-9.lv2/libVX-9.so"
    expect_file "$vst3/VX-9.vst3/Contents/$(uname -m)-linux/VX-9.so"
    [ -x "$bin/vx9" ] || fail "$bin/vx9 is not an executable"
    "$bin/vx9" --version | grep -q "^VX-9 " || fail "$bin/vx9 --version does not name VX-9"
    # The host tests, on the installed bundles instead of the build's.
    HOME=$host_home VX9_TEST_LV2_BUNDLE="$lv2/VX-9.lv2" VX9_TEST_VST3_BUNDLE="$vst3/VX-9.vst3" \
        "$tests" --gtest_brief=1 --gtest_filter='Lv2Host.*:Lv2Description.BuiltBundle*:Vst3Host.*' \
        || fail "the host tests fail on the bundles installed in $lv2 and $vst3"
}

uri=$(. "$build_dir/vx9-artefacts.sh" && echo "$vx9_lv2_uri")

echo "== per user, in $home"
install
check_installed "$home/.lv2" "$home/.vst3" "$home/.local/bin" "$home"
# lilv's own default search path (~/.lv2, then the system folders) finds it.
HOME=$home env -u LV2_PATH lv2ls | grep -qx "$uri" || fail "lv2ls does not find <$uri> in ~/.lv2"
# A second install replaces the first.
install >/dev/null
check_installed "$home/.lv2" "$home/.vst3" "$home/.local/bin" "$home"

echo "== under the prefix $prefix"
install --prefix "$prefix"
# Another user's home: the per-user install stays out of the host's view.
mkdir -p "$work/another-home"
check_installed "$prefix/lib/lv2" "$prefix/lib/vst3" "$prefix/bin" "$work/another-home"
LV2_PATH=$prefix/lib/lv2 lv2ls | grep -qx "$uri" || fail "lv2ls does not find <$uri> in $prefix/lib/lv2"

echo "== something else of the same name is neither replaced nor removed"
mkdir -p "$work/other/bin"
printf '#!/bin/sh\necho other\n' > "$work/other/bin/vx9"
chmod +x "$work/other/bin/vx9"
if install --prefix "$work/other" 2>/dev/null; then fail "an install over another vx9 succeeded"; fi
grep -q "echo other" "$work/other/bin/vx9" || fail "an install changed another program's vx9"
for made in "$work/other/lib" "$work/other/share"; do
    [ ! -e "$made" ] || fail "a refused install made $made"
done
if HOME=$home "$source_dir/scripts/install.sh" --uninstall --prefix "$work/other" >/dev/null 2>&1; then
    fail "removing another program's vx9 succeeded"
fi
expect_file "$work/other/bin/vx9"

echo "== removed"
HOME=$home "$source_dir/scripts/install.sh" --uninstall
HOME=$home "$source_dir/scripts/install.sh" --uninstall --prefix "$prefix"
for gone in "$home/.lv2/VX-9.lv2" "$home/.vst3/VX-9.vst3" "$home/.local/bin/vx9" \
            "$prefix/lib/lv2/VX-9.lv2" "$prefix/lib/vst3/VX-9.vst3" "$prefix/bin/vx9"; do
    expect_gone "$gone"
done
# Nothing is left behind: neither a file nor the folders the installs made for the parts.
leftovers=$(find "$home" "$prefix" "$work/another-home" -mindepth 1 -not -type d)
[ -z "$leftovers" ] || fail "left behind: $leftovers"
for gone in "$home/.lv2" "$home/.vst3" "$home/.local/bin" "$home/.local" "$prefix/lib" "$prefix/bin" \
            "$prefix/share"; do
    expect_gone "$gone"
done

echo "== removing takes away what the install made, and nothing else"
# Each case: the root (home or prefix), then the user's folders below it, each with a file of
# the user's (folder:file) or empty, made before the install, or after it when marked with +.
# Removing leaves the root as the user's folders alone would have it: a folder that was there
# before stays, and so does one the install made that the user has put something in since.
cases=(
    "home"
    "home .lv2:other.lv2/manifest.ttl"
    "home .vst3"
    "home .local/bin:their-tool"
    "home .local/share:notes.txt .vst3:other.vst3/Contents/x"
    "home +.vst3:other.vst3/Contents/x +.local/share:notes.txt"
    "prefix bin:their-tool"
    "prefix lib:libtheirs.so"
    "prefix +lib/vst3:other.vst3/Contents/x"
)
# Makes the user's folders and files of the entries under a root.
make_users() {
    local root=$1 entry folder file
    shift
    for entry in "$@"; do
        folder=${entry%%:*}
        mkdir -p "$root/$folder"
        if [ "$entry" != "$folder" ]; then
            file=$root/$folder/${entry#*:}
            mkdir -p "$(dirname "$file")"
            echo "the user's ${entry#*:}" >"$file"
        fi
    done
}
# Every path below a folder with its kind, and each file's contents.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | sort && find . -type f -exec sha1sum {} + | sort)
}
n=0
for setup in "${cases[@]}"; do
    read -r -a words <<<"$setup"
    n=$((n + 1))
    root=$work/case-$n
    expected=$work/expected-$n
    before=() after=()
    for entry in "${words[@]:1}"; do
        case "$entry" in
            +*) after+=("${entry#+}") ;;
            *) before+=("$entry") ;;
        esac
    done
    mkdir -p "$root" "$expected"
    make_users "$root" "${before[@]}"
    make_users "$expected" "${before[@]}" "${after[@]}"
    if [ "${words[0]}" = home ]; then
        options=()
        parts=("$root/.lv2/VX-9.lv2" "$root/.vst3/VX-9.vst3" "$root/.local/bin/vx9")
    else
        options=(--prefix "$root")
        parts=("$root/lib/lv2/VX-9.lv2" "$root/lib/vst3/VX-9.vst3" "$root/bin/vx9")
    fi
    HOME=$root "$source_dir/scripts/install.sh" --no-build --build-dir "$build_dir" "${options[@]}" >/dev/null \
        || fail "installing into $setup"
    for part in "${parts[@]}"; do
        [ -e "$part" ] || fail "$part is not there ($setup)"
    done
    make_users "$root" "${after[@]}"
    HOME=$root "$source_dir/scripts/install.sh" --uninstall "${options[@]}" >/dev/null || fail "removing from $setup"
    left=$(snapshot "$root")
    wanted=$(snapshot "$expected")
    [ "$left" = "$wanted" ] || fail "$setup: removing left (>) what the user's folders alone would not (<):
$(diff <(echo "$wanted") <(echo "$left"))"
done

exit $failed

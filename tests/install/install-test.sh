#!/usr/bin/env bash
# Installs the build with scripts/install.sh into a temporary home and a temporary prefix, checks
# that the parts land where hosts and shells look, runs the host tests on the installed bundles,
# and removes everything again with the script's --uninstall.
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
[ ! -e "$work/other/lib" ] || fail "a refused install placed some parts"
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
# Nothing but the (now empty) folders is left behind.
leftovers=$(find "$home" "$prefix" "$work/another-home" -mindepth 1 -not -type d)
[ -z "$leftovers" ] || fail "left behind: $leftovers"

exit $failed

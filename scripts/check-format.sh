#!/usr/bin/env bash
# Checks that every tracked .cpp and .h file is formatted as .clang-format says.
#
#   scripts/check-format.sh         list the files that are not formatted; exit 1 if any
#   scripts/check-format.sh --fix   format those files in place
#
# Runs from any directory. CLANG_FORMAT names the binary (default: clang-format).
# The style file is written for clang-format 14; other versions can lay out the
# same code differently, so the check warns when it runs with another one.
#
# Exit status: 0 all formatted (or fixed); 1 files not formatted; 2 usage error,
# clang-format missing, or clang-format failed on a file.

set -u

usage()
{
    sed -n '2,12s/^# \{0,1\}//p' "$0"
}

fix=false
case "${1:-}" in
    "") ;;
    --fix) fix=true ;;
    -h | --help) usage; exit 0 ;;
    *) echo "check-format: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
    echo "check-format: too many arguments" >&2
    usage >&2
    exit 2
fi

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel 2>/dev/null) || {
    echo "check-format: cannot find the repository around $0" >&2
    exit 2
}
cd "$root" || exit 2

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "check-format: '$clang_format' not found; install clang-format 14" \
         "(Debian/Ubuntu: apt-get install clang-format-14) or set CLANG_FORMAT" >&2
    exit 2
fi

version=$("$clang_format" --version 2>/dev/null)
case "$version" in
    *"version 14."*) ;;
    *) echo "check-format: warning: .clang-format is written for clang-format 14, this is: $version" >&2 ;;
esac

if [ ! -f .clang-format ]; then
    echo "check-format: no .clang-format in $root" >&2
    exit 2
fi
if ! "$clang_format" --style=file --assume-filename=check.cpp --dump-config >/dev/null; then
    echo "check-format: $clang_format cannot read .clang-format" >&2
    exit 2
fi

unformatted=()
failed=()
checked=0
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue # deleted in the working tree, not yet committed
    checked=$((checked + 1))
    if errors=$("$clang_format" --style=file --dry-run --Werror "$file" 2>&1); then
        continue
    fi
    case "$errors" in
        *"-Wclang-format-violations"*) unformatted+=("$file") ;;
        *) failed+=("$file"); printf '%s\n' "$errors" >&2 ;;
    esac
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ ${#failed[@]} -gt 0 ]; then
    echo "check-format: clang-format failed on ${#failed[@]} file(s):" >&2
    printf '  %s\n' "${failed[@]}" >&2
    exit 2
fi

if [ ${#unformatted[@]} -eq 0 ]; then
    echo "check-format: all $checked files are formatted"
    exit 0
fi

if $fix; then
    "$clang_format" --style=file -i -- "${unformatted[@]}" || exit 2
    echo "check-format: formatted ${#unformatted[@]} file(s):"
    printf '  %s\n' "${unformatted[@]}"
    exit 0
fi

echo "check-format: ${#unformatted[@]} of $checked files are not formatted:" >&2
printf '  %s\n' "${unformatted[@]}" >&2
echo "Format them with: scripts/check-format.sh --fix" >&2
echo "(or one file: $clang_format -i --style=file FILE)" >&2
exit 1

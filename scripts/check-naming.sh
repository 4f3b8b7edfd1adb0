#!/bin/bash
# Checks the naming style of the sources under src/ (the rules are in .clang-tidy) with
# clang-tidy, through the build's compile_commands.json.
#   scripts/check-naming.sh BUILD_DIR              every source under src/
#   scripts/check-naming.sh BUILD_DIR --base REV   only what changed since REV, and what is not
#                                                  committed yet (a changed header brings the
#                                                  sources that include it)
# Prints every name against the style and exits 1; exits 0 when there is none.
# LUMEN_TIDY_JOBS sets how many clang-tidy processes run at once (default 2).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [--base REV]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
base=
if [ $# -ge 2 ] && [ "$1" = --base ]; then
    base=$2
elif [ $# -ne 0 ]; then
    echo "usage: $0 BUILD_DIR [--base REV]" >&2
    exit 2
fi

database="$build/compile_commands.json"
[ -f "$database" ] || { echo "check-naming: $database is missing (configure the build first)" >&2; exit 2; }
tidy=${CLANG_TIDY:-$(command -v clang-tidy || true)}
[ -n "$tidy" ] || { echo "check-naming: clang-tidy is not installed (scripts/install-deps.sh)" >&2; exit 2; }

# Every source of src/ the build compiles.
mapfile -t compiled < <(grep -o '"file": *"[^"]*"' "$database" | sed 's/^"file": *"//; s/"$//' |
                        grep "^$root/src/" | sort -u)

sources=()
if [ -z "$base" ]; then
    sources=("${compiled[@]}")
else
    since=$(git -C "$root" merge-base "$base" HEAD)
    mapfile -t changed < <({ git -C "$root" diff --name-only "$since" -- src;
                             git -C "$root" ls-files --others --exclude-standard -- src; } |
                           grep -E '\.(cpp|h)$' | sort -u)
    for file in "${changed[@]}"; do
        [ -f "$root/$file" ] || continue
        case $file in
        *.cpp) sources+=("$root/$file") ;;
        *.h)
            header=${file#src/}
            for source in "${compiled[@]}"; do
                grep -q "#include \"$header\"" "$source" && sources+=("$source")
            done
            ;;
        esac
    done
    mapfile -t sources < <(printf '%s\n' "${sources[@]}" | grep -Fx -f <(printf '%s\n' "${compiled[@]}") | sort -u || true)
fi

if [ ${#sources[@]} -eq 0 ]; then
    echo "check-naming: no source to check"
    exit 0
fi

# A source that passed is not checked again while it, every header of src/, the rules and
# clang-tidy stay the same.
cache="$build/naming-check"
mkdir -p "$cache"
context=$({ "$tidy" --version; cat "$root/.clang-tidy"; find "$root/src" -name '*.h' -print0 |
            sort -z | xargs -0 cat; } | sha256sum | cut -c1-64)
stamp() { printf '%s %s\n' "$context" "$(sha256sum <"$1")" | sha256sum | cut -c1-64; }
pending=()
for source in "${sources[@]}"; do
    [ -f "$cache/$(stamp "$source")" ] || pending+=("$source")
done
if [ ${#pending[@]} -eq 0 ]; then
    echo "check-naming: ${#sources[@]} sources follow the naming style (already checked)"
    exit 0
fi

filter="^$(printf '%s' "$root" | sed 's/[.[\*^$+?(){}|]/\\&/g')/src/"
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
printf '%s\n' "${pending[@]}" |
    xargs -P "${LUMEN_TIDY_JOBS:-2}" -n 4 "$tidy" -p "$build" --quiet --header-filter="$filter" \
        >"$report" 2>&1 || status=$?

if [ $status -ne 0 ] || grep -q -e 'warning:' -e 'error:' "$report"; then
    cat "$report"
    echo "check-naming: names against the style (see .clang-tidy) in the ${#pending[@]} checked sources"
    exit 1
fi
for source in "${pending[@]}"; do
    touch "$cache/$(stamp "$source")"
done
echo "check-naming: ${#sources[@]} sources follow the naming style (${#pending[@]} checked now)"

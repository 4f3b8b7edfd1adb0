#!/bin/bash
# Checks the naming style of the sources under src/ (the rules are in .clang-tidy) with
# clang-tidy, through the build's compile_commands.json.
#   scripts/check-naming.sh BUILD_DIR              every source under src/
#   scripts/check-naming.sh BUILD_DIR --base REV   only what changed since REV, and what is not
#                                                  committed yet (a changed header brings the
#                                                  sources that include it)
# Prints every name against the style and exits 1; exits 0 when there is none.
# A source that passed is not checked again while it, the headers of src/ it includes (as the
# build's dependency files list them), the rules and clang-tidy stay the same.
# LUMEN_TIDY_JOBS sets how many clang-tidy processes run at once (default 2).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: $0 BUILD_DIR [--base REV]" >&2; exit 2; }
[ $# -ge 1 ] || usage
build=$(cd "$1" && pwd)
shift
base=
if [ $# -eq 2 ] && [ "$1" = --base ]; then
    base=$2
elif [ $# -ne 0 ]; then
    usage
fi

database="$build/compile_commands.json"
[ -f "$database" ] || { echo "check-naming: $database is missing (configure the build first)" >&2; exit 2; }
tidy=${CLANG_TIDY:-$(command -v clang-tidy || true)}
[ -n "$tidy" ] || { echo "check-naming: clang-tidy is not installed (scripts/install-deps.sh)" >&2; exit 2; }

# Every source of src/ the build compiles, each with the headers of src/ it includes:
# "source<TAB>header<TAB>header..." (no header list when the build has not written its
# dependency file yet).
sources_and_headers=$(python3 - "$database" "$root" <<'PY'
import json, os, re, sys
database, root = sys.argv[1], sys.argv[2]
src = os.path.join(root, "src") + os.sep
for entry in json.load(open(database)):
    source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if not source.startswith(src):
        continue
    headers = []
    output = re.search(r"\s-o\s+(\S+)", entry.get("command", ""))
    depfile = os.path.join(entry["directory"], output.group(1) + ".d") if output else ""
    if os.path.exists(depfile):
        for token in open(depfile).read().replace("\\\n", " ").split():
            path = os.path.normpath(os.path.join(entry["directory"], token))
            if path.startswith(src) and path != source and os.path.isfile(path):
                headers.append(path)
    print("\t".join([source] + sorted(set(headers))))
PY
)
mapfile -t compiled < <(cut -f1 <<<"$sources_and_headers" | sort -u)

sources=()
if [ -z "$base" ]; then
    sources=("${compiled[@]}")
else
    since=$(git -C "$root" merge-base "$base" HEAD)
    mapfile -t changed < <({ git -C "$root" diff --name-only "$since" -- src;
                             git -C "$root" ls-files --others --exclude-standard -- src; } |
                           grep -E '\.(cpp|h)$' | sort -u || true)
    for file in "${changed[@]}"; do
        [ -f "$root/$file" ] || continue
        # The changed source itself, and every source that includes a changed header.
        mapfile -t -O "${#sources[@]}" sources < <(awk -F'\t' -v f="$root/$file" \
            '{ for (i = 1; i <= NF; ++i) if ($i == f) { print $1; break } }' <<<"$sources_and_headers")
    done
    mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sed '/^$/d' | sort -u)
fi

if [ ${#sources[@]} -eq 0 ]; then
    echo "check-naming: no source to check"
    exit 0
fi

cache="$build/naming-check"
mkdir -p "$cache"
rules=$({ "$tidy" --version; cat "$root/.clang-tidy"; } | sha256sum | cut -c1-64)
declare -A stamps
while IFS=$'\t' read -r source headers; do
    if [ -n "$headers" ]; then
        # shellcheck disable=SC2086
        content=$(tr '\t' '\n' <<<"$headers" | xargs cat | sha256sum | cut -c1-64)
    else
        content=$(find "$root/src" -name '*.h' -print0 | sort -z | xargs -0 cat | sha256sum |
                  cut -c1-64)
    fi
    stamps[$source]=$(printf '%s %s %s\n' "$rules" "$content" "$(sha256sum <"$source")" |
                      sha256sum | cut -c1-64)
done <<<"$sources_and_headers"

pending=()
for source in "${sources[@]}"; do
    [ -f "$cache/${stamps[$source]}" ] || pending+=("$source")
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
    touch "$cache/${stamps[$source]}"
done
echo "check-naming: ${#sources[@]} sources follow the naming style (${#pending[@]} checked now)"

#!/bin/bash
# Installs what is needed, builds everything (tests included) and runs the whole test suite.
#   scripts/test.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=${LUMEN_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEN_BUILD_TESTS=ON "$@"
cmake --build "$build_dir" -j2

# Tests never touch a real display, sound card or screen reader.
export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy
ctest --test-dir "$build_dir" --output-on-failure -j2 --timeout 300

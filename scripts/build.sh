#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR).
# Extra arguments go to the CMake configure step. Ends with a line that
# counts the compiler warnings of what it compiled.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
build_type=${BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@" >/dev/null
log="$build_dir/build.log"
cmake --build "$build_dir" --parallel "$(nproc)" 2>&1 | tee "$log"
warnings=$(grep -c 'warning: ' "$log" || true)
compiled=$(grep -c '^\[[0-9]*/[0-9]*\] Building' "$log" || true)
if grep -q '^DICTIONARY_WERROR:BOOL=ON' "$build_dir/CMakeCache.txt"; then stop='on'; else stop='off'; fi
echo "build ($build_type): $warnings compiler warnings in $compiled compiled files (-Wall -Wextra -Wpedantic; -Werror $stop)"

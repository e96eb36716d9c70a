#!/usr/bin/env bash
# Builds the given fuzz targets with clang, libFuzzer, ASan and UBSan into
# build-fuzz/ (or $FUZZ_BUILD_DIR). Only the targets named are built.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
    -DDICTIONARY_BUILD_FUZZ=ON -DDICTIONARY_BUILD_TESTS=OFF -DDICTIONARY_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target "$@"

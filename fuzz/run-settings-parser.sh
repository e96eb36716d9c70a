#!/usr/bin/env bash
# Builds the settings file parser's fuzz target with clang and runs it for
# SECONDS (default $FUZZ_SECONDS or 60). The corpus grows in
# build-fuzz/corpus/settings-parser (seeded from fuzz/corpus/settings-parser);
# a crash, leak, timeout or memory blow-up leaves its input in
# build-fuzz/artifacts/settings-parser/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDICTIONARY_BUILD_FUZZ=ON -DDICTIONARY_BUILD_TESTS=OFF -DDICTIONARY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target fuzz-settings-parser >/dev/null

corpus="$build_dir/corpus/settings-parser"
artifacts="$build_dir/artifacts/settings-parser"
mkdir -p "$corpus" "$artifacts"
cp -n fuzz/corpus/settings-parser/* "$corpus"/ 2>/dev/null || true

echo "fuzz settings-parser: ${seconds}s"
"$build_dir/fuzz/fuzz-settings-parser" "$corpus" \
  -dict=fuzz/settings-parser.dict \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$artifacts/" -print_final_stats=1

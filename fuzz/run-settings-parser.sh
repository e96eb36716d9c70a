#!/usr/bin/env bash
# Fuzzes the settings file parser for SECONDS (default 30): whatever it
# accepts must write back to text that reads as the same settings.
# Findings are written to build-fuzz/findings/settings-parser/.
set -euo pipefail
cd "$(dirname "$0")/.."
# ASan keeps freed memory in a quarantine of 256 MiB by default, and every
# input frees its map: that, not the corpus, filled most of the RSS limit.
# 64 MiB still catches a use after free of the last few thousand inputs.
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
seconds=${1:-30}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
fuzz/build.sh fuzz-settings-parser
corpus="$build_dir/corpus/settings-parser"
findings="$build_dir/findings/settings-parser"
mkdir -p "$corpus" "$findings"
"$build_dir/fuzz/fuzz-settings-parser" \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -rss_limit_mb=1024 -malloc_limit_mb=128 -print_final_stats=1 \
  -dict=fuzz/settings-parser.dict \
  -artifact_prefix="$findings/" \
  "$corpus" fuzz/corpus/settings-parser

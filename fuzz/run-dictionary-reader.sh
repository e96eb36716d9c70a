#!/usr/bin/env bash
# Fuzzes the dictionary file reader for SECONDS (default 30).
# Findings are written to build-fuzz/findings/dictionary-reader/.
set -euo pipefail
cd "$(dirname "$0")/.."
# ASan keeps freed memory in a quarantine of 256 MiB by default, and every
# input frees its map: that, not the corpus, filled most of the RSS limit.
# 64 MiB still catches a use after free of the last few thousand inputs.
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
seconds=${1:-30}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
fuzz/build.sh fuzz-dictionary-reader
corpus="$build_dir/corpus/dictionary-reader"
findings="$build_dir/findings/dictionary-reader"
mkdir -p "$corpus" "$findings"
# A file may be at most 64 KiB here; reading it must stay far below 128 MiB.
"$build_dir/fuzz/fuzz-dictionary-reader" \
  -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=512 -malloc_limit_mb=128 -print_final_stats=1 \
  -artifact_prefix="$findings/" \
  "$corpus" fuzz/corpus/dictionary-reader

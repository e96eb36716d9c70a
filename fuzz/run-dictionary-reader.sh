#!/usr/bin/env bash
# Fuzzes the dictionary file reader for SECONDS (default 30).
# Findings are written to build-fuzz/findings/dictionary-reader/.
set -euo pipefail
cd "$(dirname "$0")/.."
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

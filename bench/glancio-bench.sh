#!/usr/bin/env bash
# The spy's speed figures, under an X session of its own (Xvfb, IceWM, trayer):
#  - copy to popup: the time from a copy by another process to the popup being
#    shown, median of 25 copies, with dictionaries of 1,000 and 1,000,000 terms;
#  - copy to popup in add-word mode at 1,000,000 terms for unknown words with
#    and without a suggested translation from the installed dictd dictionaries;
#  - one add-word write at 1,000,000 terms against writing the same bytes to a
#    new file (glancio-add-word-write).
# Usage: bench/glancio-bench.sh [build folder]   (default: build)
# SKIP_WRITE_BENCH=1 leaves out the write figures; LATENCY_TRACE=1 makes the
# probe print the clipboard targets the spy asks for.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
glancio="$build/glancio/Glancio"
probe="$build/bench/glancio-popup-latency"
writer="$build/bench/glancio-add-word-write"
for f in "$glancio" "$probe"; do
  [ -x "$f" ] || { echo "missing $f: build first (./scripts/build.sh)"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and tells its number through a pipe.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>/dev/null &
pids+=($!)
read -r -t 15 display <"$work/displayfd"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
mkdir -p "$work/icewm"
printf 'ShowTaskBar=0\n' > "$work/icewm/preferences"
ICEWM_PRIVCFG="$work/icewm" icewm 2>/dev/null &
pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true 2>/dev/null &
pids+=($!)

# A dictionary of n terms in the dictionary file format, and settings naming it.
make_dictionary() { # n path
  python3 - "$1" "$2" <<'PY'
import struct, sys
n, path = int(sys.argv[1]), sys.argv[2]
def s(b):
    if len(b) < 255: return bytes([len(b)]) + b
    if len(b) < 65534: return b"\xff" + struct.pack("<H", len(b)) + b
    return b"\xff\xff\xff" + struct.pack("<I", len(b)) + b
out = bytearray(struct.pack("<H", n) if n < 65535 else b"\xff\xff" + struct.pack("<I", n))
for i in range(n):
    out += s(b"Word%07d" % i) + s(("слово номер %d" % i).encode("cp1251"))
open(path, "wb").write(out)
PY
}

run_size() { # n
  local n=$1 home="$work/home-$1"
  mkdir -p "$home/config/personal-dictionary" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  make_dictionary "$n" "$home/data/bench.dic"
  printf 'REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n"DefaultDocument"="%s"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n' \
    "$home/data/bench.dic" > "$home/config/personal-dictionary/registry.reg"
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" "$glancio" &
  local spy=$!
  pids+=($spy)
  local words=()
  for i in 1 7 42 123 999; do words+=("$(printf 'word%07d' $(( i * (n / 1000) )))"); done
  echo "== $n terms"
  "$probe" 25 "${words[@]}" | tail -1
  kill "$spy" 2>/dev/null || true
  wait "$spy" 2>/dev/null || true
}

# Add-word mode at 1,000,000 terms: words the dictionary lacks, some that the
# installed dictd dictionaries suggest a translation for (FreeDict) and some
# that none has; the difference is what a suggestion adds to copy -> popup.
run_unknown() { # label word...
  local n=1000000 home="$work/home-1000000" label=$1
  shift
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" "$glancio" &
  local spy=$!
  pids+=($spy)
  # Once a known word pops up the spy is ready for the option of a second start.
  "$probe" 1 word0000001 >/dev/null
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    timeout 10 "$glancio" --add-word-mode >/dev/null 2>&1 || true
  echo "== $n terms, add-word mode, unknown words $label"
  "$probe" 25 "$@" | tail -1
  kill "$spy" 2>/dev/null || true
  wait "$spy" 2>/dev/null || true
}

run_size 1000
run_size 1000000
run_unknown "with a suggestion" water apple houses sick zebra
run_unknown "without one" qwzx vbnmk zzyzx plokij ytrewq

if [ -x "$writer" ] && [ -z "${SKIP_WRITE_BENCH:-}" ]; then
  echo "== add-word write at 1,000,000 terms"
  "$writer" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi

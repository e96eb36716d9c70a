#!/usr/bin/env bash
# The spy's speed figures, under an X session of its own (Xvfb, a window
# manager, trayer, a session bus), once under openbox and once under IceWM:
#  - copy to popup mapped and to translation painted (the popup's last
#    repaint), median and worst of 20 copies, at 1,000 and 1,000,000 terms,
#    for a word found exactly, one found through punctuation and case, and one
#    found through an English stem;
#  - at 1,000,000 terms in add-word mode, unknown words with a translation
#    suggested by the installed dictd dictionaries and without one;
#  - spy start to ready (its first copy shown), median of READY_RUNS starts (5);
#  - resident memory idle (Hunspell loaded) and after the 60 lookups;
#  - one add-word write at 1,000,000 terms against writing the same bytes to a
#    new file (glancio-add-word-write).
# Usage: bench/glancio-bench.sh [build folder]   (default: build)
# Before the copies of each size it prints the X round trip of the session: a
# window manager that frames the popup anew at every show waits for dozens of
# them (IceWM ~26 between the spy's map request and the map; openbox ~70, but
# under openbox the popup is iconified between shows and stays framed), so
# the mapped figures follow it; on a virtual machine it is slowest when the
# machine is quiet (idle CPUs wake slowly).
# SKIP_WRITE_BENCH=1 leaves out the write figures; LATENCY_TRACE=1 makes the
# probe print, for every copy, when the spy asked for the clipboard, when the
# popup's properties changed, when it was reparented, mapped and repainted;
# WINDOW_MANAGERS="openbox" runs under one of them only; READY_ONLY=1 prints
# the start to ready figures alone (READY_RUNS=9: the median of 9 starts).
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

# A session bus of its own, as a desktop session has one: without any, Qt
# starts one (dbus-launch) during every start of the spy.
mkfifo "$work/busfd"
dbus-daemon --session --nofork --print-address=3 3>"$work/busfd" 2>/dev/null &
pids+=($!)
read -r -t 15 DBUS_SESSION_BUS_ADDRESS <"$work/busfd"
export DBUS_SESSION_BUS_ADDRESS

# A dictionary of n terms in the dictionary file format, and settings naming
# it; a few English nouns besides, for the stem lookups.
make_dictionary() { # n path
  python3 - "$1" "$2" <<'PY'
import struct, sys
n, path = int(sys.argv[1]), sys.argv[2]
def s(b):
    if len(b) < 255: return bytes([len(b)]) + b
    if len(b) < 65534: return b"\xff" + struct.pack("<H", len(b)) + b
    return b"\xff\xff\xff" + struct.pack("<I", len(b)) + b
nouns = [("Apple", "яблоко"), ("Cat", "кошка"), ("House", "дом"), ("Box", "коробка"), ("Study", "учёба")]
out = bytearray(struct.pack("<H", n + len(nouns)) if n + len(nouns) < 65535 else b"\xff\xff" + struct.pack("<I", n + len(nouns)))
for i in range(n):
    out += s(b"Word%07d" % i) + s(("слово номер %d" % i).encode("cp1251"))
for k, v in nouns:
    out += s(k.encode()) + s(v.encode("cp1251"))
open(path, "wb").write(out)
PY
}

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

start_wm() { # openbox | icewm
  if [ "$1" = openbox ]; then
    openbox --sm-disable 2>/dev/null &
  else
    mkdir -p "$work/icewm"
    printf 'ShowTaskBar=0\n' > "$work/icewm/preferences"
    ICEWM_PRIVCFG="$work/icewm" icewm 2>/dev/null &
  fi
  wm=$!
  pids+=($wm)
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
  sleep 0.5 # the window manager settles before the tray host maps its panel
  trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true 2>/dev/null &
  tray=$!
  pids+=($tray)
}

stop_wm() { kill "$tray" "$wm" 2>/dev/null || true; wait "$tray" "$wm" 2>/dev/null || true; }

run_size() { # n
  local n=$1 home="$work/home-$1"
  mkdir -p "$home/config/personal-dictionary" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  [ -f "$home/data/bench.dic" ] || make_dictionary "$n" "$home/data/bench.dic"
  printf 'REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n"DefaultDocument"="%s"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n' \
    "$home/data/bench.dic" > "$home/config/personal-dictionary/registry.reg"
  local exact=() cased=() stems=(apples cats houses boxes studies)
  for i in 1 7 42 123 999; do
    exact+=("$(printf 'word%07d' $(( i * (n / 1000) )))")
    cased+=("$(printf '(WORD%07d),' $(( i * (n / 1000) )))")
  done
  echo "== $n terms"
  # Start to ready, median of a few starts (each spy ends before the next).
  local started spy readies=()
  for ((r = 0; r < ${READY_RUNS:-5}; r++)); do
    started=$(date +%s%N)
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" "$glancio" &
    spy=$!
    readies+=("$("$probe" ready "$started" "${exact[0]}" | awk '{print $4}')")
    kill "$spy" 2>/dev/null || true
    wait "$spy" 2>/dev/null || true
  done
  echo "start to ready: median $(printf '%s\n' "${readies[@]}" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}') ms of ${#readies[@]} starts (${readies[*]})"
  [ -z "${READY_ONLY:-}" ] || return 0
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" "$glancio" &
  spy=$!
  pids+=($spy)
  "$probe" ready "$(date +%s%N)" "${exact[0]}" >/dev/null
  sleep 2 # Hunspell loads in the background after start
  echo "resident memory idle: $(( $(rss_kb $spy) / 1024 )) MB"
  "$probe" roundtrip
  echo -n "exact:          "; "$probe" 20 "${exact[@]}" | grep -E 'not shown$|median'
  echo -n "punctuation+case: "; "$probe" 20 "${cased[@]}" | grep -E 'not shown$|median'
  echo -n "stem:           "; "$probe" 20 "${stems[@]}" | grep -E 'not shown$|median'
  echo "resident memory after 60 lookups: $(( $(rss_kb $spy) / 1024 )) MB"
  if [ "$n" -ge 1000000 ]; then
    # Words the dictionary lacks, in add-word mode: with a translation that the
    # installed dictd dictionaries suggest (FreeDict), and without one.
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
      timeout 10 "$glancio" --add-word-mode >/dev/null 2>&1 || true
    echo -n "unknown, suggested: "; "$probe" 20 water apple sick zebra abroad | grep -E 'not shown$|median'
    echo -n "unknown, none:      "; "$probe" 20 qwzx vbnmk zzyzx plokij ytrewq | grep -E 'not shown$|median'
  fi
  kill "$spy" 2>/dev/null || true
  wait "$spy" 2>/dev/null || true
}

for wm_name in ${WINDOW_MANAGERS:-openbox icewm}; do
  echo "=== $wm_name"
  start_wm "$wm_name"
  run_size 1000
  run_size 1000000
  stop_wm
done

if [ -x "$writer" ] && [ -z "${SKIP_WRITE_BENCH:-}" ] && [ -z "${READY_ONLY:-}" ]; then
  echo "== add-word write at 1,000,000 terms"
  "$writer" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi

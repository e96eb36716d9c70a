#!/usr/bin/env bash
# Stress run, by hand (not part of ctest: it takes minutes):
#   tests/e2e/glancio-start-stress.sh build/glancio/Glancio [RUNS]
# Starts the spy RUNS times (default 50) on a private X server with a window
# manager and a tray, while another program re-copies a known word every
# 10 ms. Every start must show the popup within 15 s and write nothing to
# standard error. Exits 1 when any start fails.
set -uo pipefail
spy=$(realpath "${1:?usage: $0 SPY_PROGRAM [RUNS]}")
runs=${2:-50}
work=$(mktemp -d)
cleanup() {
  kill $(jobs -p) 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 7 -screen 0 1024x768x24 7>"$work/display" 2>/dev/null &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/personal-dictionary" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# One term, Apple -> яблоко (Windows-1251).
printf '\x01\x00\x05Apple\x06\xff\xe1\xeb\xee\xea\xee' >"$work/test.dic"
printf 'REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n"DefaultDocument"="%s"\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n' \
  "$work/test.dic" >"$XDG_CONFIG_HOME/personal-dictionary/registry.reg"

icewm >/dev/null 2>&1 &
trayer --edge bottom --align right --widthtype pixel --width 100 --heighttype pixel --height 24 >/dev/null 2>&1 &
for _ in $(seq 100); do xdotool search --class trayer >/dev/null 2>&1 && break; sleep 0.05; done

# The stream of copies: each xclip takes the clipboard over from the last.
( while :; do printf apple | xclip -quiet -selection clipboard -i 2>/dev/null & sleep 0.01; done ) &

failures=0
for run in $(seq "$runs"); do
  "$spy" 2>"$work/spy.err" &
  pid=$!
  shown=0
  for _ in $(seq 150); do
    if xdotool search --onlyvisible --name '^Glancio Book$' >/dev/null 2>&1; then shown=1; break; fi
    sleep 0.1
  done
  if [ $shown = 1 ] && [ ! -s "$work/spy.err" ]; then
    echo "start $run: popup"
  else
    failures=$((failures + 1))
    echo "start $run: FAILED (popup: $shown, cpu: $(ps -o %cpu= -p $pid 2>/dev/null))"
    sed 's/^/  stderr: /' "$work/spy.err"
  fi
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  # The next start begins once this spy's window is gone.
  for _ in $(seq 50); do xdotool search --name '^Glancio Book$' >/dev/null 2>&1 || break; sleep 0.1; done
done
echo "failures: $failures of $runs starts"
[ $failures -eq 0 ]

#!/usr/bin/env bash
# Times every hostile font of the test support (tests/support/hostile_fonts.cpp)
# through the whole program, each under a 256 MiB address-space limit
# (ulimit -v) and a 10 s limit: wall time, peak resident memory, exit status
# and the transcript's last line.
#   bash bench/hostile.sh [BUILD_DIR] [KORVEL KORVEL_CHARMAP]
# The fonts are made by BUILD_DIR's make_hostile_fonts (default build); the
# programs timed are BUILD_DIR's unless two others are named (an earlier
# build, to compare).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
korvel=${2:-$root/$build/korvel}
charmap=${3:-$root/$build/korvel-charmap}
cmake --build "$build" -j6 --target make_hostile_fonts korvel korvel-charmap >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/make_hostile_fonts" "$work" >/dev/null

printf '%-40s %9s %8s %10s %6s  %s\n' font bytes "wall s" "peak MiB" status "last line"
for font in "$work"/*.ttf; do
  name=$(basename "$font" .ttf)
  read -r program options <"$work/$name.run" || true
  if [ "$program" = korvel-charmap ]; then
    command=("$charmap" "$name.ttf")
  else
    # shellcheck disable=SC2206
    command=("$korvel" "$name.ttf" "$name.mf" -TTC "$name.ttc" -EXP "$name.exp" $options)
  fi
  start=$EPOCHREALTIME
  set +e
  (cd "$work" && ulimit -v $((256 * 1024)) && exec /usr/bin/time -f '%M' -o "$name.time" \
     timeout 10 "${command[@]}" >"$name.out" 2>&1)
  status=$?
  set -e
  end=$EPOCHREALTIME
  peak=$(tail -1 "$work/$name.time" 2>/dev/null || echo 0)
  case $peak in ''|*[!0-9]*) peak=0 ;; esac
  last=$(grep -a 'Runtime error' "$work/$name.out" | sed 's/.*\(Runtime error [0-9]*\).*/\1/' || true)
  [ -n "$last" ] || last=$(grep -av '^$' "$work/$name.out" | tail -1 | cut -c1-70)
  [ "$status" = 124 ] && last="(stopped after 10 s)"
  printf '%-40s %9d %8.3f %10.1f %6s  %s\n' "$name" "$(stat -c %s "$font")" \
    "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" "$(awk -v k="$peak" 'BEGIN {print k / 1024}')" \
    "$status" "$last"
  rm -f "$work/$name.mf" "$work/$name.exp"
done

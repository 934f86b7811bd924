#!/usr/bin/env bash
# Builds korvel for aarch64 with Debian's cross compiler, linked statically,
# runs it under qemu-aarch64 on five fonts (TrueType and CFF, each as it is
# and as a text font) and compares every .mf file and transcript byte for
# byte with a native build's.
#   scripts/cross-aarch64.sh [NATIVE_KORVEL [CROSS_BUILD_DIR]]
# Exits 77 (skipped) when the cross compiler, qemu or all five fonts are
# missing, 1 when a run differs.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath "${1:-$root/build/korvel}")
cross_build=${2:-$root/build-aarch64}
compiler=aarch64-linux-gnu-g++
qemu=$(command -v qemu-aarch64-static || command -v qemu-aarch64 || true)
if ! command -v "$compiler" >/dev/null || [ -z "$qemu" ]; then
  echo "skipped: needs $compiler (g++-aarch64-linux-gnu) and qemu-aarch64 (qemu-user)"
  exit 77
fi
[ -x "$native" ] || { echo "no native korvel at $native" >&2; exit 1; }

first() { for f in "$@"; do [ -f "$f" ] && { echo "$f"; return; }; done; }
fonts=(
  "$(first /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf)"
  "$(first /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf)"
  "$(first /usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf)"
  "$(first /usr/share/fonts/opentype/tex-gyre/texgyretermes-regular.otf \
           /usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf)"
  "$(first /usr/share/fonts/opentype/lmodern/lmroman10-regular.otf \
           /usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf)"
)
present=()
for f in "${fonts[@]}"; do [ -n "$f" ] && present+=("$f"); done
if [ ${#present[@]} -eq 0 ]; then
  echo "skipped: none of the five fonts is installed"
  exit 77
fi

echo "== Cross build: $compiler, static, in $cross_build"
mkdir -p "$cross_build"
log=$cross_build/cross-build.log
cmake -S "$root" -B "$cross_build" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
      -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS=-static \
      -DBUILD_TESTING=OFF -DKORVEL_BENCHMARK=OFF >"$log" 2>&1 &&
  cmake --build "$cross_build" -j"${KORVEL_JOBS:-4}" --target korvel >>"$log" 2>&1 ||
  { cat "$log"; echo "the cross build failed" >&2; exit 1; }
cross=$cross_build/korvel
command -v file >/dev/null && file -b "$cross" | cut -d, -f1,2,4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=0 differ=0
printf '%-34s %-6s %9s %7s %10s %10s  %s\n' font mode ".mf bytes" lines "native ms" "qemu ms" result
for font in "${present[@]}"; do
  for mode in plain text; do
    list=latin1 options=()
    [ $mode = text ] && { list=t1; options=(-TEXT); }
    ms=()
    for side in native cross; do
      mkdir -p "$work/$side"
      cp "$root/encodings/$list.ttc" "$work/$side/"
      ln -sf "$font" "$work/$side/font.${font##*.}"
      binary=$native
      [ $side = cross ] && binary="$qemu $cross"
      start=$EPOCHREALTIME
      (cd "$work/$side" && $binary "font.${font##*.}" out.mf -TTC $list.ttc -EXP out.exp "${options[@]}" \
         >transcript.txt 2>&1; echo "status $?" >>transcript.txt)
      ms+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.0f", (b - a) * 1000}')")
    done
    runs=$((runs + 1))
    result=same
    cmp -s "$work/native/transcript.txt" "$work/cross/transcript.txt" || result="TRANSCRIPT DIFFERS"
    cmp -s "$work/native/out.mf" "$work/cross/out.mf" || result="MF DIFFERS"
    [ -f "$work/native/out.mf" ] || result="NO .MF"
    [ "$result" = same ] || differ=$((differ + 1))
    printf '%-34s %-6s %9s %7s %10s %10s  %s\n' "$(basename "$font")" $mode \
      "$(stat -c %s "$work/native/out.mf" 2>/dev/null)" "$(wc -l <"$work/native/transcript.txt")" \
      "${ms[0]}" "${ms[1]}" "$result"
    rm -rf "$work/native" "$work/cross"
  done
done
echo "$runs runs, $differ differ"
[ "$differ" -eq 0 ]

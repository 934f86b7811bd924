#!/usr/bin/env bash
# Whole processes, in turn: korvel converting a font as a text font against
# a FreeType program that loads every glyph of the same font unscaled
# (bench/freetype_load.cpp), each timed by the processor time it used
# (bench/process_cpu.cpp); the medians of both and their ratio.
# With --subfonts, also the wall time of Droid Sans Fallback made into
# Unicode subfonts with METAFONT and gftopk at 600 dpi, 8 jobs, against
# ttf2tfm and ttf2pk with the Unicode subfont definition.
#
#   bash bench/process.sh [--repetitions N] [--korvel PATH] [--subfonts]
#
# --korvel times another korvel executable (an earlier build) against the
# same FreeType program; the default is the Release build of this tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

repetitions=21
korvel=
subfonts=no
while [ $# -gt 0 ]; do
  case "$1" in
    --repetitions) repetitions=$2; shift 2 ;;
    --korvel) korvel=$(realpath "$2"); shift 2 ;;
    --subfonts) subfonts=yes; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVEL_BENCHMARK=ON >/dev/null
cmake --build build-bench -j6 --target korvel process_cpu freetype_load >/dev/null
korvel=${korvel:-$root/build-bench/korvel}
timer=$root/build-bench/bench/process_cpu
freetype=$root/build-bench/bench/freetype_load

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp encodings/latin1.ttc "$work/"
# 256 CJK characters: the block U+4E00 to U+4EFF.
for ((c = 0; c < 256; c++)); do printf '%d $%X\n' $c $((0x4E00 + c)); done > "$work/cjk.ttc"

rows=(
  "Liberation Serif|/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf|latin1.ttc|0"
  "TeX Gyre Termes (.otf)|/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf|latin1.ttc|0"
  "DejaVu Sans|/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf|latin1.ttc|0"
  "FreeSerif|/usr/share/fonts/truetype/freefont/FreeSerif.ttf|latin1.ttc|0"
  "Droid Sans Fallback|/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf|latin1.ttc|0"
  "Noto Sans CJK (face 0, 256 CJK)|/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc|cjk.ttc|0"
)

echo "== Whole processes, -TEXT, processor time (user + system), median of $repetitions, in turn =="
echo "korvel: $korvel"
printf '%-34s %12s %14s %9s\n' font "korvel ms" "FreeType ms" ratio
for row in "${rows[@]}"; do
  IFS='|' read -r label font list face <<<"$row"
  [ -f "$font" ] || { printf '%-34s %s\n' "$label" "(not installed)"; continue; }
  name=$(basename "$font")
  # The font is linked into the folder, where the output (and a scratch
  # file) go.
  ln -sf "$font" "$work/$name"
  read -r mine theirs ratio < <(cd "$work" && "$timer" "$repetitions" \
      "$korvel" "$name" -TTC "$list" -TEXT -FACE "$face" -- "$freetype" "$name" "$face")
  printf '%-34s %12s %14s %9s\n' "$label" "$mine" "$theirs" "$ratio"
done


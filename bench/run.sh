#!/usr/bin/env bash
# Builds the benchmark (Release), runs it, then times whole korvel runs:
# for each font, the wall time and peak memory of the process (/usr/bin/time
# -v) next to the font's file size, the memory goal (4 x the file + 16 MiB)
# and the time per glyph.
#
#   bash bench/run.sh [--repetitions N] [font.ttf ...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

repetitions=15
fonts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --repetitions) repetitions=$2; shift 2 ;;
    *) fonts+=("$1"); shift ;;
  esac
done
if [ ${#fonts[@]} -eq 0 ]; then
  fonts=(/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
         /usr/share/fonts/truetype/freefont/FreeSerif.ttf
         /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
         /usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf
         /usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf
         /usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf)
fi

bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVEL_BENCHMARK=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target korvel korvel_bench >/dev/null

echo "== In-process rows (median of $repetitions) =="
build-bench/bench/korvel_bench --repetitions "$repetitions" "${fonts[@]}"

echo
echo "== Whole korvel process, printable ASCII (wall: median of $repetitions runs; memory: /usr/bin/time -v) =="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp encodings/ascii.ttc "$work/"
printf '%-34s %10s %7s %9s %10s %10s %11s\n' font "file bytes" glyphs "wall ms" "ns/glyph" "peak KiB" "limit KiB"
for font in "${fonts[@]}"; do
  name=$(basename "$font")
  # The font is linked into the folder, where the scratch and output files go.
  ln -sf "$font" "$work/$name"
  size=$(stat -L -c %s "$font")
  (cd "$work" && /usr/bin/time -v "$root/build-bench/korvel" "$name" -TTC ascii.ttc >out.txt 2>time.txt)
  glyphs=$(sed -n 's/^Font loaded, \([0-9]*\) glyphs\.$/\1/p' "$work/out.txt")
  peak=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$work/time.txt")
  times=()
  for ((r = 0; r < repetitions; r++)); do
    rm -f "$work/${name%.*}.mf"
    start=$EPOCHREALTIME
    (cd "$work" && "$root/build-bench/korvel" "$name" -TTC ascii.ttc >/dev/null)
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print (b - a) * 1000}')")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  limit=$(( (4 * size) / 1024 + 16 * 1024 ))
  printf '%-34s %10d %7d %9.2f %10.1f %10d %11d\n' "$name" "$size" "$glyphs" "$median" \
    "$(awk -v m="$median" -v g="$glyphs" 'BEGIN {print m * 1000000 / g}')" "$peak" "$limit"
done

# A variable font converted at its default instance and at other instances:
# the variations cost the reading of gvar, HVAR and GDEF and the deltas of
# the exported glyphs and kerning pairs.
inter=/usr/share/fonts/truetype/inter-vf
if [ -f "$inter/Inter.var.ttf" ]; then
  echo
  echo "== Whole korvel process at instances of a variable font, printable ASCII (wall: median of $repetitions runs) =="
  printf '%-24s %-24s %9s\n' font instance "wall ms"
  ln -sf "$inter/Inter-roman.var.ttf" "$work/Inter-roman.var.ttf"
  ln -sf "$inter/Inter.var.ttf" "$work/Inter.var.ttf"
  for run in "Inter-roman.var.ttf|" "Inter-roman.var.ttf|-AXIS wght=700" "Inter-roman.var.ttf|-INSTANCE Black" \
             "Inter.var.ttf|" "Inter.var.ttf|-AXIS wght=900,slnt=-10"; do
    name=${run%%|*}
    options=${run#*|}
    times=()
    for ((r = 0; r < repetitions; r++)); do
      rm -f "$work/${name%.*}.mf"
      start=$EPOCHREALTIME
      # shellcheck disable=SC2086
      (cd "$work" && "$root/build-bench/korvel" "$name" -TTC ascii.ttc $options >/dev/null)
      end=$EPOCHREALTIME
      times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print (b - a) * 1000}')")
    done
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
    printf '%-24s %-24s %9.2f\n' "$name" "${options:-default}" "$median"
  done
fi

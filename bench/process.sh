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
cmake --build build-bench -j6 --target korvel korvel-subfonts process_cpu freetype_load >/dev/null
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


[ $subfonts = yes ] || exit 0

# Wall seconds of a command, as text with two decimals.
wall() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.2f", b - a}'
}
# The median of three runs of a whole comparison step (its folder made anew).
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

droid=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
[ -f "$droid" ] || { echo "Droid Sans Fallback is not installed: no subfont comparison"; exit 0; }
subfonts=${korvel%/korvel}/korvel-subfonts
[ -x "$subfonts" ] || subfonts=$root/build-bench/korvel-subfonts
echo
echo "== Droid Sans Fallback, every Unicode subfont to PK at 600 dpi, 8 jobs (wall s, median of 3) =="

# METAFONT as mktexpk runs it: the build without a window when there is one.
mf="mf"
if mf-nowin --version >/dev/null 2>&1; then mf="mf-nowin -progname=mf"; fi
# korvel: the subfonts, then METAFONT and gftopk for each, 8 at a time.
korvel_side() {
  rm -rf "$work/k" && mkdir "$work/k" && cd "$work/k"
  convert=$(wall "$subfonts" "$droid" cyberb -j 8)
  metafont=$(wall bash -c "ls cyberb*.mf | sed 's/\.mf\$//' | xargs -P 8 -I{} sh -c \
    '$mf \"\\\\mode=ljfour; mag=1; batchmode; input {}\" >/dev/null && gftopk {}.600gf {}.600pk >/dev/null'")
  pk=$(ls cyberb*.600pk | wc -l)
  cd "$root"
}
declare -a kc km
for r in 1 2 3; do korvel_side; kc+=("$convert"); km+=("$metafont"); done
kconvert=$(median3 "${kc[@]}") kmetafont=$(median3 "${km[@]}")
printf 'korvel-subfonts        %6s s, METAFONT and gftopk %6s s, in all %6s s (%d PK files)\n' \
  "$kconvert" "$kmetafont" "$(awk -v a="$kconvert" -v b="$kmetafont" 'BEGIN {printf "%.2f", a + b}')" "$pk"

if ! command -v ttf2tfm >/dev/null || ! command -v ttf2pk >/dev/null; then
  echo "ttf2tfm and ttf2pk are not installed: no comparison"
  exit 0
fi
sfd=$(kpsewhich Unicode.sfd 2>/dev/null || true)
[ -n "$sfd" ] || sfd=$(find /usr/share/texlive /usr/share/texmf /usr/share/texmf-dist -name Unicode.sfd 2>/dev/null | head -n 1 || true)
# ttf2tfm + ttf2pk: all the subfonts' TFM files from one run, then the PK
# file of each, 8 at a time.
peer_side() {
  rm -rf "$work/p" && mkdir "$work/p" && cd "$work/p"
  ln -s "$droid" dsf.ttf
  if [ -n "$sfd" ]; then
    cp "$sfd" Unicode.sfd
  else
    # Not installed: the same definition, block XX as subfont XX.
    for ((b = 0; b < 256; b++)); do printf '%02x 0x%02X00_0x%02XFF\n' $b $b $b; done > Unicode.sfd
  fi
  echo "dsf@Unicode@ dsf.ttf" > ttfonts.map
  tfm=$(wall ttf2tfm dsf.ttf -q dsf@Unicode@)
  pkwall=$(wall bash -c "ls dsf*.tfm | sed 's/\.tfm\$//' | xargs -P 8 -I{} ttf2pk -q {} 600")
  ppk=$(ls dsf*.600pk | wc -l)
  cd "$root"
}
declare -a pt pp
for r in 1 2 3; do peer_side; pt+=("$tfm"); pp+=("$pkwall"); done
ptfm=$(median3 "${pt[@]}") ppkwall=$(median3 "${pp[@]}")
ptotal=$(awk -v a="$ptfm" -v b="$ppkwall" 'BEGIN {printf "%.2f", a + b}')
ktotal=$(awk -v a="$kconvert" -v b="$kmetafont" 'BEGIN {printf "%.2f", a + b}')
printf 'ttf2tfm                %6s s, ttf2pk               %6s s, in all %6s s (%d PK files)%s\n' \
  "$ptfm" "$ppkwall" "$ptotal" "$ppk" "$([ -n "$sfd" ] || echo '; Unicode.sfd not installed, its equivalent written')"
echo "korvel ÷ ttf2tfm + ttf2pk (wall): $(awk -v a="$ktotal" -v b="$ptotal" 'BEGIN {printf "%.2f", a / b}')"

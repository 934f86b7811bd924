#!/usr/bin/env bash
# The whole road from a TrueType font to a typeset page: build KORVEL,
# convert a font with the printable-ASCII export list, run METAFONT on the
# result (mode ljfour, 600 dpi), pack the bitmaps, typeset a proof page with
# plain TeX in the new font and render it to PNG.
#
#   bash scripts/demo.sh [FONT.ttf|FONT.otf [PICTURE.png]]     (default: DejaVu Serif)
#
# With PICTURE the proof page's picture is copied there as well (the
# README's pictures in docs/ are made so:
#   bash scripts/demo.sh /usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf docs/proof-termes.png).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
font="$(realpath -m "${1:-/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf}")"
picture="${2:+$(realpath -m "$2")}"

need=()
command -v mf >/dev/null || need+=(texlive-binaries texlive-base)
command -v tex >/dev/null || need+=(texlive-binaries texlive-base)
command -v dvipng >/dev/null || need+=(dvipng)
command -v cmake >/dev/null || need+=(cmake g++)
[ -e "$font" ] || [ "$#" -gt 0 ] || need+=(fonts-dejavu-core)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "please install: ${need[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target korvel >/dev/null

# A TeX font name: the font file's stem, lower case, letters and digits only.
name="$(basename "$font")"
name="$(echo "${name%.*}" | tr 'A-Z' 'a-z' | tr -cd 'a-z0-9')"
out="$root/out/demo"
mkdir -p "$out"
cd "$out"
rm -f "$name".* proof.*

# A word that starts with '/' is an option word, so the font is named by a
# path relative to the working folder.
rel="$(realpath --relative-to=. "$font")"
"$root/build/korvel" "$rel" "$name.mf" -TTC "$(realpath --relative-to=. "$root/encodings/ascii.ttc")"
echo

mf "\\mode=ljfour; mag=1; batchmode; input $name" >/dev/null || {
  echo "METAFONT failed; see $out/$name.log" >&2
  exit 1
}
gftopk "$name.600gf" "$name.600pk" >/dev/null

cat > proof.tex <<TEX
\\font\\demo=$name
\\hsize=5in \\parindent=0pt \\nopagenumbers
\\baselineskip=20pt
\\demo
ABCDEFGHIJKLMNOPQRSTUVWXYZ\\par
abcdefghijklmnopqrstuvwxyz\\par
0123456789 !?()[]\\char123\\char125*+-=/@\\#\\%\\&\\par
The quick brown fox jumps over the lazy dog.\\par
AV AW Ta To Yo (kerned)\\quad A{}V A{}W T{}a T{}o Y{}o (not kerned)\\par
\\bye
TEX
tex -interaction=batchmode proof.tex >/dev/null || {
  echo "TeX failed; see $out/proof.log" >&2
  exit 1
}
# 300 dpi shrunk from the 600 dpi bitmaps just made (no font is generated on
# the fly)...
MKTEXPK=0 dvipng -q -D 300 -Q 2 -T tight -bg White -o proof.png proof.dvi >/dev/null

echo "METAFONT source: $out/$name.mf"
echo "font metrics:    $out/$name.tfm"
echo "bitmaps:         $out/$name.600gf, $out/$name.600pk"
echo "proof page:      $out/proof.dvi"
echo "picture:         $out/proof.png"
if [ -n "$picture" ]; then
  cp proof.png "$picture"
  echo "copied to:       $picture"
fi

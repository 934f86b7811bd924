#!/usr/bin/env bash
# The whole road from a TrueType font to a typeset page: build KORVEL,
# convert a font as a text font (-TEXT) in the T1 layout, run METAFONT on the
# result (mode ljfour, 600 dpi), pack the bitmaps, typeset a proof page with
# plain TeX in the new font and render it to PNG from those bitmaps.
#
#   bash scripts/demo.sh [FONT.ttf|FONT.otf [PICTURE.png]]
#       (default: Noto Serif; its proof page becomes docs/proof.png)
#
# With PICTURE the proof page's picture is copied there as well; the
# README's picture of a CFF font is made so:
#   bash scripts/demo.sh /usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf docs/proof-termes.png
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
font="$(realpath -m "${1:-/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf}")"
picture="${2:+$(realpath -m "$2")}"

need=()
command -v mf >/dev/null || need+=(texlive-binaries texlive-base)
command -v tex >/dev/null || need+=(texlive-binaries texlive-base)
command -v dvipng >/dev/null || need+=(dvipng)
command -v cmake >/dev/null || need+=(cmake g++)
[ -e "$font" ] || [ "$#" -gt 0 ] || need+=(fonts-noto-core)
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

# The font and the list are named by paths relative to the working folder,
# as the README's recipe names them.
rel="$(realpath --relative-to=. "$font")"
"$root/build/korvel" "$rel" "$name.mf" -TTC "$(realpath --relative-to=. "$root/encodings/t1.ttc")" -TEXT
echo

mf "\\mode=ljfour; mag=1; batchmode; input $name" >/dev/null || {
  echo "METAFONT failed; see $out/$name.log" >&2
  exit 1
}
gftopk "$name.600gf" "$name.600pk" >/dev/null

# Plain TeX's accent macros name the accents of its own (OT1) layout; these
# are the T1 codes. \accent puts an accent over any letter.
cat > proof.tex <<TEX
\\font\\demo=$name
\\hsize=5in \\parindent=0pt \\nopagenumbers
\\baselineskip=15pt \\parskip=4pt
\\def\\\`#1{{\\accent0 #1}} \\def\\'#1{{\\accent1 #1}} \\def\\^#1{{\\accent2 #1}}
\\def\\~#1{{\\accent3 #1}} \\def\\"#1{{\\accent4 #1}} \\def\\H#1{{\\accent5 #1}}
\\def\\r#1{{\\accent6 #1}} \\def\\v#1{{\\accent7 #1}} \\def\\u#1{{\\accent8 #1}}
\\def\\=#1{{\\accent9 #1}} \\def\\.#1{{\\accent10 #1}} \\def\\c#1{{\\accent11 #1}}
\\def\\i{\\char25 }
\\demo
Ligatures: fi fl ff ffi ffl \\quad 10--20 \\quad a---b \\quad !\` ?\`\\par
Quotes: \`\`quoted'' \\quad ,,low'' \\quad <<guillemets>>\\par
Accents by \\char92 accent: caf\\'e na\\"\\i ve \\^etre \\v Capek Se\\~nor \\r Angstr\\"om Erd\\H os\\par
AV AW Ta To Yo LT P. (kerned)\\quad A{}V A{}W T{}a T{}o Y{}o L{}T P{}. (not kerned)\\par
The office staff flew to Avignon for the final review of the \`\`Waffle'' typeface---a fine,
efficient design whose figures (0123456789) and punctuation sit well. Its kerning tightens
pairs like AV, To, Ye and LT; its ligatures join fi, fl, ff, ffi and ffl; and its accents,
placed by TeX over the letters, serve a na\\"\\i ve r\\'esum\\'e as well as a fa\\c cade.\\par
\\bye
TEX
tex -interaction=batchmode proof.tex >/dev/null || {
  echo "TeX failed; see $out/proof.log" >&2
  exit 1
}
# dvipng reads the bitmaps at -D times -Q dpi (-Q is 4 unless given) and
# shrinks them by -Q: 300 dpi from the 600 dpi bitmaps just made, with 5 grey
# levels; -M generates no font on the fly.
dvipng -M -q -D 300 -Q 2 -T tight -bg White -o proof.png proof.dvi >/dev/null
[ "$#" -gt 0 ] || cp proof.png "$root/docs/proof.png"
[ -z "$picture" ] || cp proof.png "$picture"

echo "METAFONT source: $out/$name.mf"
echo "font metrics:    $out/$name.tfm"
echo "bitmaps:         $out/$name.600gf, $out/$name.600pk"
echo "proof page:      $out/proof.dvi"
echo "picture:         $out/proof.png"

#!/usr/bin/env bash
# The whole road from TrueType fonts to a LaTeX page: build korvel-latex,
# install a family (Noto Serif's four faces unless fonts are named) into a
# TEXMF tree under out/, set a proof page with pdflatex, which makes every
# TFM and PK file from the METAFONT sources on demand, and render it to
# out/demo/proof.png. Everything it writes is below out/.
#
#   bash scripts/demo.sh [FONT...]    (the fonts of one family)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
noto=/usr/share/fonts/truetype/noto
fonts=()
if [ "$#" -gt 0 ]; then
  for f in "$@"; do fonts+=("$(realpath -m "$f")"); done
else
  fonts=("$noto/NotoSerif-Regular.ttf" "$noto/NotoSerif-Italic.ttf" "$noto/NotoSerif-Bold.ttf"
         "$noto/NotoSerif-BoldItalic.ttf")
fi

need=()
command -v pdflatex >/dev/null || need+=(texlive-latex-base)
command -v pdftoppm >/dev/null || need+=(poppler-utils)
command -v cmake >/dev/null || need+=(cmake g++)
[ -e "${fonts[0]}" ] || [ "$#" -gt 0 ] || need+=(fonts-noto-core)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "please install: ${need[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

out="$root/out"
cmake -S "$root" -B "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DKORVEL_BENCHMARK=OFF >/dev/null
cmake --build "$out/build" -j"$(nproc)" --target korvel-latex >/dev/null

demo="$out/demo"
rm -rf "$demo"
mkdir -p "$demo"
cd "$demo"
# TeX's own trees for this demo: the family goes into TEXMFHOME, and
# whatever TeX makes or caches stays below out/ too.
export TEXMFHOME="$demo/texmf" TEXMFVAR="$demo/texmf-var" TEXMFCONFIG="$demo/texmf-config"
"$out/build/korvel-latex" "${fonts[@]}" | tee install.txt
package="$(sed -n 's/.*\\usepackage{\(.*\)}.*/\1/p' install.txt | head -1)"

# The page, with the package's name put in; the text is as a LaTeX user types it.
sed "s/PACKAGE/$package/" > proof.tex <<'TEX'
\documentclass[11pt]{article}
\setlength\paperwidth{16cm}\setlength\paperheight{9cm}
\setlength\pdfpagewidth{\paperwidth}\setlength\pdfpageheight{\paperheight}
\setlength\textwidth{13cm}\setlength\oddsidemargin{-1cm}\setlength\topmargin{-2cm}
\setlength\textheight{7cm}
\usepackage{PACKAGE}
\pagestyle{empty}
\setlength\parindent{0pt}
\setlength\parskip{4pt}
\begin{document}
{\Large\bfseries A proof page in PACKAGE}

Ligatures: fi fl ff ffi ffl \quad 10--20 \quad a---b \quad ``quoted'' \quad ,,low`` \quad !` ?`

Kerned: AV AW Ta To Ye LT P. \quad not kerned: A{}V A{}W T{}a T{}o Y{}e L{}T P{}.

Accents: caf\'e na\"\i ve \^etre \v{C}apek Se\~nor \r{A}ngstr\"om Erd\H{o}s fa\c{c}ade \k{a} \SS\ Stra\ss e

\textit{Italic: the office staff's fine affidavit} (\textit{staff\/}) \quad \textbf{Bold} \quad
\textbf{\textit{Bold italic}}

Symbols: \textcopyright\ \textregistered\ \texttrademark\ \texteuro\ \textsterling\ \textyen\
\textdegree\ \textperthousand\ \textdagger\ \textdaggerdbl\ \textbullet\ \textsection\
\textparagraph\ \textonehalf\ \textpm\ \texttimes\ \textdiv\ \textmu

The office staff flew to Avignon to review the ``Waffle'' typeface---a fine,
efficient design whose figures (0123456789) and punctuation sit well. Its kerning tightens
pairs like AV, To, Ye and LT; its ligatures join fi, fl, ff, ffi and ffl; and its accents
serve a na\"\i ve r\'esum\'e as well as a fa\c{c}ade, at \textit{any} size:
{\small small,} {\large large,} {\Large larger.}
\end{document}
TEX
start=$(date +%s%N)
pdflatex -interaction=nonstopmode proof.tex >pdflatex.txt 2>&1 || {
  echo "pdflatex failed; see $demo/proof.log" >&2
  exit 1
}
first=$(( ($(date +%s%N) - start) / 1000000 ))
pdftoppm -png -r 150 -singlefile proof.pdf proof

echo "pdflatex, METAFONT making every font on the way: ${first} ms"
echo "TEXMF tree:   $TEXMFHOME"
echo "proof page:   $demo/proof.pdf"
echo "picture:      $demo/proof.png"

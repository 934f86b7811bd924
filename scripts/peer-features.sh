#!/usr/bin/env bash
# Small capitals and old-style figures from KORVEL beside otftotfm's, for one
# font: korvel-latex installs the family into a TEXMF tree of its own,
# otftotfm makes the same faces (kerning, ligatures, smcp, onum) in a working
# folder, and pdflatex sets one page with the same lines in both halves,
# rendered to features-peer.png. Everything it writes is below the folder
# given, else out/peer-features/. It needs otftotfm (Debian: lcdf-typetools);
# korvel-latex is built unless KORVEL_LATEX names one.
#
#   bash scripts/peer-features.sh [DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
font=/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf
dir="$(realpath -m "${1:-$root/out/peer-features}")"

for tool in otftotfm pdflatex pdftoppm; do
  command -v "$tool" >/dev/null || { echo "please install $tool" >&2; exit 1; }
done
# Only what this script makes is removed: the folder itself may hold more.
rm -rf "$dir/korvel-texmf" "$dir/texmf-var" "$dir/texmf-config" "$dir/page" "$dir/features-peer.png"
mkdir -p "$dir"
if [ -z "${KORVEL_LATEX:-}" ]; then
  cmake -S "$root" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        -DKORVEL_BENCHMARK=OFF >/dev/null
  cmake --build "$dir/build" -j6 --target korvel-latex >/dev/null
  KORVEL_LATEX="$dir/build/korvel-latex"
fi

# KORVEL: the family into its own tree, which TeX searches as TEXMFHOME;
# what TeX makes or caches (TFM and PK files) stays below $dir too.
export TEXMFHOME="$dir/korvel-texmf" TEXMFVAR="$dir/texmf-var" TEXMFCONFIG="$dir/texmf-config"
"$KORVEL_LATEX" --texmf "$TEXMFHOME" "$font" >"$dir/korvel-latex.txt"

# otftotfm: TFM, VF, encoding and map files in the working folder, where
# pdflatex finds them. Its T1 faces use ec.enc; its TS1 face, which only
# \oldstylenums reads, is the ten figures at codes 48 to 57.
work="$dir/page"
mkdir -p "$work"
cd "$work"
{
  echo "/PeerFigures ["
  for ((code = 0; code < 256; code++)); do
    case $code in
      48) echo "/zero /one /two /three /four /five /six /seven /eight /nine" ;;
      49|5[0-7]) ;;
      *) echo "/.notdef" ;;
    esac
  done
  echo "] def"
} >figures.enc
peer() { # NAME OPTION...
  local name="$1"; shift
  otftotfm -q --map-file=otftotfm.map "$@" "$font" "$name" >>otftotfm.txt 2>&1
}
peer otft-notoserif-t1 -e ec -fkern -fliga
peer otft-notoserif-sc-t1 -e ec -fkern -fliga -fsmcp
peer otft-notoserif-osf-t1 -e ec -fkern -fliga -fonum
peer otft-notoserif-osf-ts1 -e figures.enc -fonum

# pdfTeX 1.40.24 embeds no TrueType font whose OS/2 table is of version 4
# ("unknown version of OS/2 table"), yet version 4 has the fields of
# version 3 in the same places. The map lines name the font by its file
# name, so a copy here, with the version field saying 3 and every other byte
# as it was, is what pdfTeX embeds.
table_offset() { # FILE TAG: where the table starts in the file
  local count i
  count=$(od -An -tu2 --endian=big -j4 -N2 "$1" | tr -d ' ')
  for ((i = 0; i < count; i++)); do
    if [ "$(dd if="$1" bs=1 skip=$((12 + 16 * i)) count=4 2>/dev/null)" = "$2" ]; then
      od -An -tu4 --endian=big -j$((12 + 16 * i + 8)) -N4 "$1" | tr -d ' '
      return
    fi
  done
  echo "no table $2 in $1" >&2
  return 1
}
cp "$font" . && chmod u+w "$(basename "$font")"
os2=$(table_offset "$(basename "$font")" OS/2)
printf '\000\003' | dd of="$(basename "$font")" bs=1 seek="$os2" conv=notrunc 2>/dev/null

cat >t1otft-notoserif.fd <<'TEX'
\DeclareFontFamily{T1}{otft-notoserif}{}
\DeclareFontShape{T1}{otft-notoserif}{m}{n}{<-> otft-notoserif-t1}{}
\DeclareFontShape{T1}{otft-notoserif}{m}{sc}{<-> otft-notoserif-sc-t1}{}
TEX
cat >t1otft-notoserif-osf.fd <<'TEX'
\DeclareFontFamily{T1}{otft-notoserif-osf}{}
\DeclareFontShape{T1}{otft-notoserif-osf}{m}{n}{<-> otft-notoserif-osf-t1}{}
TEX
cat >ts1otft-notoserif.fd <<'TEX'
\DeclareFontFamily{TS1}{otft-notoserif}{}
\DeclareFontShape{TS1}{otft-notoserif}{m}{n}{<-> otft-notoserif-osf-ts1}{}
TEX

# The page: the same lines twice, as a LaTeX user types them; #1 is the
# family of old-style figures.
cat >features.tex <<'TEX'
\documentclass[12pt]{article}
\setlength\paperwidth{15cm}\setlength\paperheight{8.9cm}
\setlength\pdfpagewidth{\paperwidth}\setlength\pdfpageheight{\paperheight}
\setlength\textwidth{14cm}\setlength\oddsidemargin{-2.04cm}\setlength\topmargin{-2.24cm}
\setlength\textheight{8.3cm}\setlength\headheight{0pt}\setlength\headsep{0pt}
\usepackage{korvel-notoserif}
\pdfmapfile{=otftotfm.map}
\DeclareEncodingSubset{TS1}{otft-notoserif}{0}
\tracinglostchars=1
\pagestyle{empty}\setlength\parindent{0pt}\setlength\parskip{2pt}
\newcommand\sample[1]{%
  \textsc{Small Caps Office} \quad \oldstylenums{1984} \quad \textsc{The Year 1984}\par
  {\fontfamily{#1}\selectfont Old-style: 0123456789, in 1984 it paid 2,357 francs.}\par
  Lining: 0123456789, in 1984 it paid 2,357 francs.\par
  AV To office fi ffl WAVE Ta Ye \quad not joined: A{}V T{}o of{}f{}ice\par
  The office staff flew to Avignon in {\fontfamily{#1}\selectfont 1984} to review
  the \textsc{Waffle} typeface, a fine and efficient design.\par}
\begin{document}
{\small KORVEL: korvel-latex; METAFONT, PK bitmaps at 600 dpi}\par
\sample{korvel-notoserif-osf}
\vspace{4pt}\hrule\vspace{4pt}
\fontfamily{otft-notoserif}\selectfont
{\small otftotfm -fkern -fliga -fsmcp / -fonum -e ec; TrueType outlines}\par
\sample{otft-notoserif-osf}
\end{document}
TEX
pdflatex -interaction=nonstopmode features.tex >pdflatex.txt 2>&1 || {
  echo "pdflatex failed; see $work/features.log" >&2
  exit 1
}
if grep -q "Font shape .* undefined\|Missing character" features.log; then
  echo "font substitution or missing characters; see $work/features.log" >&2
  exit 1
fi
pdftoppm -png -r 120 -singlefile features.pdf "$dir/features-peer"
echo "page:    $work/features.pdf"
echo "picture: $dir/features-peer.png"

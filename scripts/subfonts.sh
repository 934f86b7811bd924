#!/usr/bin/env bash
# Turns a whole font into TeX subfonts of 256 characters: one export list and
# one METAFONT file per 256-value block of Unicode values the font maps.
#
#   scripts/subfonts.sh <font file> <prefix> [korvel options]
#
# Block XX holds U+XX00 to U+XXFF, each under the code of its low byte. Its
# list is <prefix>XX.ttc and its METAFONT file <prefix>XX.mf, XX the block
# number in lower-case hexadecimal of two digits at least (<prefix>00,
# <prefix>4e, <prefix>1d4): the names TeX's CJK package gives Unicode
# subfonts. Blocks without a mapped character are left out. Each run's
# transcript goes to <prefix>XX.out. The options are passed to every run of
# korvel (-SIZE, -NOKERN, -FACE ...).
#
# korvel and korvel-charmap are taken from $KORVEL and $KORVEL_CHARMAP when
# set, else from this script's folder (installed as bin/korvel-subfonts),
# else from ../build beside it (a source tree), else from the PATH.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <font file> <prefix> [korvel options]" >&2
  exit 2
fi
font=$1
prefix=$2
shift 2

here=$(dirname "$0")
find_tool() {
  local name=$1
  for candidate in "$here/$name" "$here/../build/$name"; do
    if [ -x "$candidate" ] && [ ! -d "$candidate" ]; then echo "$candidate"; return; fi
  done
  echo "$name"
}
korvel=${KORVEL:-$(find_tool korvel)}
charmap=${KORVEL_CHARMAP:-$(find_tool korvel-charmap)}

# -FACE picks the face of a collection for the list of values as well.
face=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  word=${args[i]^^}
  if [[ $word == -FACE* ]] && ((i + 1 < ${#args[@]})); then face=(-FACE "${args[i + 1]}"); fi
done

codes=$(mktemp)
trap 'rm -f "$codes"' EXIT
if ! "$charmap" "$font" "${face[@]}" > "$codes"; then
  cat "$codes"
  exit 1
fi

# One list per block, in the order of the values; the block names, one a
# line, go to $codes.blocks.
awk -v prefix="$prefix" -v blocks="$codes.blocks" '
  function hexvalue(text,    v, i) {
    v = 0
    for (i = 1; i <= length(text); i++) v = v * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
    return v
  }
  {
    value = hexvalue($1)
    high = int(value / 256)
    block = sprintf("%02x", high)
    if (block != current) {
      if (current != "") close(file)
      current = block
      file = prefix block ".ttc"
      print block > blocks
      printf ";;Unicode U+%04X to U+%04X\n", high * 256, high * 256 + 255 > file
    }
    printf "%d $%s\n", value % 256, $1 > file
  }' "$codes"
trap 'rm -f "$codes" "$codes.blocks"' EXIT
blocks=()
[ -f "$codes.blocks" ] && mapfile -t blocks < "$codes.blocks"

# A block whose characters are all blanks (a block holding only U+0020)
# makes no METAFONT font: it is left out with a note.
made=0
for block in "${blocks[@]}"; do
  name=$prefix$block
  status=0
  "$korvel" "$font" "$name.mf" -TTC "$name.ttc" "$@" > "$name.out" || status=$?
  if [ $status -eq 1 ] && [ "$(tail -n 1 "$name.out")" = "ERROR: no exported character has a height!" ]; then
    echo "$name: no character with a height, left out"
    rm -f "$name.ttc" "$name.out"
    continue
  fi
  if [ $status -ne 0 ]; then
    tail -n 3 "$name.out"
    echo "subfonts: $name.mf failed (status $status), see $name.out" >&2
    exit 1
  fi
  made=$((made + 1))
  echo "$name.mf: $(($(grep -c '' "$name.ttc") - 1)) characters"
done
echo "$made subfonts"

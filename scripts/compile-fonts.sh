#!/usr/bin/env bash
# Converts every installed TrueType and CFF (.otf) font of the Debian font
# packages below, and the first face of each collection (.ttc),
# with encodings/latin1.ttc and compiles the result with METAFONT (mode
# ljfour), several fonts at a time. A font fails when korvel does not end
# with status 0, when METAFONT does not, or when METAFONT's log holds a line
# that starts with "! ". A font none of whose Latin-1 characters has ink is
# refused by korvel ("no exported character has a height") and counted
# apart. Prints one line per failure and the counts; the status is 1 when a
# font failed, 77 when METAFONT or every font is missing.
#
#   bash scripts/compile-fonts.sh [korvel executable] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."

korvel=$(realpath "${1:-build/korvel}")
jobs=${2:-$(nproc)}
packages=(fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-freefont-ttf fonts-noto-core
          fonts-texgyre fonts-lmodern fonts-noto-cjk)
list=$(realpath encodings/latin1.ttc)
command -v mf >/dev/null || { echo "mf not found (Debian package texlive-binaries)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One font in a folder of its own, linked in under a relative name; the
# .mf file and the scratch file named after it land in that folder.
compile_one() {
  local font=$1 dir
  dir=$(mktemp -d -p "$work")
  ln -s "$font" "$dir/font.ttf"
  cp "$list" "$dir/list.ttc"
  cd "$dir"
  local status=0
  "$korvel" font.ttf out.mf -TTC list.ttc >korvel.txt 2>&1 || status=$?
  if [ "$status" -eq 1 ] && grep -aq '^ERROR: no exported character has a height!' korvel.txt; then
    # A font without one Latin-1 character that has ink (a Yi or a Tamil
    # supplement font whose glyph 0 is empty): the refusal is the answer.
    echo "NONE $font"
    return
  fi
  if [ "$status" -ne 0 ]; then
    echo "FAIL $font: korvel status $status: $(tail -n 3 korvel.txt | tr '\n' ' ')"
    return
  fi
  mf '\mode=ljfour; batchmode; input out' </dev/null >mf.txt 2>&1 || status=$?
  local errors
  errors=$(grep '^! ' out.log 2>/dev/null | sort | uniq -c | tr '\n' ' ' || true)
  if [ "$status" -ne 0 ] || [ -n "$errors" ]; then
    echo "FAIL $font: METAFONT status $status: $errors"
    return
  fi
  echo "OK $font"
  cd "$work" && rm -rf "$dir"
}
export -f compile_one
export korvel list work

fonts=$(dpkg -L "${packages[@]}" 2>/dev/null | grep -E '\.(ttf|otf|ttc)$' | sort -u || true)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    echo "note: $p is not installed"
done
[ -n "$fonts" ] || { echo "no fonts found"; exit 77; }

results=$(printf '%s\n' "$fonts" | xargs -P "$jobs" -I{} bash -c 'compile_one "$1"' _ {})
grep -a '^FAIL' <<<"$results" || true
ok=$(grep -ac '^OK' <<<"$results" || true)
failed=$(grep -ac '^FAIL' <<<"$results" || true)
none=$(grep -ac '^NONE' <<<"$results" || true)
grep -a '^NONE' <<<"$results" | sed 's/^NONE /no Latin-1 character with ink: /' || true
echo "$((ok + failed + none)) fonts: $ok convert and compile without errors, $none have no Latin-1" \
     "character with ink, $failed fail"
[ "$failed" -eq 0 ]

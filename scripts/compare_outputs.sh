#!/usr/bin/env bash
# Converts every installed font of the Debian font packages used as
# references (TrueType, CFF and the first face of each collection) with each
# standard export list, with and without -NOKERN and -TEXT, by two korvel
# executables, and reports every run whose .mf file, scratch file or
# transcript differs. The new one also runs without -EXP (its records in
# memory), which must give the same .mf file and transcript.
#   scripts/compare_outputs.sh OLD_KORVEL NEW_KORVEL [JOBS]
set -uo pipefail
old=$(realpath "${1:?usage: compare_outputs.sh OLD NEW [JOBS]}")
new=$(realpath "${2:?usage: compare_outputs.sh OLD NEW [JOBS]}")
jobs=${3:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/encodings/{ascii,latin1,t1}.ttc "$work/"
packages=(fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-freefont-ttf fonts-noto-core
          fonts-texgyre fonts-lmodern fonts-noto-cjk fonts-urw-base35)

# Every run of one font, in a folder of its own; one line per run.
compare_font() {
  local font=$1 dir list kern text same
  dir=$(mktemp -d -p "$work")
  ln -s "$font" "$dir/font.ttf"
  cp "$work"/*.ttc "$dir/"
  cd "$dir" || return
  for list in ascii latin1 t1; do
    for kern in "" -NOKERN; do
      for text in "" -TEXT; do
        "$old" font.ttf old.mf -TTC $list.ttc -EXP old.exp $kern $text >old.txt 2>&1; echo "status $?" >>old.txt
        "$new" font.ttf new.mf -TTC $list.ttc -EXP new.exp $kern $text >new.txt 2>&1; echo "status $?" >>new.txt
        "$new" font.ttf mem.mf -TTC $list.ttc $kern $text >mem.txt 2>&1; echo "status $?" >>mem.txt
        same=yes
        cmp -s <(sed 's/OLD\.\(MF\|EXP\)/X/g' old.txt) <(sed 's/NEW\.\(MF\|EXP\)/X/g' new.txt) || same=no
        cmp -s <(sed 's/OLD\.\(MF\|EXP\)/X/g' old.txt) <(sed 's/MEM\.MF/X/g' mem.txt) || same=no
        if [ -f old.mf ] || [ -f mem.mf ]; then cmp -s old.mf mem.mf || same=no; fi
        for kind in mf exp; do
          if [ -f old.$kind ] || [ -f new.$kind ]; then cmp -s old.$kind new.$kind || same=no; fi
        done
        if [ $same = yes ]; then echo "SAME"; else echo "DIFFERS: $font $list $kern $text"; fi
        rm -f old.mf new.mf mem.mf old.exp new.exp
      done
    done
  done
  cd "$work" && rm -rf "$dir"
}
export -f compare_font
export old new work

fonts=$(dpkg -L "${packages[@]}" 2>/dev/null | grep -E '\.(ttf|otf|ttc)$' | sort -u)
results=$(printf '%s\n' "$fonts" | xargs -P "$jobs" -I{} bash -c 'compare_font "$1"' _ {})
grep -a '^DIFFERS' <<<"$results"
runs=$(grep -c . <<<"$results")
differ=$(grep -ac '^DIFFERS' <<<"$results")
echo "$(wc -l <<<"$fonts") fonts, $runs runs, $differ differ"
[ "$differ" -eq 0 ]

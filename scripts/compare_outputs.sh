#!/usr/bin/env bash
# Converts every installed font of the Debian font packages used as
# references with each standard export list, with and without -NOKERN, by
# two korvel executables, and reports every .mf (and transcript) that differs.
#   scripts/compare_outputs.sh OLD_KORVEL NEW_KORVEL
set -uo pipefail
old=$(realpath "${1:?usage: compare_outputs.sh OLD NEW}")
new=$(realpath "${2:?usage: compare_outputs.sh OLD NEW}")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/encodings/{ascii,latin1,t1}.ttc "$work/"
fonts=$(ls /usr/share/fonts/truetype/dejavu/*.ttf /usr/share/fonts/truetype/liberation2/*.ttf \
           /usr/share/fonts/truetype/freefont/*.ttf /usr/share/fonts/truetype/noto/*.ttf 2>/dev/null)
runs=0 differ=0
for font in $fonts; do
  ln -sf "$font" "$work/font.ttf"
  for list in ascii latin1 t1; do
    for kern in "" -NOKERN; do
      (cd "$work"; "$old" font.ttf old.mf -TTC $list.ttc -EXP old.exp $kern >old.txt 2>&1; echo "status $?" >>old.txt)
      (cd "$work"; "$new" font.ttf new.mf -TTC $list.ttc -EXP new.exp $kern >new.txt 2>&1; echo "status $?" >>new.txt)
      runs=$((runs + 1))
      same=yes
      cmp -s <(sed 's/OLD\.\(MF\|EXP\)/X/g' "$work/old.txt") <(sed 's/NEW\.\(MF\|EXP\)/X/g' "$work/new.txt") || same=no
      if [ -f "$work/old.mf" ] || [ -f "$work/new.mf" ]; then
        cmp -s "$work/old.mf" "$work/new.mf" || same=no
      fi
      if [ $same = no ]; then
        echo "DIFFERS: $font $list $kern"; differ=$((differ + 1))
      fi
      rm -f "$work"/old.mf "$work"/new.mf
    done
  done
done
echo "$runs runs, $differ differ"
[ "$differ" -eq 0 ]

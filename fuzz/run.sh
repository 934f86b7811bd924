#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz, writes the seed corpora and runs
# each target for the given number of seconds; any finding (a crash, a
# sanitizer report, an undefined outcome, a timeout or an out-of-memory)
# fails the script.
#   fuzz/run.sh SECONDS [JOBS]
# JOBS > 1 runs that many fuzzing processes per target (-fork), both
# targets at the same time. Corpora grow in build-fuzz/corpus-*; findings
# are written to build-fuzz/findings/ (KORVEL_FUZZ_TREE names another tree).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [JOBS]}
jobs=${2:-1}
tree=${KORVEL_FUZZ_TREE:-build-fuzz}

cmake -S . -B "$tree" -DCMAKE_CXX_COMPILER=clang++ -DKORVEL_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tree" -j"$(nproc)" --target fuzz_font fuzz_export_list make_seeds >/dev/null

real_fonts=()
for f in /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf \
         /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
         /usr/share/fonts/truetype/freefont/FreeMono.ttf; do
  [ -f "$f" ] && real_fonts+=("$f")
done
mkdir -p "$tree/seeds-font" "$tree/seeds-list" "$tree/corpus-font" "$tree/corpus-list" "$tree/findings"
"$tree/fuzz/make_seeds" "$tree/seeds-font" "$tree/seeds-list" "${real_fonts[@]}"
cp encodings/*.ttc "$tree/seeds-list/"

# The memory limit is 256 MiB of resident memory, so that an input whose
# memory grows with the file is caught. AddressSanitizer's quarantine of
# freed blocks (256 MiB by default) would fill that limit by itself within
# a minute, so it is kept small.
export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1:quarantine_size_mb=16
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

run_target() {
  local target=$1 corpus=$2 seeds=$3 max_len=$4 dict=$5
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=256 -malloc_limit_mb=256 -max_len="$max_len" -dict="$dict"
              -artifact_prefix="$tree/findings/$target-" -print_final_stats=1)
  if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0); fi
  "$tree/fuzz/$target" "${args[@]}" "$corpus" "$seeds" >"$tree/$target.log" 2>&1
}

status=0
run_target fuzz_font "$tree/corpus-font" "$tree/seeds-font" 65536 fuzz/font.dict & font_pid=$!
run_target fuzz_export_list "$tree/corpus-list" "$tree/seeds-list" 4096 fuzz/export_list.dict & list_pid=$!
wait $font_pid || { echo "fuzz_font: finding, see $tree/fuzz_font.log" >&2; status=1; }
wait $list_pid || { echo "fuzz_export_list: finding, see $tree/fuzz_export_list.log" >&2; status=1; }
for target in fuzz_font fuzz_export_list; do
  grep -E '^#[0-9]+.*(DONE|cov:)' "$tree/$target.log" | tail -1 | sed "s/^/$target: /"
done
exit $status

#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz, writes the seed corpora and runs
# each target for the given number of seconds, at most PARALLEL targets at a
# time (one process each); any finding (a crash, a sanitizer report, an
# undefined outcome, a timeout or an out-of-memory) fails the script.
#   fuzz/run.sh SECONDS [TARGET ...]
# Targets: fuzz_font fuzz_export_list fuzz_gpos fuzz_gsub fuzz_cff
# fuzz_cmap12 (default all). Environment:
#   KORVEL_FUZZ_PARALLEL  targets fuzzed at once (default 3)
#   KORVEL_FUZZ_KEEP_GOING=1  a target that stops on a finding is started
#     again until its time is up (a campaign), and the findings are counted
#   KORVEL_FUZZ_TREE  the build tree (default build-fuzz)
# Corpora grow in build-fuzz/corpus/<target>; findings are written to
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET ...]}
shift
all=(fuzz_font fuzz_export_list fuzz_gpos fuzz_gsub fuzz_cff fuzz_cmap12)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
parallel=${KORVEL_FUZZ_PARALLEL:-3}
keep_going=${KORVEL_FUZZ_KEEP_GOING:-0}
tree=${KORVEL_FUZZ_TREE:-build-fuzz}

cmake -S . -B "$tree" -DCMAKE_CXX_COMPILER=clang++ -DKORVEL_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tree" -j6 --target "${targets[@]}" make_seeds >/dev/null

# Seeds: the built fonts, cuts of installed fonts, the tables of installed
# fonts and of the corpus fonts (hostile ones included).
real_fonts=()
for f in /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf \
         /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
         /usr/share/fonts/truetype/freefont/FreeMono.ttf \
         /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf \
         /usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf \
         /usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf \
         /usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf \
         tests/corpus/*.ttf tests/corpus/*.otf; do
  [ -f "$f" ] && real_fonts+=("$f")
done
mkdir -p "$tree/seeds" "$tree/corpus" "$tree/findings"
"$tree/fuzz/make_seeds" "$tree/seeds" "${real_fonts[@]}"
cp encodings/*.ttc "$tree/seeds/list/"

# The memory limit is 256 MiB of resident memory, so that an input whose
# memory grows with the file is caught. AddressSanitizer's quarantine of
# freed blocks (256 MiB by default) would fill that limit by itself within
# a minute, so it is kept small.
export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1:quarantine_size_mb=16
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

# Seeds, longest input and timeout of each target. The table targets take
# inputs of up to 1 MiB, as large as the hostile fonts they must find, and
# time out at 25 s: the sanitizers make a run some 15 times slower, and an
# export as large as a 1 MiB font may draw (half its bytes in segments)
# takes 1.5 s without them.
seeds_of() { case $1 in fuzz_font) echo font ;; fuzz_export_list) echo list ;; *) echo "${1#fuzz_}" ;; esac; }
max_len_of() { case $1 in fuzz_font) echo 65536 ;; fuzz_export_list) echo 4096 ;; *) echo 1048576 ;; esac; }
timeout_of() { case $1 in fuzz_font|fuzz_export_list) echo 20 ;; *) echo 25 ;; esac; }
dict_of() { case $1 in fuzz_export_list) echo fuzz/export_list.dict ;; *) echo fuzz/font.dict ;; esac; }

# One target for its time; with KEEP_GOING, started again after each
# finding until the time is up. Returns 1 when there was a finding.
run_target() {
  local target=$1 corpus="$tree/corpus/$1" log="$tree/$1.log" end=$((SECONDS + seconds)) found=0
  mkdir -p "$corpus"
  : >"$log"
  while :; do
    local left=$((end - SECONDS))
    [ "$left" -gt 0 ] || break
    if "$tree/fuzz/$target" -max_total_time="$left" -timeout="$(timeout_of "$target")" -rss_limit_mb=256 \
         -malloc_limit_mb=256 -max_len="$(max_len_of "$target")" -dict="$(dict_of "$target")" \
         -artifact_prefix="$tree/findings/$target-" -print_final_stats=1 \
         "$corpus" "$tree/seeds/$(seeds_of "$target")" >>"$log" 2>&1; then
      break
    fi
    found=$((found + 1))
    [ "$keep_going" = 1 ] || break
  done
  echo "$found" >"$tree/$target.findings"
  [ "$found" = 0 ]
}

status=0
finish() {
  local pid=$1 target=$2
  wait "$pid" || { echo "$target: finding, see $tree/$target.log" >&2; status=1; }
}
pids=()
names=()
for target in "${targets[@]}"; do
  while [ ${#pids[@]} -ge "$parallel" ]; do
    finish "${pids[0]}" "${names[0]}"
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  done
  run_target "$target" &
  pids+=($!)
  names+=("$target")
done
for k in "${!pids[@]}"; do finish "${pids[$k]}" "${names[$k]}"; done
for target in "${targets[@]}"; do
  runs=$(grep -c '^stat::number_of_executed_units' "$tree/$target.log" || true)
  execs=$(awk '/^stat::number_of_executed_units/ {s += $NF} END {print s + 0}' "$tree/$target.log")
  last=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$tree/$target.log" | tail -1 || true)
  echo "$target: $execs runs in $runs session(s), $(cat "$tree/$target.findings") finding(s); $last"
done
exit $status

#!/usr/bin/env bash
# Builds everything and runs every test: the suite in the normal build and
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then each
# fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# Any sanitizer report stops the process that made it, so the test fails.
export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)"
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"

# Every fuzz target, three at a time, in about the time given for all of
# them (a minute unless KORVEL_FUZZ_SECONDS says otherwise), each at least
# ten seconds.
fuzz_total=${KORVEL_FUZZ_SECONDS:-60}
bash fuzz/run.sh $((fuzz_total / 2 > 10 ? fuzz_total / 2 : 10))

#!/usr/bin/env bash
# Records the current program's outcome for every corpus font in
# tests/corpus/expected.txt (run after a change that is meant to alter
# conversions, then review the difference).
#   bash tests/corpus/update.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" -j8 --target korvel korvel_tests >/dev/null
KORVEL_UPDATE_CORPUS=1 "$build/tests/korvel_tests" --gtest_filter=Corpus.* >/dev/null
git diff --stat -- tests/corpus/expected.txt

#!/usr/bin/env bash
# A long local fuzzing campaign: each target for SECONDS seconds (default
# 1800), four targets at a time with one process each, a target that stops
# on a finding started again until its time is up. The corpora in
# build-fuzz/corpus/ carry over from one campaign to the next; findings go
# to build-fuzz/findings/.
#   fuzz/campaign.sh [SECONDS] [TARGET ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
[ $# -gt 0 ] && shift
KORVEL_FUZZ_PARALLEL=4 KORVEL_FUZZ_KEEP_GOING=1 exec bash fuzz/run.sh "$seconds" "$@"

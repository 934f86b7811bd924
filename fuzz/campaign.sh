#!/usr/bin/env bash
# A long local fuzzing campaign: both targets at once, each with JOBS
# fuzzing processes, for SECONDS seconds (default 1800 and 5). The corpora
# in build-fuzz/corpus-* carry over from one campaign to the next.
#   fuzz/campaign.sh [SECONDS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash fuzz/run.sh "${1:-1800}" "${2:-5}"

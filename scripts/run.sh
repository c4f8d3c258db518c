#!/usr/bin/env bash
# Set up, build and start one program: layoutpad (default), arrowgram or tenderkit.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-layoutpad}
case "$program" in layoutpad|arrowgram|tenderkit) ;; *) echo "unknown program: $program" >&2; exit 2;; esac
bash "$here/scripts/setup.sh"
cmake --build "$here/build" --target "$program"
exec "$here/build/bin/$program"

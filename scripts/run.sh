#!/usr/bin/env bash
# Set up, build and start one program: layoutpad (default), arrowgram or tenderkit.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-layoutpad}
case "$program" in layoutpad|arrowgram|tenderkit) ;; *) echo "unknown program: $program" >&2; exit 2;; esac
bash "$here/scripts/setup.sh"
# All three: tenderkit starts the other two from the same program folder.
cmake --build "$here/build" --target layoutpad arrowgram tenderkit
exec "$here/build/bin/$program"

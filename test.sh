#!/usr/bin/env bash
# Installs what is missing, builds everything, then runs every test:  ./test.sh [ctest args]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
cd "${VE_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)" "$@"

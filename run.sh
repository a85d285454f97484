#!/usr/bin/env bash
# Installs what is missing, builds, then runs the engine:  ./run.sh [file] [switches]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" vorn >/dev/null
# No file named: show the command line until a bundled example exists.
[ $# -eq 0 ] && set -- --help
exec "$root/build/app/vorn" "$@"

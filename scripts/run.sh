#!/usr/bin/env bash
# Sets everything up, builds and starts the tool.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" build
exec "$root/build/quillbit" "$@"

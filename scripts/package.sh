#!/usr/bin/env bash
# Builds the Debian package build/quillbit_<version>_<arch>.deb with CPack.
# Install it with: sudo apt install ./build/quillbit_*.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# setup.sh brings dpkg-shlibdeps (dpkg-dev), which reads the dependencies
# from the program, and `file`, with which CPack finds the programs.
"$root/scripts/setup.sh" build
cd "$root/build"
rm -f quillbit_*.deb
cpack --config CPackConfig.cmake
ls -l "$root"/build/quillbit_*.deb

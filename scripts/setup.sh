#!/usr/bin/env bash
# Installs the Debian packages the tool needs when any is missing, then
# configures and builds into the given build folder (default: build).
# Usage: scripts/setup.sh [build-dir] [extra cmake options...]
# QUILLBIT_PACKAGES adds packages to install; QUILLBIT_TARGETS builds only
# the named targets instead of everything.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
shift || true

packages=(cmake g++ make qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libgl-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core)
# Fonts rendered from desktop fonts: FreeType, the installed fonts through
# fontconfig, and bitmap fonts (PCF) for the tests.
packages+=(libfreetype-dev libfontconfig-dev xfonts-base)
# The packaging test: the validators, the MIME database, the manual page
# viewer, dpkg-shlibdeps and `file` for CPack's .deb.
packages+=(desktop-file-utils appstream libxml2-utils shared-mime-info man-db dpkg-dev file)
read -r -a extra <<< "${QUILLBIT_PACKAGES:-}"
packages+=("${extra[@]}")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ccache, when the machine has it, makes rebuilds in several work trees cheap.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$root/$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
targets=()
for t in ${QUILLBIT_TARGETS:-}; do
    targets+=(--target "$t")
done
cmake --build "$root/$build" -j"$(nproc)" "${targets[@]}"

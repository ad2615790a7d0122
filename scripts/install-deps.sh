#!/bin/sh
# Installs the Debian packages that building, running and testing Tabulon need,
# skipping those already present. Runs apt-get directly as root, else through sudo.
set -e
packages="cmake make g++ ccache pkg-config libncurses-dev libchafa-dev libfreetype-dev
libfontconfig-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
libglib2.0-dev clang libclang-rt-14-dev tmux python3-dbfread python3-pil shapelib gdal-bin giflib-tools libgif-dev"
missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing

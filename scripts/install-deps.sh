#!/bin/sh
# Installs the Debian 12 ("bookworm") packages of a set, skipping those already
# present. Runs apt-get directly as root, else through sudo.
#
#   scripts/install-deps.sh run     building and running the editor (make run, make build, make install)
#   scripts/install-deps.sh test    run's, and the tests' and fuzzers' tools (make test, .ci/run)
#   scripts/install-deps.sh bench   run's, and Google Benchmark (make bench)
#   scripts/install-deps.sh all     every set
set -e

# python3-minimal: make-sample.py, should the committed sample need making again.
run="cmake make g++ pkg-config libncurses-dev libchafa-dev libglib2.0-dev libfreetype-dev
libfontconfig-dev fonts-dejavu-core python3-minimal"
# GoogleTest; ccache for quick rebuilds; tmux for the end-to-end tests; other
# readers of the files the program writes (dbfread, Pillow, shapelib's dbfdump,
# GDAL's ogrinfo, giflib); python3-dbf and GDAL's ogr2ogr make tables of other
# writers at test time; clang and its libFuzzer runtime for the fuzz targets.
test="libgtest-dev libgmock-dev ccache tmux python3-dbfread python3-dbf python3-pil shapelib gdal-bin giflib-tools
libgif-dev clang libclang-rt-14-dev"
bench="libbenchmark-dev"

set_name=${1:-run}
case $set_name in
    run) packages="$run" ;;
    test) packages="$run $test" ;;
    bench) packages="$run $bench" ;;
    all) packages="$run $test $bench" ;;
    *) echo "usage: $0 [run|test|bench|all]" >&2; exit 2 ;;
esac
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

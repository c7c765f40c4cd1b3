#!/usr/bin/env bash
# Installs what the machine lacks, builds the suite, writes the built-in
# test chart as a raw frame and converts it with every program. The results
# are left in sample/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --for=demo
cmake --preset default >/dev/null
cmake --build --preset default
bin=build/default
mkdir -p sample
cd sample
../$bin/tools/makeframe --chart chart.img
../$bin/huecast/huecast -v chart.img chart-colour.bmp
../$bin/greycast/greycast -v chart.img chart-grey.bmp
../$bin/greycast/greycast -s -S chart.img chart-small.bmp
../$bin/wrapcast/wrapcast -v chart.img chart.nvr
ls -l

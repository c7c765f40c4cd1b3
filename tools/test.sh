#!/usr/bin/env bash
# Installs what the machine lacks, builds the suite and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --for=test
cmake --workflow --preset test

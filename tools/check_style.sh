#!/usr/bin/env bash
# Checks the style the tree keeps: every tracked C and C++ file laid out as
# clang-format lays it out (.clang-format), and no clang-tidy finding
# (.clang-tidy, every warning an error) in the project's sources and headers.
#
#   tools/check_style.sh [BUILD_DIR]
#
# BUILD_DIR (default build/default) supplies compile_commands.json and is
# configured with the default preset when it has none. The benchmarks are
# checked through build/bench, configured with the bench preset when missing
# (needs libbenchmark). Exits non-zero on the first check with a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}

echo "clang-format: tracked *.cpp *.h *.c files"
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror

# Runs clang-tidy over the sources under the named folders, with the compile
# commands of the build directory; only the findings are shown.
tidy() {
  local db=$1 preset=$2
  shift 2
  local folders="^$PWD/($(IFS='|' && echo "$*"))/"
  [ -f "$db/compile_commands.json" ] || cmake --preset "$preset" -B "$db" >/dev/null
  echo "clang-tidy ($db): $*"
  run-clang-tidy -p "$db" -j "$(nproc)" -quiet -header-filter="$folders" "$folders" 2>&1 |
    { grep -v -e '^clang-tidy' -e 'warnings\? generated\.$' || true; }
}

tidy "$build" default common huecast greycast wrapcast probecast capi tools fuzz tests
tidy build/bench bench bench
echo "style: no findings"

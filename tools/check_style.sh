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

# The flow of the folders: the cores and the encoders never reach into the
# shell, nor write to a stream. Prints each offending line of the files
# named on standard input (one a line) and fails when there is one.
layering() {
  local found=0 file
  while IFS= read -r file; do
    if grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"shell/' "$file"; then found=1; fi
    if grep -Hn -E '\b(printf|fprintf|puts|fputs|perror|std::cout|std::cerr|stdout|stderr)\b' \
        "$file" | grep -v -E '(snprintf|vsnprintf)\(' | grep -v -E '^[^:]*:[0-9]+:[[:space:]]*//'; then
      found=1
    fi
  done
  return "$found"
}

# The rule's own check: a planted include of the shell is refused.
planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
mkdir -p "$planted/core"
printf '#include "shell/file_io.h"\n' >"$planted/core/planted.h"
if echo "$planted/core/planted.h" | layering >/dev/null; then
  echo "layering: a planted include of shell/ from core/ went unnoticed" >&2
  exit 1
fi

echo "layering: core/ and formats/ include nothing of shell/ and write to no stream"
git ls-files 'core/*.cpp' 'core/*.h' 'formats/*.cpp' 'formats/*.h' | grep -v '_test\.cpp$' | layering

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

tidy "$build" default core formats shell testing huecast greycast wrapcast probecast capi python tools fuzz tests
tidy build/bench bench bench
echo "style: no findings"

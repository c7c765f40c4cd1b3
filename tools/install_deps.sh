#!/usr/bin/env bash
# Installs the Debian packages that one command of the suite needs, those a
# machine lacks only (apt-get, as root or through sudo):
#   --for=demo  the build of the default preset (tools/demo.sh)
#   --for=test  that build, the tools its tests read pictures and pages
#               with, and the Python module's build and tests (tools/test.sh)
#   --for=ci    besides, the further checks of .ci/run: clang with its
#               sanitizer runtime, clang-format and clang-tidy, Google
#               Benchmark and valgrind, mingw-w64 and wine, emscripten,
#               Node.js and chromium, the Debian packaging tools
set -euo pipefail

usage() {
  echo "usage: install_deps.sh --for=demo|test|ci" >&2
  exit 1
}

[ "$#" -eq 1 ] || usage
case "$1" in
  --for=demo | --for=test | --for=ci) purpose=${1#--for=} ;;
  *) usage ;;
esac

build=(cmake ninja-build g++ pkg-config libpng-dev libtiff-dev libjpeg62-turbo-dev liblcms2-dev
       libgtest-dev libgmock-dev python3)
# The tests' readers, and the Python module's build, tests and pip install.
test=(python3-pil imagemagick netpbm pngcheck libimage-exiftool-perl exiv2 groff-base man-db
      python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
      python3-setuptools python3-wheel python3-venv python3-pip)
ci=(clang libclang-rt-14-dev clang-format clang-tidy libbenchmark-dev valgrind
    g++-mingw-w64-x86-64-posix googletest wine wine64 util-linux
    emscripten nodejs chromium dpkg-dev lintian)

packages=("${build[@]}")
[ "$purpose" = demo ] || packages+=("${test[@]}")
[ "$purpose" = ci ] && packages+=("${ci[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# npm comes as a package of its own with Debian's Node.js, inside other
# builds of the nodejs package.
[ "$purpose" = ci ] && ! command -v npm >/dev/null && missing+=(npm)
[ "${#missing[@]}" -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install_deps.sh: as root, install: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages that building and testing the suite need,
# those a machine lacks only (apt-get, as root or through sudo).
set -euo pipefail

packages=(cmake ninja-build g++ clang clang-format clang-tidy libgtest-dev libgmock-dev
          libbenchmark-dev libclang-rt-14-dev pkg-config libpng-dev libtiff-dev libjpeg62-turbo-dev
          liblcms2-dev
          python3 python3-pil imagemagick netpbm libimage-exiftool-perl exiv2 groff-base man-db
          valgrind util-linux
          python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
          python3-setuptools python3-wheel python3-venv python3-pip
          emscripten nodejs chromium
          g++-mingw-w64-x86-64-posix googletest wine wine64 dpkg-dev lintian)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# npm comes as a package of its own with Debian's Node.js, inside other
# builds of the nodejs package.
command -v npm >/dev/null || missing+=(npm)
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

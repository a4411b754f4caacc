#!/usr/bin/env bash
# Builds the Debian package korvo_<version>_<arch>.deb with cpack.
#
#   bash scripts/package.sh            # a release build of its own in build-package/
#   bash scripts/package.sh BUILD_DIR  # package an existing build configured with
#                                      # -DCMAKE_INSTALL_PREFIX=/usr (as scripts/test.sh does)
#
# The programs look for their data in the install prefix given at configure time, so a
# package is only made from a build configured for /usr. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-package}
if [ $# -eq 0 ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DKORVO_BUILD_TESTS=OFF -DKORVO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
fi
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if [ "$prefix" != "/usr" ]; then
  echo "package.sh: $build is configured for $prefix; the package needs -DCMAKE_INSTALL_PREFIX=/usr" >&2
  exit 1
fi
[ -f docs/SUMMARY.md ] || echo "package.sh: warning: docs/SUMMARY.md missing, the package gets the test manual" >&2

cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >&2
(cd "$build" && cpack -G DEB >&2)
ls -t "$build"/korvo_*.deb | head -1

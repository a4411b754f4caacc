#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test,
# then builds the core tests again with AddressSanitizer + UndefinedBehaviorSanitizer and runs them,
# then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

# Configured for /usr, so the same build also makes the Debian package below.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVO_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Desktop entry and AppStream metadata, then the Debian package and what it holds.
desktop-file-validate data/desktop/korvo.desktop
appstreamcli validate --no-net data/desktop/org.korvo.Korvo.metainfo.xml
mime=$(mktemp -d)
mkdir -p "$mime/packages" && cp data/desktop/korvo-mime.xml "$mime/packages/"
update-mime-database "$mime" >/dev/null
grep -q '^[0-9]*:application/x-korvo-project:\*\.plp$' "$mime/globs2" || { echo "korvo-mime.xml: no *.plp glob" >&2; exit 1; }
rm -rf "$mime"
bash scripts/check-package.sh "$(bash scripts/package.sh build | tail -1)"

if [ "${KORVO_SKIP_SANITIZE:-0}" != "1" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVO_WERROR=ON -DKORVO_SANITIZE=ON \
        -DKORVO_BUILD_UI=OFF -DKORVO_BUILD_BENCH=OFF
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

# Short fuzz pass: every libFuzzer target of fuzz/ for KORVO_FUZZ_SECONDS seconds (default 20)
# on its seed corpus, one after the other; fails on any finding. Longer runs: scripts/fuzz.sh.
if [ "${KORVO_SKIP_FUZZ:-0}" != "1" ]; then
  echo "=== fuzz pass (${KORVO_FUZZ_SECONDS:-20} s per target)"
  bash scripts/fuzz.sh "${KORVO_FUZZ_SECONDS:-20}"
fi

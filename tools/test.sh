#!/usr/bin/env bash
# Installs what is missing, builds everything, builds and proves the Debian
# package, and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

# The package is made from the same build (stripped), so proving it costs no second build.
deb=$(tools/package.sh build | tail -1)
tools/package_check.sh "$deb"

cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600

#!/usr/bin/env bash
# Installs what is missing (test tools too), builds everything with warnings
# as errors and runs every test through CTest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTINTWELL_WERROR=ON -DTINTWELL_BUILD_TESTS=ON -DTINTWELL_BUILD_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

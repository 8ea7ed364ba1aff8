#!/usr/bin/env bash
# Installs what is missing (test tools too), builds everything with warnings
# as errors and runs every test through CTest; then runs the same tests again
# built with AddressSanitizer and UndefinedBehaviorSanitizer, and gives each
# fuzz target a fixed number of inputs from a fixed seed. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)

# 1. The test build.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTINTWELL_WERROR=ON -DTINTWELL_BUILD_TESTS=ON -DTINTWELL_BUILD_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

# 2. The same tests under the sanitizers (optimised lightly, so they stay quick).
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DTINTWELL_WERROR=ON -DTINTWELL_BUILD_TESTS=ON -DTINTWELL_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

# 3. Each fuzz target on a fixed number of inputs from a fixed seed, never for a
#    time (scripts/fuzz.sh fuzzes open-ended).
scripts/fuzz.sh --build-only
ctest --test-dir build/fuzz --output-on-failure -j "$jobs"

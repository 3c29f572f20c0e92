#!/usr/bin/env bash
# Builds parmoden and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DPARMODEN_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"

# The same suite with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPARMODEN_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$(nproc)"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

# A minute of fuzzing for each fuzz target; any finding fails the run.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPARMODEN_FUZZ=ON \
  -DPARMODEN_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target config_fuzzer log_reader_fuzzer translation_fuzzer
fuzz/run_fuzzers.sh build-fuzz 60

scripts/package-check.sh

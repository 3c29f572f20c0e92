#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Builds every tree the developers and CI test, warnings as errors, and runs all their tests: each
# CMake build type with g++ and with clang++, clang++ under AddressSanitizer and
# UndefinedBehaviorSanitizer, a minute of fuzzing for the fuzz targets side by side, and the
# package check. Prints one line per tree; a failure shows its output; every skipped test is named
# with its reason; the last line sums up the whole run.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test || exit 1

jobs=$(nproc)
fuzz_seconds=${PARMODEN_FUZZ_SECONDS:-60}
passed=0
failed=0
skipped=0
skipped_tests=()

# Prints the step's line: NAME, what it found and how long it took since START.
report() {
  printf '%-24s %s (%d s)\n' "$1" "$2" $((SECONDS - $3))
}

# Shows a failed command's log without the lines that only say that something went well.
show_failure() {
  grep -Ev '^\[[0-9]+/[0-9]+\] |^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed |^Internal ctest|^-- ' "$1"
}

# Configures and builds DIR with the CMake arguments that follow; a failure counts once.
configure_and_build() {
  local name=$1 dir=$2 start=$SECONDS
  shift 2
  mkdir -p "$dir"
  if cmake -S . -B "$dir" -G Ninja -DPARMODEN_WERROR=ON "$@" >"$dir/build.log" 2>&1 &&
    cmake --build "$dir" -j "$jobs" >>"$dir/build.log" 2>&1; then
    return 0
  fi
  show_failure "$dir/build.log"
  report "$name" "build failed, log in $dir/build.log" "$start"
  failed=$((failed + 1))
  return 1
}

# Builds a tree with the tests and runs them: NAME DIR CMAKE_ARGUMENTS...
test_tree() {
  local name=$1 dir=$2 start=$SECONDS
  configure_and_build "$@" || return
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --output-junit junit.xml \
    >"$dir/ctest.log" 2>&1
  local status=$? summary total failures skips
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$dir/ctest.log")
  if [ -z "$summary" ]; then
    # No test ran, or ctest itself failed: that is one failure.
    show_failure "$dir/ctest.log"
    report "$name" "no tests ran, log in $dir/ctest.log" "$start"
    failed=$((failed + 1))
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  failures=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  if [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; then
    failures=1
  fi
  # ctest counts a skipped test among the passed ones; here it is counted apart.
  skips=$(grep -cE '^\s+[0-9]+ - .* \(Skipped\)$' "$dir/ctest.log")
  [ "$failures" -eq 0 ] || show_failure "$dir/ctest.log"
  [ "$skips" -eq 0 ] || name_skipped_tests "$name" "$dir"
  passed=$((passed + total - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
  local line="$((total - failures - skips)) of $total tests passed"
  [ "$skips" -eq 0 ] || line+=", $skips skipped"
  report "$name" "$line" "$start"
}

# Keeps each test that the tree NAME in DIR skipped, with the reason it gave, for the summary.
name_skipped_tests() {
  local line
  while IFS= read -r line; do
    [ -z "$line" ] || skipped_tests+=("skipped in $1: $line")
  done < <(scripts/skipped_tests.py "$2/junit.xml" ||
    echo "the skipped tests are named in $2/ctest.log")
}

# Builds the fuzz targets and runs them side by side on their seeds; each target is one test.
fuzz() {
  local name=fuzzers dir=build-test/fuzz start=$SECONDS
  configure_and_build "$name" "$dir" -DCMAKE_CXX_COMPILER=clang++ -DPARMODEN_FUZZ=ON \
    -DPARMODEN_TESTS=OFF || return
  local status=0 clean
  fuzz/run_fuzzers.sh "$dir" "$fuzz_seconds" >"$dir/fuzz.log" 2>&1 || status=$?
  clean=$(grep -c ': Done ' "$dir/fuzz.log")
  passed=$((passed + clean))
  if [ "$status" -ne 0 ]; then
    cat "$dir/fuzz.log"
    failed=$((failed + 1))
    report "$name" "a finding, $clean targets clean" "$start"
    return
  fi
  report "$name" "$clean targets side by side, $fuzz_seconds s, no finding" "$start"
}

# The package, lintian's judgement of it and an install of it: one test.
package_check() {
  local name=package start=$SECONDS log
  log=$(mktemp)
  if scripts/package-check.sh >"$log" 2>&1; then
    passed=$((passed + 1))
    grep 'not named in HACKING.md' "$log"
    report "$name" "$(sed -n 's/^package-check: //p' "$log" | tail -n 1)" "$start"
  else
    cat "$log"
    failed=$((failed + 1))
    report "$name" "package check failed" "$start"
  fi
  rm -f "$log"
}

run_start=$SECONDS
for compiler in g++ clang++; do
  for type in Debug Release RelWithDebInfo; do
    # A browser reads atxcat's pages in one tree: the pages' bytes are tested in every tree.
    browser=OFF
    [ "$compiler $type" != "g++ Release" ] || browser=ON
    test_tree "$compiler $type" "build-test/$compiler-$type" -DCMAKE_CXX_COMPILER="$compiler" \
      -DCMAKE_BUILD_TYPE="$type" -DPARMODEN_BROWSER_TESTS=$browser
  done
done
test_tree "clang++ ASan+UBSan" build-test/sanitize -DCMAKE_CXX_COMPILER=clang++ \
  -DPARMODEN_SANITIZE=ON -DPARMODEN_BROWSER_TESTS=OFF
fuzz
package_check

echo "whole run: $((SECONDS - run_start)) s with $jobs parallel jobs"
for line in "${skipped_tests[@]}"; do echo "$line"; done
summary="$passed passed, $failed failed"
[ "$skipped" -eq 0 ] || summary+=", $skipped skipped"
echo "$summary"
[ "$failed" -eq 0 ]

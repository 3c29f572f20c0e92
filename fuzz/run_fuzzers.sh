#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Runs the fuzz targets side by side, each for a bounded time on a copy of its seeds, and fails on
# any finding.
# Usage: fuzz/run_fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$1
seconds=$2
findings="$build_dir/fuzz-findings"
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzzers=(config_fuzzer log_reader_fuzzer translation_fuzzer)
declare -A runs
for fuzzer in "${fuzzers[@]}"; do
  cp -r "fuzz/corpus/$fuzzer" "$work/$fuzzer"
  "$build_dir/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/$fuzzer-" "$work/$fuzzer" >"$work/$fuzzer.out" 2>&1 &
  runs[$fuzzer]=$!
done

found=0
for fuzzer in "${fuzzers[@]}"; do
  if wait "${runs[$fuzzer]}"; then
    echo "$fuzzer: $(grep '^Done ' "$work/$fuzzer.out")"
  else
    tail -n 40 "$work/$fuzzer.out"
    echo "$fuzzer: finding kept in $findings" >&2
    found=1
  fi
done
exit "$found"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Builds parmoden, runs it on a fresh copy of example/ and shows the bulletin it appended
# in its colours. Needs only what the build needs; the tree has no tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
build=build-example
cmake -S . -B "$build" -G Ninja -DPARMODEN_TESTS=OFF >/dev/null
cmake --build "$build" --target parmoden atxcat

run_dir=$build/example-run
rm -rf "$run_dir"
cp -r example "$run_dir"
(cd "$run_dir" && ../parmoden)
echo "--- $run_dir/bulletin.bbs ---"
"$build/atxcat/atxcat" "$run_dir/bulletin.bbs"

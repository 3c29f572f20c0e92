#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Builds the Debian package, checks its contents and metadata, has lintian judge it (any error or
# warning tag fails), and installs into a temporary prefix to run the installed parmoden on a copy
# of the installed example. Quiet unless something is wrong.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
build=build-pkg
fail() {
  echo "package-check: $*" >&2
  exit 1
}

# Quiet unless it fails.
quietly() {
  local output
  output=$("$@" 2>&1) || { echo "$output" >&2; fail "'$*' failed"; }
}

quietly cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARMODEN_TESTS=OFF
quietly cmake --build "$build"
rm -f "$build"/parmoden_*.deb
(cd "$build" && quietly cpack -G DEB)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"
deb=$(ls "$build"/parmoden_"$version"_*.deb)

files=(bin/parmoden share/man/man1/parmoden.1.gz share/doc/parmoden/changelog.gz
  share/doc/parmoden/copyright)
for example in PARMODEN.CFG toss.log after-mail-run.sh parmoden.logrotate; do
  files+=("share/doc/parmoden/examples/$example")
done
[ -f atxcat/CMakeLists.txt ] && files+=(bin/atxcat)
[ -f doc/atxcat.1 ] && files+=(share/man/man1/atxcat.1.gz)

contents=$(dpkg-deb -c "$deb")
for file in "${files[@]}"; do
  grep -q " \./usr/$file\$" <<<"$contents" || fail "$deb lacks /usr/$file"
done

info=$(dpkg-deb -I "$deb")
for field in "Package: parmoden" "Version: $version" "Maintainer: .*<.*@.*>" "Description: ." \
  "Depends: .*libc6" "Depends: .*libstdc++6"; do
  grep -q "^ $field" <<<"$info" || fail "$deb: control has no line matching '$field'"
done

# Info and pedantic tags that stay, each for the reason the README gives; any other is shown.
accepted_tags=(hardening-no-fortify-functions)
# lintian warns on stderr that it runs as root; the tags go to stdout.
lintian_status=0
tags=$(lintian -I --pedantic --fail-on error,warning "$deb" 2>/dev/null) || lintian_status=$?
if [ "$lintian_status" -ne 0 ] || grep -q '^[EW]: ' <<<"$tags"; then
  echo "$tags" >&2
  fail "lintian finds errors or warnings in $deb (exit status $lintian_status)"
fi
while read -r level package tag rest; do
  [ -n "$tag" ] || continue
  [[ " ${accepted_tags[*]} " == *" $tag "* ]] ||
    echo "package-check: lintian tag not named in the README: $level $package $tag $rest" >&2
done <<<"$tags"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
quietly cmake --install "$build" --prefix "$scratch/prefix"
for file in "${files[@]}"; do
  [ -f "$scratch/prefix/$file" ] || fail "cmake --install did not put $file in the prefix"
done

mkdir "$scratch/bbs"
cp "$scratch/prefix/share/doc/parmoden/examples/"* "$scratch/bbs/"
# A session of its own, so the run has no terminal to clear.
(cd "$scratch/bbs" && setsid --wait "$scratch/prefix/bin/parmoden" --check >/dev/null) ||
  fail "the installed parmoden --check fails on the installed example"
(cd "$scratch/bbs" && setsid --wait "$scratch/prefix/bin/parmoden" </dev/null) ||
  fail "the installed parmoden fails on the installed example (exit status $?)"
[ -s "$scratch/bbs/bulletin.bbs" ] || fail "the installed parmoden wrote no bulletin"

echo "package-check: $(basename "$deb") and the installed files are in order"

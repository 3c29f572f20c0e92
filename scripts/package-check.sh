#!/usr/bin/env bash
# Builds the Debian package, checks its contents and metadata, and installs into a temporary
# prefix to run the installed parmoden on a copy of the installed example.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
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

files=(bin/parmoden share/man/man1/parmoden.1 share/doc/parmoden/examples/PARMODEN.CFG
  share/doc/parmoden/examples/toss.log)
[ -f atxcat/CMakeLists.txt ] && files+=(bin/atxcat)

contents=$(dpkg-deb -c "$deb")
for file in "${files[@]}"; do
  grep -q " \./usr/$file\$" <<<"$contents" || fail "$deb lacks /usr/$file"
done

info=$(dpkg-deb -I "$deb")
for field in "Package: parmoden" "Version: $version" "Maintainer: .*<.*@.*>" "Description: ." \
  "Depends: .*libc6" "Depends: .*libstdc++6"; do
  grep -q "^ $field" <<<"$info" || fail "$deb: control has no line matching '$field'"
done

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

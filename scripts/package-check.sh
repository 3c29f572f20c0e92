#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Builds the source and binary packages with dpkg-buildpackage twice, each in a copy of the files
# git knows (the second as a plain user when this runs as root, and elsewhere), and requires the
# same .deb bytes from both. Checks the source package's and the package's files and control
# fields, has lintian judge the .changes (any error or warning fails; any other tag must be named
# in HACKING.md), runs the packaged parmoden on the packaged example, and, as root, the tests of
# debian/tests on the installed package with autopkgtest. Quiet unless something is wrong.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
out=build-pkg
fail() {
  echo "package-check: $*" >&2
  exit 1
}

# Quiet unless it fails.
quietly() {
  local output
  output=$("$@" 2>&1) || { echo "$output" >&2; fail "'$*' failed"; }
}

scratch=$(mktemp -d)
installed_here=false
cleanup() {
  # The package that autopkgtest installed goes again; one that was there before stays.
  if [ "$installed_here" = true ]; then
    dpkg --purge parmoden >/dev/null 2>&1 || echo "package-check: dpkg --purge parmoden failed" >&2
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# What a clean clone holds: the files git tracks or would track, as they are in the tree.
git ls-files -z --cached --others --exclude-standard >"$scratch/listed" ||
  fail "the tree is not a git checkout"
while IFS= read -r -d '' file; do
  [ -e "$file" ] && printf '%s\0' "$file"
done <"$scratch/listed" >"$scratch/files"

# Copies those files to DIR/parmoden.
copy_tree() {
  mkdir -p "$1/parmoden"
  tar --null -T "$scratch/files" -cf - | tar -xf - -C "$1/parmoden"
}

# dpkg-buildpackage -us -uc in DIR/parmoden, its output in DIR/build.log, the packages in DIR. The
# tests of the build are left out: scripts/test.sh has run them in every tree before this.
build_in() {
  local dir=$1
  shift
  (cd "$dir/parmoden" && "$@" env HOME="$dir" DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
    dpkg-buildpackage -us -uc) >"$dir/build.log" 2>&1 || {
    tail -n 40 "$dir/build.log" >&2
    fail "dpkg-buildpackage failed in $dir, log in $dir/build.log"
  }
}

rm -rf "$out"
mkdir -p "$out/first"
copy_tree "$out/first"
build_in "$PWD/$out/first"

# The second build: somewhere else, and as a plain user when this runs as root.
second=$scratch/second
mkdir "$second"
copy_tree "$second"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$scratch"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
build_in "$second" "${as_user[@]}"

version=$(cd "$out/first/parmoden" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb=$out/first/parmoden_${version}_${arch}.deb
changes=$out/first/parmoden_${version}_${arch}.changes
[ -f "$deb" ] && [ -f "$changes" ] || fail "no $deb or $changes"

mkdir "$out/second"
cp "$second"/*.deb "$out/second/"
for package in "$out"/first/*.deb; do
  name=$(basename "$package")
  cmp -s "$package" "$out/second/$name" && continue
  if command -v diffoscope >/dev/null; then
    diffoscope "$package" "$out/second/$name" >&2 || true
  else
    # Which of the packaged files differ; diffoscope, when installed, says how.
    mkdir -p "$scratch/differs"
    dpkg-deb -R "$package" "$scratch/differs/first"
    dpkg-deb -R "$out/second/$name" "$scratch/differs/second"
    (cd "$scratch/differs" && diff -rq first second) >&2 || true
  fi
  fail "$name differs between the two builds ($out/first and $out/second)"
done

# The source package holds every file of the clone but the .gitignore files.
tr '\0' '\n' <"$scratch/files" | grep -v '\(^\|/\)\.gitignore$' | sort >"$scratch/expected-source"
tar -tJf "$out/first/parmoden_$version.tar.xz" | sed -n 's|^parmoden/\(.*[^/]\)$|\1|p' | sort \
  >"$scratch/source"
diff "$scratch/expected-source" "$scratch/source" >&2 ||
  fail "the source package's files are not the clone's (< only in the clone, > only in the source)"

# The package holds the programs, a manual page for each page in doc/, each file of example/, the
# changelog and the copyright file, and nothing else.
{
  printf '%s\n' usr/bin/parmoden usr/bin/atxcat usr/share/doc/parmoden/changelog.gz \
    usr/share/doc/parmoden/copyright
  for page in doc/*.1; do echo "usr/share/man/man1/$(basename "$page").gz"; done
  for example in example/*; do echo "usr/share/doc/parmoden/examples/$(basename "$example")"; done
} | sort >"$scratch/expected-files"
contents=$(dpkg-deb -c "$deb")
sed -n 's|^[^d].* \./\(.*\)$|\1|p' <<<"$contents" | sort >"$scratch/files-in-package"
diff "$scratch/expected-files" "$scratch/files-in-package" >&2 ||
  fail "$deb holds other files (< missing, > not expected)"
grep -q '^-rwxr-xr-x .* \./usr/share/doc/parmoden/examples/after-mail-run\.sh$' <<<"$contents" ||
  fail "the example event script is not executable in $deb"

info=$(dpkg-deb -I "$deb")
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
for field in "Package: parmoden" "Version: $version" "Maintainer: $maintainer" "Description: ." \
  "Depends: .*libc6" "Depends: .*libstdc++6"; do
  grep -q "^ $field" <<<"$info" || fail "$deb: control has no line matching '$field'"
done

# Any tag that is not an error or a warning must be named in HACKING.md, with its reason.
# lintian warns on stderr that it runs as root; the tags go to stdout.
lintian_status=0
tags=$(lintian -I -E --pedantic --fail-on error,warning "$changes" 2>/dev/null) ||
  lintian_status=$?
if [ "$lintian_status" -ne 0 ] || grep -q '^[EW]: ' <<<"$tags"; then
  echo "$tags" >&2
  fail "lintian finds errors or warnings in $changes (exit status $lintian_status)"
fi
# A line: "I: parmoden: tag [where]", or "X: parmoden source: tag ...".
while IFS= read -r line; do
  tag=$(sed -n 's/^[A-Z]: [^:]*: \([^ ]*\).*/\1/p' <<<"$line")
  [ -n "$tag" ] || continue
  grep -qE "\`$tag[\` ]" HACKING.md ||
    echo "package-check: lintian tag not named in HACKING.md: $line" >&2
done <<<"$tags"

# The packaged parmoden on the packaged example, unpacked, for any user.
dpkg-deb -x "$deb" "$scratch/root"
mkdir "$scratch/bbs"
cp "$scratch/root/usr/share/doc/parmoden/examples/"* "$scratch/bbs/"
# A session of its own, so the run has no terminal to clear.
(cd "$scratch/bbs" && setsid --wait "$scratch/root/usr/bin/parmoden" --check >/dev/null) ||
  fail "the packaged parmoden --check fails on the packaged example"
(cd "$scratch/bbs" && setsid --wait "$scratch/root/usr/bin/parmoden" </dev/null) ||
  fail "the packaged parmoden fails on the packaged example (exit status $?)"
cmp -s "$scratch/bbs/bulletin.bbs" tests/system/example-bulletin.bbs ||
  fail "the packaged parmoden wrote another bulletin from the packaged example"

# autopkgtest installs the package on this machine, so only as root and only where no parmoden
# package is installed that it would replace.
autopkgtest=(autopkgtest "$deb" "$out/first/parmoden_$version.dsc" --no-built-binaries
  --output-dir "$out/autopkgtest" -- null)
if [ "$(id -u)" -ne 0 ]; then
  tests="autopkgtest skipped: it installs the package, which needs root (${autopkgtest[*]})"
elif dpkg-query -W -f='${Status}' parmoden 2>/dev/null | grep -q 'install ok installed'; then
  tests="autopkgtest skipped: parmoden is installed here, and it would replace it"
else
  installed_here=true
  status=0
  "${autopkgtest[@]}" >"$out/autopkgtest.log" 2>&1 || status=$?
  summary=$out/autopkgtest/summary
  # 2: some test was skipped, which the summary names.
  if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
    tail -n 60 "$out/autopkgtest.log" >&2
    fail "autopkgtest failed with status $status, log in $out/autopkgtest.log"
  fi
  tests="$(grep -c ' PASS' "$summary") autopkgtest tests passed"
  [ "$status" -eq 0 ] || tests+=", skipped: $(grep ' SKIP' "$summary" | tr '\n' ' ')"
fi

echo "package-check: $(basename "$deb") built twice alike, lintian clean, $tests"

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev python3 groff-base dpkg-dev file)
# The package check's judge, and the rotation of the shipped logrotate snippet's test.
packages+=(lintian logrotate)
# libFuzzer's runtime for clang++ 14, for the fuzz targets.
packages+=(libclang-rt-14-dev)
# A third-party renderer and a picture comparer, for atxcat's render test.
packages+=(ansilove imagemagick)
# A real browser, its font and a validator, for the tests of atxcat's web page.
packages+=(chromium fonts-dejavu-core tidy)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"

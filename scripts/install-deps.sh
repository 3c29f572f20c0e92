#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Installs the Debian packages that one purpose needs, when any is missing:
#   install-deps.sh build     what building parmoden and atxcat needs (scripts/example.sh)
#   install-deps.sh package   that and what building the Debian package needs
#   install-deps.sh test      all that and what every test needs (scripts/test.sh, the dev preset)
# As root it installs them straight away, as any other user through sudo. When it cannot (no
# sudo, or sudo would ask for a password with no terminal to ask on), it names the missing
# packages and the command that installs them, and exits with status 1.
set -euo pipefail

build_packages=(cmake ninja-build g++)
package_packages=(dpkg-dev file)
test_packages=(
  clang libgtest-dev libgmock-dev python3 groff-base
  # The package check's judge, and the rotation of the shipped logrotate snippet's test.
  lintian logrotate
  # Refuses a chosen system call of a run with a chosen errno (a quota, a full disk).
  strace
  # libFuzzer's runtime for clang++ 14, for the fuzz targets.
  libclang-rt-14-dev
  # A third-party renderer and a picture comparer, for atxcat's render test.
  ansilove imagemagick
  # A real browser, its font and a validator, for the tests of atxcat's web page.
  chromium fonts-dejavu-core tidy
)

purpose=${1:-}
case "$purpose" in
  build)
    packages=("${build_packages[@]}")
    needed_for="building parmoden"
    ;;
  package)
    packages=("${build_packages[@]}" "${package_packages[@]}")
    needed_for="building the package"
    ;;
  test)
    packages=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}")
    needed_for="running the tests"
    ;;
  *)
    echo "Usage: $0 build | package | test" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "install-deps.sh: no dpkg here, so nothing is installed; $needed_for needs (by Debian's" \
    "names): ${packages[*]}" >&2
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Names what is missing and how to install it, then stops.
cannot_install() {
  {
    echo "install-deps.sh: $needed_for needs these Debian packages, which are missing:"
    echo "  ${missing[*]}"
    echo "$1 Install them as root with:"
    echo "  apt-get install ${missing[*]}"
  } >&2
  exit 1
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    cannot_install "There is no sudo here to install them with."
  elif sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
  elif [ -t 0 ]; then
    echo "install-deps.sh: installing ${missing[*]} through sudo" >&2
    sudo=(sudo)
  else
    cannot_install "sudo would ask for a password, and there is no terminal to ask on."
  fi
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# The package check of scripts/test on this build: the list in scripts/setup
# covers every package the configuration uses, and the same list without
# libqt6opengl6-dev (whose CMake files Qt Charts loads, and which no other
# listed package pulls in) is refused with that package's name.
#   setup_packages_test.sh <source-dir> <build-dir>
set -euo pipefail
root=$1
build=$2
if ! command -v dpkg-query >/dev/null; then
  echo "no Debian package database here"
  exit 77
fi

"$root/scripts/check-packages" "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/ libqt6opengl6-dev\b//' "$root/scripts/setup" >"$work/setup"
chmod +x "$work/setup"
if "$work/setup" --list | grep -qx libqt6opengl6-dev; then
  echo "fixture still lists libqt6opengl6-dev"
  exit 1
fi
if "$root/scripts/check-packages" "$build" "$work/setup" 2>"$work/err"; then
  echo "a list without libqt6opengl6-dev was accepted"
  exit 1
fi
cat "$work/err"
grep -qx '  libqt6opengl6-dev' "$work/err"
grep -q 'cmake/Qt6OpenGL/Qt6OpenGLConfig.cmake' "$work/err"

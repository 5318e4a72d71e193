#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB in the build folder), checks it with
# lintian (no error; the warnings it keeps are listed in docs/install.md), then
# unpacks it with dpkg-deb -x into a temporary root and compiles the example
# project that the package ships with the unpacked programs, with no registry
# at all, and compares the image with the one the build tree's program writes.
# Usage: scripts/package.sh   (the package is left as build/tarvik_VERSION_ARCH.deb)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/build.sh

cd build
rm -f tarvik_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
deb=$(ls tarvik_*.deb)
echo "package: $deb"
lintian --fail-on error "$deb" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "package: lintian reports an error" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"

# The same run twice, each in a folder of its own, with the resource file
# named relative to it (no temporary path in the image) and a fixed time.
# English messages by the locale's language (the locale need not exist on the machine).
export SOURCE_DATE_EPOCH=1700000000
compile() {  # compile FOLDER TARVIK_PROJECT TARVIK
  local folder=$1
  mkdir -p "$folder"
  cp -r "$work/root/usr/share/doc/tarvik/examples/Kesselhaus" "$folder/"
  (cd "$folder" && "$2" import Kesselhaus/Panel1/project.json Kesselhaus/Panel1 &&
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$3" --console -f Kesselhaus/Panel1/resource/resourc.res >out.txt 2>err.txt)
}

# The unpacked package: no registry.ini, a settings folder of its own.
mkdir -p "$work/package/config" "$work/run"
status=0
XDG_CONFIG_HOME="$work/package/config" XDG_RUNTIME_DIR="$work/run" \
  compile "$work/package" "$work/root/usr/bin/tarvik-project" "$work/root/usr/bin/tarvik" || status=$?
if [ "$status" -ne 0 ] || grep -q 'RG000[13]' "$work/package/err.txt"; then
  echo "package: the unpacked tarvik ended with exit code $status:" >&2
  cat "$work/package/err.txt" >&2
  exit 1
fi
grep -q '^Generated drivers' "$work/package/out.txt" || { echo "package: the run's lines are not English" >&2; exit 1; }

# The build tree's program, with the registry naming its folders.
mkdir -p "$work/tree/config/KestaSoft"
printf '[SOFTWARE\\KestaSoft]\nPATH=%s\nDEVICE=%s\n' "$root/share" "$root/build/drivers/bin" \
  >"$work/tree/config/KestaSoft/registry.ini"
tree_status=0
XDG_CONFIG_HOME="$work/tree/config" XDG_RUNTIME_DIR="$work/run" \
  compile "$work/tree" "$root/build/tools/tarvik-project/tarvik-project" "$root/build/src/tarvik" || tree_status=$?
if [ "$tree_status" -ne 0 ]; then
  echo "package: the build tree's tarvik ended with exit code $tree_status:" >&2
  cat "$work/tree/err.txt" >&2
  exit 1
fi
if ! cmp "$work/package/Kesselhaus/Panel1/Resource/resourc.res" "$work/tree/Kesselhaus/Panel1/Resource/resourc.res"; then
  echo "package: the unpacked program's image differs from the build tree's" >&2
  exit 1
fi
echo "package: lintian without error; the unpacked programs compile the example without a registry, the same image as the build tree"

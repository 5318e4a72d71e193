#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled example:
# the example project is copied to a temporary folder, its device's model is
# imported from JSON, tarvik compiles the device's resource image, and the
# inspector validates and prints the image, then lists its masks. Then the same
# for the CAN panel Panel2, whose run also writes the OPC server configuration;
# its copy for the (embedded) OPC server is kept in build/example/ and its path shown.
# Usage: scripts/run-example.sh [--8bit]
#   --8bit  texts in the project's code page (UnicodeResource=0 in the copy's
#           Device.Set) instead of UTF-16, which the panel would get by default
set -euo pipefail
eight_bit=0
for arg in "$@"; do
  case "$arg" in
    --8bit) eight_bit=1 ;;
    *) echo "usage: scripts/run-example.sh [--8bit]" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/build.sh

project=Kesselhaus
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-example-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The suite's settings: the installation folder (help, language catalogs) and the
# folder of the device driver plug-ins, in a settings folder of the run's own.
mkdir -p "$work/config/KestaSoft" "$work/run"
# The OPC server's configuration file: what the export copies its file to.
opc_server_file="$root/build/example/KestaCanOPC.txt"
mkdir -p "$(dirname "$opc_server_file")"
{
  printf '[SOFTWARE\\KestaSoft]\nPATH=%s\nDEVICE=%s\n' "$root/share" "$root/build/drivers/bin"
  printf '[SOFTWARE\\morvin anlagensteuerungen GmbH\\KestaCANOPCDACE and KestaCANOPCAECE\\Configuration]\n'
  printf 'FileName=%s\n' "$opc_server_file"
} >"$work/config/KestaSoft/registry.ini"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"

cp -r "examples/$project" "$work/"
devices=(Panel1 Panel2)
if [ "$eight_bit" -eq 1 ]; then
  for device in "${devices[@]}"; do
    sed -i 's/^\[Config\]\r\?$/&\nUnicodeResource=0/' "$work/$project/$device/Device.Set"
  done
fi
status=0
for device in "${devices[@]}"; do
  ./build/tools/tarvik-project/tarvik-project import "$work/$project/$device/project.json" "$work/$project/$device"
  run_status=0
  ./build/src/tarvik --console -f "$work/$project/$device/resource/resourc.res" || run_status=$?
  if [ "$run_status" -ne 0 ] && [ "$run_status" -ne 2 ]; then
    echo "run-example: tarvik ended with exit code $run_status for $device" >&2
    exit "$run_status"
  fi
  if [ "$run_status" -gt "$status" ]; then
    status=$run_status
  fi
  echo
  ./build/tools/tarvik-dump/tarvik-dump "$work/$project/$device/resource/resourc.res"
  echo
  echo "masks:"
  ./build/tools/tarvik-dump/tarvik-dump --masks "$work/$project/$device/resource/resourc.res"
  echo
done
echo "OPC server configuration of Panel2: $opc_server_file"
exit "$status"

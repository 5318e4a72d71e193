#!/usr/bin/env bash
# Draws the example project's images, its keypad layout and the panel palettes
# again (tests/programs/make_example_images.cpp) into examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
./build/tests/make_example_images examples/Kesselhaus/Panel1 examples/hardware/KP-700T

# The README's pictures of the example's masks, drawn by the mask renderer (tarvik-dump --render), and one of
# the viewer (tarvik-view --window), from the example compiled in a temporary folder.
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-pictures-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/KestaSoft" "$work/run"
chmod 700 "$work/run"
printf '[SOFTWARE\\KestaSoft]\nPATH=%s\nDEVICE=%s\n' "$PWD/share" "$PWD/build/drivers/bin" \
  >"$work/config/KestaSoft/registry.ini"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
cp -r examples/Kesselhaus "$work/"
./build/tools/tarvik-project/tarvik-project import "$work/Kesselhaus/Panel1/project.json" "$work/Kesselhaus/Panel1"
./build/src/tarvik --console -f "$work/Kesselhaus/Panel1/resource/resourc.res" >/dev/null 2>&1 || true
image="$work/Kesselhaus/Panel1/Resource/resourc.res"
./build/tools/tarvik-dump/tarvik-dump --render "$work/pictures" "$image"
cp "$work/pictures/mask_4000013_1036.png" docs/masks-preview/start_1036.png
cp "$work/pictures/mask_4000015_1033.png" docs/masks-preview/list_1033.png
cp "$work/pictures/mask_4000014_1031.png" docs/masks-preview/trend_1031.png
./build/tools/tarvik-view/tarvik-view --window docs/masks-preview/viewer.png --mask 4000015 --language 1033 "$image"

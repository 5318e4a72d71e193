#!/usr/bin/env bash
# Draws the example project's images, its keypad layout and the panel palettes
# again (tests/programs/make_example_images.cpp) into examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
./build/tests/make_example_images examples/Kesselhaus/Panel1 examples/hardware/KP-700T

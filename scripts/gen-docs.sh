#!/usr/bin/env bash
# Writes the generated parts of the documentation again: the element field
# tables of docs/project-model.md from the field catalogue
# (src/services/project_catalogue.cpp, through tests/programs/gen_docs.cpp).
# The test CatalogueDocTest fails while the page and the catalogue differ.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
./build/tests/gen_docs docs/project-model.md

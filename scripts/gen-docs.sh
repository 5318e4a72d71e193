#!/usr/bin/env bash
# Writes the generated parts of the documentation again from the field catalogue
# (src/services/project_catalogue.cpp, through tests/programs/gen_docs.cpp): the
# element field tables of docs/project-model.md and the field definitions of
# docs/project.schema.json. CatalogueDocTest fails while they and the catalogue differ.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
./build/tests/gen_docs docs/project-model.md docs/project.schema.json

#!/usr/bin/env bash
# Builds the tester and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
# Compiler cache entries keyed on paths relative to the checkout, so every clone shares them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
scripts/deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default

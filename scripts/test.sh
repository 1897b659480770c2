#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The desktop app is built and its tests run on Qt's offscreen platform.
QUILLSTONE_WITH_GUI=1 scripts/install-deps.sh
scripts/build.sh ci
# The PostgreSQL tests run against a throwaway server; they never skip here.
pg_env=$(scripts/pg-test-server.sh start)
eval "$pg_env"
trap 'scripts/pg-test-server.sh stop "$QUILLSTONE_TEST_PG_DIR"' EXIT
ctest --preset ci -j2

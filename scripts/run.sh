#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the embedded
# default: the demo SQLite database (created when missing) is backed up into a
# package beside it, and the package's archive is listed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
bin=build/release/cli/quillstone
mkdir -p demo
[[ -f demo/test.db ]] || "$bin" demo-db demo/test.db
"$bin" --yes backup --db demo/test.db --dest demo --name demo-backup.dat

#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the embedded
# default, the demo SQLite database demo/test.db (created when missing): with
# a display, the desktop app opens on it; without one, it is backed up into a
# package beside it from the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
QUILLSTONE_WITH_GUI=1 scripts/install-deps.sh
scripts/build.sh release
bin=build/release/cli/quillstone
mkdir -p demo
[[ -f demo/test.db ]] || "$bin" demo-db demo/test.db
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  # The app opens test.db in its current folder.
  cd demo
  exec ../build/release/app/quillstone-gui
fi
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the headless backup instead."
"$bin" --yes backup --db demo/test.db --dest demo --name demo-backup.dat

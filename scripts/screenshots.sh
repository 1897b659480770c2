#!/usr/bin/env bash
# Draws the desktop app's main window, backup dialog, restore dialog and the
# restore chooser previewing a package into docs/*.png, on Qt's offscreen
# platform, over a fresh demo database; the user's settings are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
QUILLSTONE_WITH_GUI=1 scripts/install-deps.sh
scripts/build.sh release
root=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/qs-shots.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
build/release/cli/quillstone demo-db "$work/test.db" >/dev/null
mkdir -p "$work/config" "$work/tmp" "$work/runtime" && chmod 0700 "$work/runtime"
(cd "$work" && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  TMPDIR="$work/tmp" "$root/build/release/app/quillstone-screenshots" "$root/docs")
ls docs/*.png

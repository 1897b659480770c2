#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
bin=build/release/cli/quillstone
demo=demo
mkdir -p "$demo/data"
printf 'ID;Name;Content\r\n001;Alice;first record\r\n002;Bob;second record\r\n' > "$demo/data/test.csv"
printf 'A small folder packed by the main job.\n' > "$demo/data/readme.txt"
"$bin" --yes pack --title "Quillstone demo" "$demo/demo.qsa" "$demo/data/*.* /s"
"$bin" list "$demo/demo.qsa"

#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Runs apt-get update only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libsqlite3-dev libpq-dev libexpat1-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql sqlite3 attr
)
if [[ "${QUILLSTONE_WITH_GUI:-0}" == 1 ]]; then
  packages+=(qt6-base-dev fonts-wqy-microhei xvfb xauth)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

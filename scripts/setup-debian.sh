#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, if it is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libboost-context-dev libgtest-dev libgmock-dev libbenchmark-dev
  libwps-tools gnumeric
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing;
# with --bench also those marked for the benchmarks only, with --package
# those marked for building the Debian packages.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-}" in
  --bench) marker=bench ;;
  --package) marker=package ;;
  "") marker= ;;
  *) echo "usage: install-packages.sh [--bench | --package]" >&2; exit 2 ;;
esac
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt" |
  awk -v marker="$marker" 'NF == 1 || (marker != "" && $2 == marker) {print $1}')

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  run=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  run=(sudo)
else
  echo "Cannot install packages without root. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -q
"${run[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

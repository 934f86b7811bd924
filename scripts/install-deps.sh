#!/usr/bin/env bash
# Installs the Debian packages the tests, the demo and the benchmark use,
# when they are missing (texlive-font-utils for the Unicode subfont
# definition the benchmark gives ttf2tfm). The program itself needs none of
# them.
set -euo pipefail

packages=(cmake g++ googletest libgtest-dev libbenchmark-dev libfreetype-dev libharfbuzz-dev pkg-config
          clang libclang-rt-14-dev texlive-binaries texlive-base texlive-latex-base poppler-utils dvipng time
          man-db g++-aarch64-linux-gnu qemu-user texlive-font-utils
          fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-freefont-ttf
          fonts-droid-fallback fonts-noto-core fonts-texgyre fonts-lmodern fonts-noto-cjk fonts-inter-variable)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

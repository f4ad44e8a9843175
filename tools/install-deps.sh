#!/bin/sh
# Installs what building and testing the project needs, from Debian's
# packages. Runs apt-get through sudo when not root; does nothing for
# packages already installed.
set -eu
pkgs="build-essential cmake clang libclang-rt-14-dev binutils pkg-config \
libgtest-dev libgmock-dev libbenchmark-dev \
libpng-dev libjpeg-dev libyuv-dev libcli11-dev"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null

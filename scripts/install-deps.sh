#!/bin/sh
# Installs what building and testing need, from Debian's archive. Idempotent:
# nothing is fetched when everything is already there.
set -e
PKGS="build-essential cmake pkg-config libtirpc-dev libpugixml-dev libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev rpcbind binutils python3 python3-numpy python3-pandas python3-pytest python3-matplotlib"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

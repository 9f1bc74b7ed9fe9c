#!/bin/sh
# Installs what the build needs, builds a Release build in build/release and
# runs the demonstration: vq34 starts the reference server velquor34d with the
# demonstration plant on a free loopback port, shows reads, writes and name
# look-ups, and stops the server again.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVQ34_BUILD_TESTS=OFF -DVQ34_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target vq34 velquor34d -j"$(nproc 2>/dev/null || echo 2)"
exec build/release/tools/vq34 demo

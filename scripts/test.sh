#!/bin/sh
# Builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every
# test; then builds with ThreadSanitizer and runs the concurrency tests.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
JOBS=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One port mapper for the whole run. Without one, each test that needs it
# starts and stops its own, and two such tests running at once could stop
# the other's.
PORTMAPPER_PID=""
if [ "$(id -u)" = 0 ] && [ -x /usr/sbin/rpcbind ] && ! rpcinfo -p 127.0.0.1 >/dev/null 2>&1; then
  /usr/sbin/rpcbind -f -w &
  PORTMAPPER_PID=$!
  i=0
  while [ $i -lt 50 ] && ! rpcinfo -p 127.0.0.1 >/dev/null 2>&1; do sleep 0.1; i=$((i + 1)); done
fi
INSTALL_PREFIX=""
cleanup() {
  [ -z "$PORTMAPPER_PID" ] || kill "$PORTMAPPER_PID" 2>/dev/null || true
  [ -z "$INSTALL_PREFIX" ] || rm -rf "$INSTALL_PREFIX"
}
trap cleanup EXIT

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVQ34_SANITIZE=address,undefined -DVQ34_BUILD_BENCH=OFF -DVQ34_WERROR=ON
cmake --build build/asan -j "$JOBS"
ctest --test-dir build/asan --output-on-failure -j "$JOBS" --timeout 300

if [ "${VQ34_SKIP_TSAN:-0}" != 1 ]; then
  cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DVQ34_SANITIZE=thread -DVQ34_BUILD_BENCH=OFF -DVQ34_CONCURRENCY_ONLY=ON -DVQ34_WERROR=ON
  cmake --build build/tsan -j "$JOBS"
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} ctest --test-dir build/tsan -L concurrency --output-on-failure -j "$JOBS" --timeout 300
fi

# The installation as users get it: a build without sanitizers installed into
# a temporary prefix; the examples built out of tree against it, once through
# the CMake package and once through pkg-config, and run against the
# installed velquor34d.
cmake -S . -B build/install-check -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ34_BUILD_TESTS=OFF -DVQ34_BUILD_BENCH=OFF
cmake --build build/install-check -j "$JOBS"

# The Python package against the build without sanitizers (an ASan library
# cannot be loaded into the system's interpreter).
VELQUOR34_LIB="$(pwd)/build/install-check/libvelquor34_api.so.1" VQ34D="$(pwd)/build/install-check/server/velquor34d" \
  /usr/bin/python3 -m pytest python/tests -q -p no:cacheprovider
ROOT=$(pwd)
INSTALL_PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/velquor34-install.XXXXXX")
cmake --install build/install-check --prefix "$INSTALL_PREFIX/usr"
cmake -S examples -B "$INSTALL_PREFIX/examples-cmake" -DCMAKE_PREFIX_PATH="$INSTALL_PREFIX/usr"
cmake --build "$INSTALL_PREFIX/examples-cmake" -j "$JOBS"
ctest --test-dir "$INSTALL_PREFIX/examples-cmake" --output-on-failure --timeout 300
PC_DIR=$(dirname "$(find "$INSTALL_PREFIX/usr" -name velquor34.pc | head -n 1)")
mkdir "$INSTALL_PREFIX/examples-pkgconfig"
(cd "$INSTALL_PREFIX/examples-pkgconfig" &&
  PKG_CONFIG_PATH="$PC_DIR" make -f "$ROOT/examples/Makefile" check VELQUOR34D="$INSTALL_PREFIX/usr/sbin/velquor34d")
echo "test.sh: every test passed, and the installation builds and runs the examples"

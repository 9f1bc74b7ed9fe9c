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
trap '[ -z "$PORTMAPPER_PID" ] || kill "$PORTMAPPER_PID" 2>/dev/null || true' EXIT

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVQ34_SANITIZE=address,undefined -DVQ34_BUILD_BENCH=OFF -DVQ34_WERROR=ON
cmake --build build/asan -j "$JOBS"
ctest --test-dir build/asan --output-on-failure -j "$JOBS" --timeout 300

if [ "${VQ34_SKIP_TSAN:-0}" != 1 ]; then
  cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DVQ34_SANITIZE=thread -DVQ34_BUILD_BENCH=OFF -DVQ34_CONCURRENCY_ONLY=ON -DVQ34_WERROR=ON
  cmake --build build/tsan -j "$JOBS"
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} ctest --test-dir build/tsan -L concurrency --output-on-failure -j "$JOBS" --timeout 300
fi

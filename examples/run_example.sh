#!/bin/sh
# Runs an example against velquor34d --demo on free loopback ports.
#
#   run_example.sh VELQUOR34D MODE EXAMPLE [ARGS...]
#
# MODE one:     one server; the example gets ARGS and its configuration line.
# MODE two:     two servers; the example gets ARGS and both lines.
# MODE restart: two servers; while the example runs, the first is stopped
#               and started again on the same port. The example must say
#               "reconnected" and end successfully.
# The exit status is the example's (restart: 1 also when it did not reconnect).
set -u
server=$1 mode=$2
shift 2
dir=$(mktemp -d "${TMPDIR:-/tmp}/vq34example.XXXXXX") || exit 1
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; done
  for p in $pids; do wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM

# start NAME [PORT]: starts a server, waits for its "PORT n" line, sets $port.
start() {
  "$server" --demo --port "${2:-0}" --log-level warning >"$dir/$1.out" 2>>"$dir/$1.log" &
  eval "pid_$1=$!"
  pids="$pids $!"
  i=0
  port=""
  while [ $i -lt 100 ]; do
    port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$dir/$1.out" 2>/dev/null)
    [ -n "$port" ] && return 0
    sleep 0.1
    i=$((i + 1))
  done
  echo "run_example.sh: $server did not start:" >&2
  cat "$dir/$1.log" >&2
  exit 1
}

start a
line_a="127.0.0.1 0 /PORT=$port"
port_a=$port
case $mode in
  one)
    "$@" "$line_a"
    exit $?
    ;;
  two|restart)
    start b
    line_b="127.0.0.1 0 /PORT=$port"
    ;;
  *)
    echo "run_example.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
if [ "$mode" = two ]; then
  "$@" "$line_a" "$line_b"
  exit $?
fi

"$@" "$line_a" "$line_b" >"$dir/example.out" 2>&1 &
example=$!
sleep 1.5
eval "kill \$pid_a"
eval "wait \$pid_a" 2>/dev/null
sleep 1
start a "$port_a"
wait $example
rc=$?
cat "$dir/example.out"
if [ $rc -eq 0 ] && ! grep -q "reconnected" "$dir/example.out"; then
  echo "run_example.sh: the example never reconnected" >&2
  rc=1
fi
exit $rc

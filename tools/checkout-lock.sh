# Sourced by run.sh and test.sh right after they change to the checkout: one of them runs at a time
# in a checkout. Both build into build/ (test.sh compiles the benchmarks there) and run.sh writes
# the example's outputs below it, so a second run started meanwhile would remove or rebuild what
# the first is using; it waits instead. The script runs again under flock, which holds the lock
# until the script ends; the script and what it starts do not hold the lock's file open, so a
# program left running by a test never keeps the next run waiting. CHECKOUT_LOCK_HELD names the lock
# the run holds: a run of this checkout started by it goes on (waiting would never end), a run of
# another checkout takes that one's lock.
lock=$PWD/build/.checkout.lock
if [ "${CHECKOUT_LOCK_HELD:-}" != "$lock" ]; then
  mkdir -p build
  script=./$(basename "$0")
  if ! flock -n "$lock" true; then
    echo "$script: another run.sh or test.sh of this checkout is running; waiting for it to end" >&2
  fi
  exec env CHECKOUT_LOCK_HELD="$lock" flock -o "$lock" "$script" "$@"
fi

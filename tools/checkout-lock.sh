# Sourced by run.sh and test.sh right after they change to the checkout: one of them runs at a time
# in a checkout. Both build into build/ (test.sh compiles the benchmarks there) and run.sh writes
# the example's outputs below it, so a second run started meanwhile would remove or rebuild what
# the first is using; it waits instead. The script goes on as the process that was started, so a
# signal sent to that process (`kill $!`, a supervisor ending its child, Ctrl+C) reaches the script
# itself; a keeper started here holds the lock for it until that process is gone, however it ended
# (even by SIGKILL). The keeper ignores TERM, INT and HUP, so the lock is not let go while the script
# still handles one. Only the keeper holds the lock's file open: a program left running by a test
# never keeps the next run waiting. CHECKOUT_LOCK_HELD names the lock the run holds: a run of this
# checkout started by it goes on (waiting would never end), a run of another checkout takes that
# one's lock.
lock=$PWD/build/.checkout.lock
if [ "${CHECKOUT_LOCK_HELD:-}" != "$lock" ]; then
  mkdir -p build
  if ! flock -n "$lock" true; then
    echo "./$(basename "$0"): another run.sh or test.sh of this checkout is running; waiting for it to end" >&2
  fi
  # The keeper says "held" once it has the lock, then waits for this process to end (its tail writes
  # to /dev/null: a tail -f whose pipe's reader is gone ends). It is started in the background of the
  # substitution, which ends at once: no child of the script is left that a plain `wait` would wait for.
  exec {checkout_lock_keeper}< <(
    trap '' TERM INT HUP
    flock -o "$lock" sh -c 'echo held; exec tail --pid="$1" -s 0.1 -f /dev/null >/dev/null' sh "$$" 2>/dev/null &
  )
  if ! read -r _ <&"$checkout_lock_keeper"; then
    echo "./$(basename "$0"): cannot lock $lock" >&2
    exit 1
  fi
  exec {checkout_lock_keeper}<&-
  export CHECKOUT_LOCK_HELD=$lock
fi

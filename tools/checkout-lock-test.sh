#!/usr/bin/env bash
# The test of checkout-lock.sh on a small checkout made here, whose script sources it as run.sh and
# test.sh do: a second run started while the first holds the checkout says it waits and starts
# only once the first has ended, even though the first left a program of its own running (and
# though both start inside a run of another checkout, which holds that one's lock); and the
# script's arguments and exit status pass through the lock. A first run ended by a signal to the
# pid it was started as (TERM, or KILL) lets the second start only once its script has ended: TERM
# reaches the script, which ends in its own time. Every wait is for a state, with a deadline.
#
#   tools/checkout-lock-test.sh [SOURCE_DIR]
set -u
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d)
lingering=
held=
trap '[ -n "$lingering" ] && kill "$lingering" 2>/dev/null; [ -n "$held" ] && kill -9 "$held" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# until_true WHAT COMMAND...: waits until COMMAND succeeds, 60 s at most (then fails saying WHAT).
until_true() {
    local what=$1
    shift
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what never happened"
    return 1
}

# The runs below start as they do under test.sh, which holds another checkout's lock.
export CHECKOUT_LOCK_HELD=$work/other/build/.checkout.lock
mkdir -p "$work/checkout/tools"
cp "$source_dir/tools/checkout-lock.sh" "$work/checkout/tools/"
# The script: logs its start with its arguments (and whether a run "held" still runs beside it),
# logs its end and exits with its last argument. The run "first" starts a program that outlives it
# (its pid in lingering.pid) and waits for the file "go"; the run "held" (its pid in held.pid) waits
# for a signal, and on TERM takes a moment before it ends.
cat >"$work/checkout/job.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")"
source tools/checkout-lock.sh
wait  # a plain wait of the script does not wait for the lock's keeper
if [ -s held.pid ] && kill -0 "$(cat held.pid)" 2>/dev/null; then echo "$1 beside a held run" >>log; fi
echo "$1 start ${*:2}" >>log
if [ "$1" = held ]; then
    echo $$ >held.pid
    trap 'echo "held stopping" >>log; sleep 0.5; echo "held end" >>log; exit 143' TERM
    while :; do sleep 0.05; done
fi
if [ "$1" = first ]; then
    sleep 300 </dev/null >/dev/null 2>&1 &
    echo $! >lingering.pid
    while [ ! -e go ]; do sleep 0.05; done
fi
echo "$1 end" >>log
exit "${@: -1}"
SCRIPT
chmod +x "$work/checkout/job.sh"
cd "$work"

checkout/job.sh first "two words" 0 >first.out 2>&1 &
first=$!
until_true "the first run's start" grep -qs "^first start" checkout/log
checkout/job.sh second 3 >second.out 2>&1 &
second=$!
until_true "the second run's word that it waits" grep -q "is running; waiting for it to end" second.out
grep -qs "^second" checkout/log && fail "the second run started while the first held the checkout"
lingering=$(cat checkout/lingering.pid)
touch checkout/go
wait "$first"
[ $? -eq 0 ] || fail "the first run did not end with its own status 0"
# The first run's program still runs: the second goes on all the same.
until_true "the second run's end" grep -qs "^second end" checkout/log
kill -0 "$lingering" 2>/dev/null || fail "the first run's lingering program had ended: the test proves nothing"
kill "$lingering" 2>/dev/null
wait "$second"
status=$?
[ "$status" -eq 3 ] || fail "the second run ended with $status, not its own status 3"
expected=$'first start two words 0\nfirst end\nsecond start 3\nsecond end'
[ "$(cat checkout/log)" = "$expected" ] || fail "the runs' log is not the first run then the second:
$(cat checkout/log)"
grep -q "waiting" first.out && fail "the first run said it waits: $(cat first.out)"

for signal in TERM KILL; do
    rm -f checkout/log checkout/held.pid
    checkout/job.sh held 0 >held.out 2>&1 &
    first=$!
    until_true "the held run's start ($signal)" test -s checkout/held.pid
    held=$(cat checkout/held.pid)
    checkout/job.sh after 0 >after.out 2>&1 &
    second=$!
    until_true "the second run's word that it waits ($signal)" grep -q "is running; waiting for it to end" after.out
    kill -"$signal" "$first"
    wait "$second" 2>/dev/null  # (bash would tell of the first run killed)
    wait "$first" 2>/dev/null
    case $signal in
    TERM) expected=$'held start 0\nheld stopping\nheld end\nafter start 0\nafter end' ;;
    KILL) expected=$'held start 0\nafter start 0\nafter end' ;;
    esac
    [ "$(cat checkout/log)" = "$expected" ] || fail "after SIG$signal to the first run's pid, the runs' log is not the first's script then the second:
$(cat checkout/log)"
    kill -9 "$held" 2>/dev/null
    held=
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "checkout-lock.sh: all checks passed"

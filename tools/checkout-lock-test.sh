#!/usr/bin/env bash
# The test of checkout-lock.sh on a small checkout made here, whose script sources it as run.sh and
# test.sh do: a second run started while the first holds the checkout says it waits and starts
# only once the first has ended, even though the first left a program of its own running (and
# though both start inside a run of another checkout, which holds that one's lock); and the
# script's arguments and exit status pass through the lock. Every wait is for a state, with a
# deadline.
#
#   tools/checkout-lock-test.sh [SOURCE_DIR]
set -u
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d)
lingering=
trap '[ -n "$lingering" ] && kill "$lingering" 2>/dev/null; rm -rf "$work"' EXIT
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
# The script: logs its start with its arguments, starts a program that outlives it (its pid in
# lingering.pid), waits for the file "go" when asked to, logs its end and exits with its last
# argument.
cat >"$work/checkout/job.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")"
source tools/checkout-lock.sh
echo "$1 start ${*:2}" >>log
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

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "checkout-lock.sh: all checks passed"

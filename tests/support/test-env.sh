# The environment ctest runs the tests in, for ./test.sh and .ci/run (sourced): leaks are checked,
# undefined behaviour stops a test with its stack, and Qt draws offscreen unless a test says else.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# The tests' temporary files go to a folder of this run's own whose name holds a space, as many a
# desktop's temporary folder does: every run shows that the suite does not depend on a plain one.
# It is made in the temporary folder given (TMPDIR, else /tmp) and removed when the shell that
# sourced this file ends; sourced again in that shell, the folder stays the same.
if [ -z "${TEST_ENV_TMPDIR:-}" ] || [ "${TMPDIR:-}" != "$TEST_ENV_TMPDIR" ] || [ ! -d "$TEST_ENV_TMPDIR" ]; then
  TEST_ENV_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/test run.XXXXXX") || return 1
  export TMPDIR=$TEST_ENV_TMPDIR TEST_ENV_TMPDIR
  trap 'rm -rf "$TEST_ENV_TMPDIR"' EXIT
fi

# The environment ctest runs the tests in, for ./test.sh and .ci/run (sourced): leaks are checked,
# undefined behaviour stops a test with its stack, and Qt draws offscreen unless a test says else.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

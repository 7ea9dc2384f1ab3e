#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# test, and checks that the benchmarks still compile in the Release tree (build/, as ./run.sh makes it).
set -euo pipefail
cd "$(dirname "$0")"
source tools/checkout-lock.sh
./tools/install-deps.sh test
build=${TEST_BUILD_DIR:-build-test}
jobs=${JOBS:-$(nproc)}
# The libraries at -Og: about a quarter less compile time than -O1 for a few percent more in the
# suite's run, and line tables only (-g1), which the sanitizers' reports need.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" >/dev/null
cmake --build "$build" -j "$jobs"
# The benchmarks belong to the Release tree; here only their own files are compiled there, each by
# its own compile command, not the libraries they link (./run.sh links them). Building `FILE^`
# instead would first build the programs some benchmarks run, most of the Release tree.
if [ ! -f build/build.ninja ]; then  # ninja configures an existing tree again when it must
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON >/dev/null
fi
ninja -C build build.ninja >/dev/null
: >build/bench-commands.txt
while IFS= read -r source; do
  if ! ninja -C build -t commands "$source^" 2>>build/bench-check.log | tail -n 1 >>build/bench-commands.txt; then
    echo "test.sh: $source is in no benchmark of the Release tree" >&2
    exit 1
  fi
done < <(find "$PWD/bench" -name '*.cpp' | sort)
if ! (cd build && xargs -d '\n' -n 1 -P "$jobs" bash -c <bench-commands.txt) >build/bench-check.log 2>&1; then
  cat build/bench-check.log
  echo "test.sh: the benchmarks do not compile" >&2
  exit 1
fi
source tests/support/test-env.sh
# One desktop: the desktop checks run one at a time (add_xvfb_test, cmake/Helpers.cmake).
resources=$PWD/tests/support/ctest-resources.json
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600 --resource-spec-file "$resources"

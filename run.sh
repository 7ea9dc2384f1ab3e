#!/usr/bin/env bash
# Installs what is missing, makes a Release build into build/, then runs the main job:
# the converter on the bundled example project (examples/demo).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh run
jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF >/dev/null
echo "Building (Release) into build/ ..."
if ! cmake --build build -j "$jobs" >build/build.log 2>&1; then
  cat build/build.log
  echo "run.sh: the build failed" >&2
  exit 1
fi
echo "Built: $(ls build/bin | tr '\n' ' ')"
echo
examples/demo/convert.sh build/bin
echo
examples/demo/make-project.sh build/bin
exec build/bin/soundbench -build build/demo/project/demo.sbp

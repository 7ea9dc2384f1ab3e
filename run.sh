#!/usr/bin/env bash
# Installs what is missing, makes a Release build into build/, then runs the main job:
# the converter on the bundled example project.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF >/dev/null
cmake --build build -j "$jobs"
if [ -x examples/demo/convert.sh ]; then
  exec examples/demo/convert.sh build/bin
fi
echo "Built programs and libraries in build/bin:"
find build/bin -maxdepth 2 -type f -perm -u+x -o -maxdepth 2 -name '*.so' | sort | sed 's/^/  /'

#!/usr/bin/env bash
# Installs what is missing, makes a Release build into build/, then runs the main job:
# the converter on the bundled example project (examples/demo).
set -euo pipefail
cd "$(dirname "$0")"
source tools/checkout-lock.sh
./tools/install-deps.sh run
jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF >/dev/null
# Ninja's "[n/m] ..." lines go to build/build.log; the progress is shown as they come: on a
# terminal one line written over in place, elsewhere a line every 10 %.
show_progress() {
  local line step total percent shown=-1
  : >build/build.log
  while IFS= read -r line; do
    printf '%s\n' "$line" >>build/build.log
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    step=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    percent=$((step * 100 / total))
    if [ -t 1 ]; then
      printf '\r  %d of %d build steps (%d%%)' "$step" "$total" "$percent"
    elif ((percent / 10 > shown / 10)); then
      shown=$percent
      printf '  %d of %d build steps (%d%%)\n' "$step" "$total" "$percent"
    fi
  done
  if [ -t 1 ]; then printf '\n'; fi
}
echo "Building (Release) into build/ ..."
if ! cmake --build build -j "$jobs" 2>&1 | show_progress; then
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

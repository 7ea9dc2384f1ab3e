#!/usr/bin/env bash
# Compiler and linker launcher that appends the CPU seconds of each step to a log, one line a step:
# "user system wall output". For finding the heavy compilations and links of a cold build:
#   CPULOG=/tmp/cpu.log cmake -S . -B build-cpu ... -DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/tools/cpulog.sh \
#     -DCMAKE_CXX_LINKER_LAUNCHER=$PWD/tools/cpulog.sh
#   sort -rn /tmp/cpu.log | head
# (CPULOG is read when the step runs; without it the log goes to cpulog.txt in the build folder.)
set -u
log=${CPULOG:-$PWD/cpulog.txt}
out=?
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out=$arg; fi
  prev=$arg
done
exec /usr/bin/time -a -o "$log" -f "%U %S %e $out" "$@"

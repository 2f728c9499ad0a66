#!/usr/bin/env bash
# Counts the instructions of one run of the program under cachegrind, in all and by source file and function.
#
#   bench/profile.sh [--branches] PROGRAM FILE
#
# --branches counts the mispredicted conditional branches as well, by
# cachegrind's model of a branch predictor, and sorts by them: on these short
# runs a mispredicted branch costs more time than the instructions around it.
#
# The run has an empty environment (env -i), since the environment's size
# changes the count of start-up, and its output goes to /dev/null. The count is
# exact and repeats from run to run. Code that link-time optimisation has
# inlined is counted under the function it landed in, but under its own source
# file when the program carries line information; a build with -g added makes
# the same instructions:
#
#   cmake --preset release -B build/release-g -DCMAKE_CXX_FLAGS=-g && cmake --build build/release-g
set -euo pipefail

branches=()
show=()
if [ "${1:-}" = --branches ]; then
    branches=(--branch-sim=yes)
    show=(--show=Ir,Bcm --sort=Bcm)
    shift
fi
if [ $# -ne 2 ]; then
    echo "usage: bench/profile.sh [--branches] PROGRAM FILE" >&2
    exit 1
fi
command -v valgrind >/dev/null && command -v cg_annotate >/dev/null ||
    { echo "profile.sh: missing valgrind (Debian package valgrind)" >&2; exit 1; }
program=$(realpath "$1")
input=$(realpath "$2")
out=$(mktemp)
log=$(mktemp)
trap 'rm -f "$out" "$log"' EXIT

env -i valgrind --tool=cachegrind --cache-sim=no ${branches[@]+"${branches[@]}"} --cachegrind-out-file="$out" \
    "$program" "$input" >/dev/null 2>"$log" || true
awk '/I +refs:/ { gsub(",", "", $NF); print "instructions: " $NF }
     /Mispredicts:/ { n = $3; gsub(",", "", n); print "mispredicted branches: " n }' "$log"
root=$(cd "$(dirname "$0")/.." && pwd)
cg_annotate --auto=no --threshold=0.1 ${show[@]+"${show[@]}"} "$out" |
    awk '/file:function/ { table = 1; getline; next } table && NF' |
    sed -e "s|$root/||" -e 's|src/wordlist/\.\./|src/|' -e 's/(anonymous namespace):://g' -e 's/ \[clone [^]]*\]//'

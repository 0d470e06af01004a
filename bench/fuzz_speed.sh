#!/usr/bin/env bash
# Fuzz targets' speed: each target built at an older commit and at this work tree, both run at once
# for the same time on their own copy of this tree's seed corpus (less the inputs the old target
# crashes on: reproducers of faults mended since), each with its own tree's options
# (tests/fuzz/<target>.options). Prints runs per second of both, the ratio and the load average.
# Usage: bash bench/fuzz_speed.sh [-t seconds] <old-commit> target...
# Builds in build-fuzz (as scripts/fuzz) and build-fuzz-old/<commit>; ZARVO_FIXTURES as for scripts/fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
while getopts "t:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    *) echo "usage: bench/fuzz_speed.sh [-t seconds] <old-commit> target..." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || { echo "usage: bench/fuzz_speed.sh [-t seconds] <old-commit> target..." >&2; exit 2; }
old=$(git -C "$root" rev-parse --short "$1")
shift
targets=("$@")

old_dir="$root/build-fuzz-old/$old"
if [ ! -d "$old_dir/src" ]; then
  mkdir -p "$old_dir/src"
  git -C "$root" archive "$old" | tar -x -C "$old_dir/src"
fi
options=()
if [ -n "${ZARVO_FIXTURES:-}" ]; then options+=("-DZARVO_FIXTURES=$ZARVO_FIXTURES"); fi
for pair in "$root:$root/build-fuzz" "$old_dir/src:$old_dir/build"; do
  CC=clang CXX=clang++ cmake -S "${pair%%:*}" -B "${pair#*:}" -G Ninja -DZARVO_FUZZ=ON \
    -DZARVO_SANITIZE=ON "${options[@]}" >/dev/null
  cmake --build "${pair#*:}" --target "${targets[@]/#/fuzz_}" >/dev/null
done

work=$(mktemp -d /tmp/zarvo-fuzz-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The old target's homes (and what it leaves there when it crashes) stay in the work folder; the
# new one makes its home where it does by default.
mkdir -p "$work/tmp"
# A tree's options file holds libFuzzer flags, one "name = value" a line, under [libfuzzer].
flags() {
  local file="$1/tests/fuzz/$2.options"
  [ -f "$file" ] && sed -n 's/^\([a-z_]*\) *= *\(.*\)$/-\1=\2/p' "$file"
  return 0
}
rate() { sed -n 's/^stat::average_exec_per_sec: *//p' "$1"; }

printf '%-16s %10s %10s %7s   %s\n' target "old/s" "new/s" ratio "load average (start, end)"
for t in "${targets[@]}"; do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  for side in old new; do
    mkdir -p "$work/$t/$side"
    cp -r "$root/tests/fuzz/corpus/$t/." "$work/$t/$side/"
  done
  for f in "$work/$t/old"/*; do
    if ! (cd "$work/$t" && TMPDIR="$work/tmp" "$old_dir/build/fuzz/fuzz_$t" -runs=1 "$f" >/dev/null 2>&1); then
      rm -f "$f" "$work/$t/new/$(basename "$f")"
    fi
  done
  mapfile -t new_flags < <(flags "$root" "$t")
  mapfile -t old_flags < <(flags "$old_dir/src" "$t")
  (cd "$work/$t" && TMPDIR="$work/tmp" "$old_dir/build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
     "${old_flags[@]}" -artifact_prefix="$work/$t/old-" old >old.log 2>&1) &
  (cd "$work/$t" && "$root/build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
     "${new_flags[@]}" -artifact_prefix="$work/$t/new-" new >new.log 2>&1) &
  wait
  o=$(rate "$work/$t/old.log") n=$(rate "$work/$t/new.log")
  ratio=$(awk -v o="${o:-0}" -v n="${n:-0}" 'BEGIN { if (o > 0) printf "%.1fx", n / o; else print "-" }')
  printf '%-16s %10s %10s %7s   %s, %s\n' "$t" "${o:-crash}" "${n:-crash}" "$ratio" "$load" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
done

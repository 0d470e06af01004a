#!/usr/bin/env bash
# A newcomer's clone, without the fixtures folder beside it: it configures (the tests and benches
# left out, with the reason; the application and the test application in), scripts/test names the
# folder it wants, and scripts/run without a display says so before setting up or building anything.
# Usage: newcomer_test.sh <source folder>. Exit 77 (skipped) outside a git checkout.
set -euo pipefail
src=$1
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
work=$(mktemp -d /tmp/zarvo-newcomer.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

# The copy's ../shared is $work/shared, which does not exist. Files deleted but not yet committed
# are left out.
copy="$work/zarvo"
mkdir -p "$copy"
(cd "$src" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -C "$copy" -xf -
wanted="$work/shared/fixtures"

out=$(cmake -S "$copy" -B "$work/build" -G Ninja 2>&1) || fail "configure failed: $out"
grep -qF "No fixtures folder at $wanted" <<<"$out" || fail "configure did not name the missing folder: $out"
grep -q '^build bin/zarvo:' "$work/build/build.ninja" || fail "no zarvo target"
grep -q '^build bin/zarvo_sinov_ilovasi:' "$work/build/build.ninja" || fail "no test application target"
[ ! -e "$work/build/tests" ] || fail "the tests were configured without fixtures"

set +e
out=$(env -u ZARVO_FIXTURES bash "$copy/scripts/test" 2>&1)
rc=$?
set -e
[ "$rc" = 1 ] || fail "scripts/test exited $rc: $out"
grep -qF "$wanted" <<<"$out" || fail "scripts/test did not name $wanted: $out"
[ ! -e "$copy/build" ] || fail "scripts/test built before naming the folder"

set +e
out=$(env -u DISPLAY bash "$copy/scripts/run" 2>&1)
rc=$?
set -e
[ "$rc" = 1 ] || fail "scripts/run exited $rc: $out"
grep -qF "no X display" <<<"$out" || fail "scripts/run did not say why: $out"
[ ! -e "$copy/build" ] || fail "scripts/run built without a display"
echo "ok"

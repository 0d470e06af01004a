#!/usr/bin/env bash
# scripts/setup while another package manager holds apt's lock: it passes apt its own wait for
# dpkg's lock, tries a step that failed on a lock again, saying once that it waits, gives up when
# its bound has passed, and does not retry other failures. apt-get and dpkg-query are stand-ins on
# PATH (one package missing), so nothing is installed. Usage: setup_lock_test.sh <source folder>.
# Exit 77 (skipped) when not root: setup would ask for sudo first.
set -euo pipefail
src=$1
[ "$(id -u)" = 0 ] || { echo "not root: skipped"; exit 77; }
work=$(mktemp -d /tmp/zarvo-setup-lock.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
[ "${!#}" = sox ] || printf 'install ok installed'
STUB
# Fails with lock_failures lock errors (then succeeds), or with another error when lock_failures is
# "other"; logs each call.
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_DIR/calls"
n=$(cat "$STUB_DIR/failed" 2>/dev/null || echo 0)
if [ "$LOCK_FAILURES" = other ]; then echo "E: Unable to locate package sox" >&2; exit 100; fi
if [ "$n" -lt "$LOCK_FAILURES" ]; then
  echo $((n + 1)) >"$STUB_DIR/failed"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
STUB
chmod +x "$work/bin/"*

run() {  # lock_failures wait_seconds -> sets rc, out, calls
  rm -f "$work/calls" "$work/failed"
  set +e
  out=$(PATH="$work/bin:$PATH" STUB_DIR="$work" LOCK_FAILURES=$1 ZARVO_SETUP_LOCK_WAIT=$2 bash "$src/scripts/setup" 2>&1)
  rc=$?
  set -e
  calls=$(cat "$work/calls" 2>/dev/null || true)
}

run 1 60
[ "$rc" = 0 ] || fail "setup exited $rc after the lock was freed: $out"
[ "$(grep -c 'waiting for it' <<<"$out")" = 1 ] || fail "setup did not say once that it waits: $out"
grep -qF "held by process 4242" <<<"$out" || fail "apt's words on the holder were not shown: $out"
[ "$(grep -c ' update$' <<<"$calls")" = 2 ] || fail "update was not tried again: $calls"
grep -q ' install -y sox$' <<<"$calls" || fail "the missing package was not installed: $calls"
if grep -v -- '-o DPkg::Lock::Timeout=60 ' <<<"$calls" | grep -q .; then fail "apt was not given its wait: $calls"; fi

run 1000 2
[ "$rc" != 0 ] || fail "setup went on with the lock held past its bound: $out"
grep -qF "waiting for it" <<<"$out" || fail "setup did not say that it waits: $out"
grep -q ' install ' <<<"$calls" && fail "setup installed without the lists: $calls"

run other 60
[ "$rc" != 0 ] || fail "setup hid apt's failure: $out"
[ "$(wc -l <<<"$calls")" = 1 ] || fail "a failure that is not a lock was tried again: $calls"
grep -qF "waiting" <<<"$out" && fail "setup said it waits for a failure that is not a lock: $out"
echo "ok"

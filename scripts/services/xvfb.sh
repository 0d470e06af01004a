# Sourced by scripts/test: starts a private Xvfb (with XTEST and XKEYBOARD) on a display number it
# picks itself and exports DISPLAY for the tests that drive a real X server.
# Uses $work and appends the server's pid to `pids`.
xvfb_ready="$work/xvfb.display"
: >"$xvfb_ready"
# -displayfd makes the server choose a free display and write its number once it accepts clients.
# -noreset: by default the server resets when its last client leaves and refuses connections while
# it does, so an application started right after a test's helper closed its connection could not
# connect.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$xvfb_ready" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$xvfb_ready" ] && break
  sleep 0.1
done
if [ ! -s "$xvfb_ready" ]; then
  echo "Xvfb did not start; see its log:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$xvfb_ready")"
unset xvfb_ready

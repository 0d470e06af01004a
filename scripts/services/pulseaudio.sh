# Sourced by scripts/test: a private PulseAudio daemon for the microphone tests.
# It listens only on a socket in the test's own runtime folder, never autospawns, never exits when
# idle and loads: a 440 Hz sine source "sine" (the default input), a pipe source "pipe" whose FIFO
# (ZARVO_TEST_PULSE_PIPE) tests feed with raw 16 kHz mono float32le samples, and a null sink
# "nul" (its monitor is an output, not a microphone).
# Exports PULSE_SERVER and ZARVO_TEST_PULSE_PIPE; appends the daemon's pid to `pids`.
# Run by hand: work=$(mktemp -d); export XDG_RUNTIME_DIR=$work/run; pids=(); source this file.
zarvo_start_pulseaudio() {
  local dir="$work/pulse"
  mkdir -p "$dir" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=nul
load-module module-sine-source source_name=sine frequency=440 rate=16000
load-module module-pipe-source source_name=pipe file=$dir/mic.fifo format=float32le rate=16000 channels=1
set-default-source sine
set-default-sink nul
PA
  # A private home keeps the daemon's state and cookie out of everyone else's.
  HOME="$dir" pulseaudio -n -F "$dir/default.pa" --exit-idle-time=-1 --daemonize=no --disallow-exit \
    --disallow-module-loading=no --realtime=no --high-priority=no --use-pid-file=no \
    --log-target=file:"$dir/daemon.log" &
  pids+=("$!")
  export PULSE_SERVER="unix:$dir/native" ZARVO_TEST_PULSE_PIPE="$dir/mic.fifo"
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "pulseaudio did not start; see $dir/daemon.log" >&2
  return 1
}
zarvo_start_pulseaudio

#!/usr/bin/env bash
# Runs a command on a private Xvfb display that is started for it and stopped
# after it, with OpenAL Soft on its null output.
set -u
fifo=$(mktemp -u "${TMPDIR:-/tmp}/karvel-xvfb.XXXXXX")
mkfifo "$fifo"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -f "$fifo"' EXIT

# Display numbers are drawn at random from a wide range: reusing the number of
# a server that is just shutting down lets its clean-up remove the new
# server's socket.
display=""
for _ in $(seq 1 20); do
  n=$((1000 + RANDOM % 30000))
  [ -e "/tmp/.X$n-lock" ] && continue
  # Xvfb writes the display number to the pipe once it accepts clients;
  # -noreset keeps it from restarting, and refusing connections, whenever the
  # last client of the moment leaves.
  Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset +extension GLX 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  if read -r display <"$fifo" && [ -n "$display" ]; then break; fi
  wait $xvfb_pid 2>/dev/null
  xvfb_pid=""
  display=""
done
if [ -z "$display" ]; then echo "with-xvfb: Xvfb did not start" >&2; exit 1; fi

export DISPLAY=":$display"
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
"$@"

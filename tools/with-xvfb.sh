#!/usr/bin/env bash
# Runs a command on a private Xvfb display that is started for it and stopped
# after it, with OpenAL Soft on its null output.
set -u
fifo=$(mktemp -u "${TMPDIR:-/tmp}/karvel-xvfb.XXXXXX")
mkfifo "$fifo"
# Xvfb picks a free display itself and writes its number to the pipe.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp +extension GLX 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -f "$fifo"' EXIT
read -r display <"$fifo"
if [ -z "$display" ]; then echo "with-xvfb: Xvfb did not start" >&2; exit 1; fi

export DISPLAY=":$display"
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
"$@"

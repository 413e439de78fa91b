#!/bin/sh
# Runs a command under a virtual X server; exit status 77 (skipped) without xvfb-run.
# -noreset: by default the server resets whenever its last client leaves, and refuses
# connections meanwhile, which would fail the next program that opens a window.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$@"

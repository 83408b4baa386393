#!/usr/bin/env bash
# Runs a command under a real window manager on the display xvfb-run gave
# it: starts the manager, waits until it has taken the screen, runs the
# command and stops the manager again. Usage: under-wm.sh openbox|metacity cmd...
set -u
wm=$1
shift
case "$wm" in
  openbox) "$wm" --sm-disable >/dev/null 2>&1 & ;;
  *) "$wm" >/dev/null 2>&1 & ;;
esac
wm_pid=$!
# A manager announces itself on the root window (EWMH); give it 2 minutes:
# a cold run on two loaded cores once took more than 30 s to start one.
for _ in $(seq 2400); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "under-wm.sh: $wm did not start" >&2
  kill "$wm_pid" 2>/dev/null
  exit 1
fi
VX5_WINDOW_MANAGER=$wm "$@"
rc=$?
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
exit $rc

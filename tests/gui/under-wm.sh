#!/usr/bin/env bash
# Runs a command under a real window manager on the display xvfb-run gave
# it: starts the manager, waits until it has taken the screen, runs the
# command and stops the manager again. Usage: under-wm.sh openbox|metacity cmd...
set -u
wm=$1
shift
start_wm() {
  case "$wm" in
    openbox) "$wm" --sm-disable >/dev/null 2>&1 & ;;
    *) "$wm" >/dev/null 2>&1 & ;;
  esac
  wm_pid=$!
}
has_screen() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# A manager announces itself on the root window (EWMH). Give it 2 minutes by
# the clock (a cold run on two loaded cores once took more than 30 s, and
# each look takes longer on a loaded machine), and start it again if it
# exits before taking the screen: under heavy load metacity once did.
start_wm
starts=1
deadline=$((SECONDS + 120))
while ! has_screen && [ $SECONDS -lt $deadline ]; do
  if [ $starts -lt 3 ] && ! kill -0 "$wm_pid" 2>/dev/null; then
    starts=$((starts + 1))
    echo "under-wm.sh: $wm exited before taking the screen; starting it again" >&2
    start_wm
  fi
  sleep 0.05
done
if ! has_screen; then
  echo "under-wm.sh: $wm did not start" >&2
  kill "$wm_pid" 2>/dev/null
  exit 1
fi
VX5_WINDOW_MANAGER=$wm "$@"
rc=$?
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
exit $rc

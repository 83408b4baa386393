#!/usr/bin/env bash
# Repeats, after ctest's summary, the assertions that failed, so the end of a
# long log (all a CI page may show) names the failing case and its values.
# Run from the build folder after a failed ctest.
set -u
log=Testing/Temporary/LastTest.log
[ -r "$log" ] || exit 0
echo "---- failed assertions (from $log) ----"
grep -a -E -A8 ': Failure$|^\[  FAILED  \]|Sanitizer|terminate called' "$log" \
  | grep -a -v '(info)\|(debug)' | head -n 200

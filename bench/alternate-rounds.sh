#!/usr/bin/env bash
# alternate-rounds.sh ROUNDS IMAGE NAME=COMMAND...
# Times several tools on one image in alternated rounds (each tool once per
# round, in turn), each writing into an empty folder, and prints per tool the
# median and least wall time and the median CPU (user + system) of the
# rounds, with the load average before and after. In COMMAND, IMAGE and OUT
# stand for the image and the tool's fresh output folder, e.g.
#   alternate-rounds.sh 9 ntfs4g.img "tsk=tsk_recover -e -o 34816 IMAGE OUT" \
#     "main=/tmp/main/bin/vx5-recover --quiet IMAGE OUT" \
#     "branch=build/bin/vx5-recover --quiet IMAGE OUT"
# The folders go under ${OUTDIR:-/tmp}; each is deleted after its round.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 ROUNDS IMAGE NAME=COMMAND..." >&2; exit 2; }
rounds=$1 image=$2
shift 2
work=$(mktemp -d "${OUTDIR:-/tmp}/alternate-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 0; r < rounds; r++)); do
  for spec in "$@"; do
    name=${spec%%=*} cmd=${spec#*=}
    out=$work/out
    rm -rf -- "$out" && mkdir -- "$out"
    cmd=${cmd//IMAGE/$image}
    cmd=${cmd//OUT/$out}
    # Word splitting of the command is wanted: it holds no quoted arguments.
    # shellcheck disable=SC2086
    /usr/bin/time -f "%e %U %S" -o "$work/time" $cmd > /dev/null 2>&1 || true
    read -r wall user sys < "$work/time"
    echo "$name $wall $(echo "$user + $sys" | bc)" >> "$work/times"
  done
done
rm -rf -- "$work/out"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '| %s | %s | %s | %s |\n' tool "median wall" "least wall" "median CPU"
printf '|---|---|---|---|\n'
for spec in "$@"; do
  name=${spec%%=*}
  awk -v n="$name" '$1 == n { w[++c] = $2; u[c] = $3 }
    function median(a, k,   i, j, t) {
      for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    END { least = w[1]; for (i = 2; i <= c; i++) if (w[i] < least) least = w[i]
          printf "| %s | %.2f s | %.2f s | %.2f s |\n", n, median(w, c), least, median(u, c) }' "$work/times"
done

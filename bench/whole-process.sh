#!/usr/bin/env bash
# The whole-process benchmark: every project of bench_whole_run run as users meet it,
# `tarvik --console` in a process of its own, against the floor in a process of its
# own (bench_floor: every column of every row of every table of the project database
# through SQLite's C API). Floor and run are started in turn, pair by pair, so that
# both meet the same state of the machine; the figures are the medians over the pairs:
# the floor's and the run's wall time, their ratio (taken pair by pair), the run's peak
# resident memory, the database and the image.
#
# Usage: bench/whole-process.sh [-n PAIRS] [--vs OTHER_BUILD_DIR] [BUILD_DIR [PROJECTS_DIR]]
#   PAIRS         pairs of runs per project (default 7; one warm-up pair is not counted)
#   --vs          also runs the program of another build (an earlier version) in each pair, after the
#                 first: its run / floor and the paired ratio of the two runs' wall times are added
#   BUILD_DIR     the release build (default build/)
#   PROJECTS_DIR  where the projects are kept (default /tmp/tarvik-whole-process); missing
#                 ones are made by bench_whole_run (TARVIK_BENCH_MILLION=1: also 1 000 000
#                 data points, which takes minutes to make and seconds a run)
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=7
other=
while [ $# -gt 0 ]; do
  case "$1" in
    -n) pairs=$2; shift 2 ;;
    --vs) other=$(realpath "$2")/src/tarvik; shift 2 ;;
    *) break ;;
  esac
done
if [ -n "$other" ] && [ ! -x "$other" ]; then
  echo "whole-process: $other is missing" >&2
  exit 2
fi
build=$(realpath "${1:-build}")
projects=${2:-/tmp/tarvik-whole-process}
tarvik=$build/src/tarvik
floor=$build/bench/bench_floor
for program in "$tarvik" "$floor" "$build/bench/bench_whole_run"; do
  if [ ! -x "$program" ]; then
    echo "whole-process: $program is missing (build first: scripts/build.sh)" >&2
    exit 2
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "whole-process: /usr/bin/time is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi

cases=(dp-1000 dp-10000 dp-100000 dp-100000-masks-2000)
if [ "${TARVIK_BENCH_MILLION:-}" = "1" ] || [ -d "$projects/dp-1000000" ]; then
  cases+=(dp-1000000)
fi
cases+=(full-featured)

# The projects, made once by the in-process benchmark (which keeps them in PROJECTS_DIR).
missing=0
for c in "${cases[@]}"; do
  [ -f "$projects/$c/Large/Panel1/project.db" ] || missing=1
done
if [ "$missing" = 1 ]; then
  echo "whole-process: making the projects in $projects ..." >&2
  TARVIK_BENCH_KEEP="$projects" "$build/bench/bench_whole_run" --benchmark_min_time=0.001 >/dev/null
fi
export XDG_CONFIG_HOME="$projects/config" XDG_RUNTIME_DIR="$projects/run"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs "$@" once under /usr/bin/time; prints the wall seconds and the peak resident KiB.
timed() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$scratch/rss" "$@" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  echo "$start $end $(tail -n 1 "$scratch/rss")" | awk '{ printf "%.6f %d\n", $2 - $1, $3 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

mib() {
  awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'
}

if [ -n "$other" ]; then
  printf '| project | floor | run | run / floor | other: run / floor | run / other run | run peak memory | database + image |\n'
  printf '|---|---|---|---|---|---|---|---|\n'
else
  printf '| project | floor | run | run / floor | run peak memory | database + image |\n'
  printf '|---|---|---|---|---|---|\n'
fi
for c in "${cases[@]}"; do
  dev=$projects/$c/Large/Panel1
  : >"$scratch/pairs"
  for ((i = 0; i <= pairs; ++i)); do
    read -r fs fk < <(timed "$floor" "$dev/project.db")
    read -r rs rk < <(timed "$tarvik" --console -f "$dev/resource/resourc.res")
    os=$rs
    if [ -n "$other" ]; then
      read -r os _ < <(timed "$other" --console -f "$dev/resource/resourc.res")
    fi
    if [ "$i" -gt 0 ]; then  # the first pair warms the caches
      echo "$fs $rs $rk $os" |
        awk '{ printf "%.6f %.6f %.4f %d %.4f %.4f\n", $1, $2, $2 / $1, $3, $4 / $1, $2 / $4 }' >>"$scratch/pairs"
    fi
  done
  f=$(awk '{ print $1 }' "$scratch/pairs" | median)
  r=$(awk '{ print $2 }' "$scratch/pairs" | median)
  ratio=$(awk '{ print $3 }' "$scratch/pairs" | median)
  rss=$(awk '{ print $4 }' "$scratch/pairs" | median)
  otherRatio=$(awk '{ print $5 }' "$scratch/pairs" | median)
  versus=$(awk '{ print $6 }' "$scratch/pairs" | median)
  db=$(stat -c %s "$dev/project.db")
  image=$(stat -c %s "$dev/Resource/resourc.res" 2>/dev/null || echo 0)
  peak=$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')
  if [ -n "$other" ]; then
    printf '| %s | %.3f s | %.3f s | %.2f | %.2f | %.2f | %s MiB | %s + %s MiB |\n' "$c" "$f" "$r" "$ratio" \
      "$otherRatio" "$versus" "$peak" "$(mib "$db")" "$(mib "$image")"
  else
    printf '| %s | %.3f s | %.3f s | %.2f | %s MiB | %s + %s MiB |\n' "$c" "$f" "$r" "$ratio" "$peak" \
      "$(mib "$db")" "$(mib "$image")"
  fi
done

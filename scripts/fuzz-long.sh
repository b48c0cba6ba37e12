#!/bin/sh
# Runs every fuzz target of build-fuzz/ for SECONDS each, JOBS at a time, each on its grown corpus
# in CORPUS/NAME (outside the tree) seeded from fuzz/corpus/NAME, with the language's dictionary
# where one fits. Crashes, hangs and inputs that run out of memory go to CORPUS/artifacts, each
# target's log to CORPUS/logs; the end is one line per target: its executions, its corpus size
# and what it found.
#
#   scripts/fuzz-long.sh SECONDS JOBS CORPUS
set -eu

# System libraries' own leaks, as `make asan` suppresses them.
LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS

if [ "$1" = "--one" ]; then
  seconds=$2 corpus=$3 f=$4
  name=${f##*/fuzz_}
  mkdir -p "$corpus/$name"
  seeds=""
  [ -d "fuzz/corpus/$name" ] && seeds="fuzz/corpus/$name"
  dict=""
  case $name in
    lex|parse|reparse|eval|layout|inline|paragraph|shape) dict="-dict=fuzz/dict/runel.dict" ;;
    toml|manifest) dict="-dict=fuzz/dict/toml.dict" ;;
  esac
  # An input that runs a minute is a hang worth keeping. A target stops at its first finding, which
  # the summary reports.
  "$f" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 $dict \
    -artifact_prefix="$corpus/artifacts/$name-" "$corpus/$name" $seeds >"$corpus/logs/$name.log" 2>&1 || true
  exit 0
fi

seconds=$1 jobs=$2 corpus=$3
mkdir -p "$corpus/artifacts" "$corpus/logs"
ls build-fuzz/fuzz/fuzz_* | xargs -P "$jobs" -I{} "$0" --one "$seconds" "$corpus" {}

for f in build-fuzz/fuzz/fuzz_*; do
  name=${f##*/fuzz_}
  log="$corpus/logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(grep -m 1 -o -E 'ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer|libFuzzer): [^ ]+( [^ ]+)?|SUMMARY: UndefinedBehaviorSanitizer: [^ ]+|runtime error: .*' "$log" || true)
  if [ -z "$found" ]; then
    # Inputs slower than libFuzzer's report threshold are written out without stopping the run.
    slow=$(sed -n 's/^Slowest unit: \([0-9]*\) s:.*/\1/p' "$log" | tail -n 1)
    [ -n "$slow" ] && found="a slow input ($slow s)"
  fi
  files=$(ls "$corpus/$name" | wc -l)
  printf '%-14s %12s runs  %6s inputs  %s\n' "$name" "${runs:-?}" "$files" "${found:-nothing}"
done

#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one in turn, at the lowest priority, from its seed
# corpus in fuzz/corpus/TARGET. Inputs the fuzzer finds go to build/fuzz/corpus/TARGET (kept
# between runs); a failing input is saved in build/fuzz/findings/TARGET/ and fails the script.
#
#   scripts/fuzz.sh                  every target for 20 s (the CI step)
#   scripts/fuzz.sh --long           every target for 30 min or 10 million runs, whichever first
#   scripts/fuzz.sh SECONDS [TARGET...]   (FUZZ_RUNS=N also stops each target after N runs)
#
# Targets: every folder of fuzz/corpus (ini json_path regex http_date event_context text_extract
# panel_request smtp_reply journal gbk_utf8 stored_lists picture). The summary is a table:
# target, runs, time, corpus size (inputs kept in build/fuzz/corpus/TARGET), findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
runs=${FUZZ_RUNS:--1}
if [[ "${1:-}" == "--long" ]]; then
  seconds=1800
  runs=10000000
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
summary=()
for target in "${targets[@]}"; do
  seeds=fuzz/corpus/$target
  [[ -d "$seeds" ]] || { echo "no such fuzz target: $target"; exit 2; }
  corpus=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  log=build/fuzz/$target.log
  echo "== fuzz_$target: up to $seconds s$([[ $runs -gt 0 ]] && echo " or $runs runs")"
  # A run goes on until its time or its runs are used up. libFuzzer's timeout is wall-clock time,
  # so on a loaded machine a process at the lowest priority can be starved past it on a fast
  # input: a timeout input that runs within the limit again on its own is set aside under
  # build/fuzz/starved/ and fuzzing resumes for what is left. One that is slow again is a finding.
  status=0 executed=0 started=$SECONDS starved=0
  while :; do
    left=$((seconds - (SECONDS - started)))
    left_runs=$runs
    [[ $runs -gt 0 ]] && left_runs=$((runs - executed))
    [[ $left -gt 0 && $left_runs -ne 0 ]] || break
    status=0
    # -timeout: an input that takes more than 10 s is a finding (no parser may be that slow).
    nice -n 19 "build/fuzz/fuzz_$target" -max_total_time="$left" -runs="$left_runs" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "$seeds" >"$log" 2>&1 || status=$?
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    executed=$((executed + ${done_runs:-0}))
    [[ $status -ne 0 ]] || break
    slow=$(sed -n "s|^artifact_prefix=.*Test unit written to \($findings/timeout-[0-9a-f]*\)$|\1|p" "$log" | tail -1)
    [[ -n "$slow" ]] || break
    if ! "build/fuzz/fuzz_$target" -timeout=10 -runs=3 "$slow" >"$log.recheck" 2>&1; then
      break
    fi
    mkdir -p build/fuzz/starved/$target
    mv "$slow" build/fuzz/starved/$target/
    cp "$log" "build/fuzz/starved/$target/$(basename "$slow").log"
    starved=$((starved + 1))
    echo "   a timeout after $executed runs did not recur on its own (the process was starved); resuming"
  done
  took=$((SECONDS - started))
  kept=$(find "$corpus" -type f | wc -l)
  if [[ $status -ne 0 ]]; then
    failed+=("$target")
    tail -40 "$log"
    summary+=("| $target | $executed | $took s | $kept | FAILED (see $log and $findings/) |")
    echo "${summary[-1]}"
  else
    extra="none"
    [[ $starved -eq 0 ]] || extra="none ($starved starved timeouts that did not recur)"
    summary+=("| $target | $executed | $took s | $kept | $extra |")
    echo "${summary[-1]}"
  fi
done

echo "== fuzzing summary"
echo "| target | runs | time | corpus size | findings |"
echo "|---|---|---|---|---|"
printf '%s\n' "${summary[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz targets with findings: ${failed[*]}"
  exit 1
fi

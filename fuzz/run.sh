#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# all at once, from the seed corpora in fuzz/corpus. New inputs go to the
# build folder, never into the repository; a crash leaves its input in
# <build>/artifacts and fails the run.
#   fuzz/run.sh [SECONDS]     seconds per target (default 60, or HERO_FUZZ_SECONDS)
#   HERO_FUZZ_BUILD=DIR       build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${HERO_FUZZ_SECONDS:-60}}
# Absolute: the path target changes its working directory as it runs.
build=$(realpath -m "${HERO_FUZZ_BUILD:-build-fuzz}")

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHERO_FUZZ=ON -DHERO_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzz_targets

targets=(key_decoder dos_path screen render trace_screen zip_directory lzh_headers arj_headers archive_kind host_environment shown_text)
# A CD image's volume descriptor lies at 32 KiB.
declare -A max_len=([key_decoder]=4096 [dos_path]=602 [screen]=4096 [render]=4096 [trace_screen]=16384
  [zip_directory]=8192 [lzh_headers]=4096 [arj_headers]=4096 [archive_kind]=36864 [host_environment]=4096 [shown_text]=1024)
mkdir -p "$build/artifacts"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "$PWD/fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
i=0
for target in "${targets[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log")
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no fault"
  else
    failed=1
    echo "fuzz $target: FAILED; the last lines of $build/$target.log:"
    tail -n 40 "$build/$target.log"
  fi
  i=$((i + 1))
done
exit $failed

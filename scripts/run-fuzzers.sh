#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz into build-fuzz and runs each
# fuzz_* target for SECONDS seconds on a scratch copy of its seed corpus
# (tests/fuzz/corpus/<name without fuzz_>), so the repository is never written.
# Prints the runs of every target; exits non-zero when a target crashed, leaked
# or hung, leaving the input that did it in build-fuzz/artifacts/<target>/.
# Without clang++ or its fuzzer runtime it says so and exits 0.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
case $seconds in
    '' | *[!0-9]*) echo "usage: $0 SECONDS" >&2; exit 2 ;;
esac
build=${FUZZ_BUILD:-build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "run-fuzzers: clang++ is not installed; no fuzzing done"
    exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
    echo "run-fuzzers: clang++ has no libFuzzer runtime (-fsanitize=fuzzer); no fuzzing done"
    exit 0
fi

cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$build" -j 2 >/dev/null

failed=0
for target in "$build"/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] || continue
    name=$(basename "$target")
    seeds=tests/fuzz/corpus/${name#fuzz_}
    corpus="$probe/$name-corpus"
    artifacts="$build/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    if [ -d "$seeds" ]; then
        cp -R "$seeds/." "$corpus/"
    fi
    log="$build/$name.log"
    status=0
    "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    persec=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "$name: ${runs:-?} runs in ${seconds} s (${persec:-?} a second), corpus $(ls "$corpus" | wc -l) inputs, nothing found"
    else
        failed=1
        echo "$name: FAILED (status $status) after ${runs:-?} runs; the input is in $artifacts/, the log in $log:"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|broken promise|artifact_prefix|Test unit written)' "$log" | head -n 20
    fi
done
exit "$failed"

// Keyboard costs: one look at the keyboard with nothing typed (what search,
// filter and statistics pay per record when they poll for an abort key), and
// decoding a burst of typed keys and escape sequences.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/key_decoder.h"
#include "platform/terminal_input.h"

namespace {

void BM_LookWithNothingTyped(benchmark::State& state) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    installSessionSignals();
    TerminalInput input(fds[0]);
    for (auto _ : state) benchmark::DoNotOptimize(input.next(0));
    restoreSessionSignals();
    close(fds[0]);
    close(fds[1]);
}
BENCHMARK(BM_LookWithNothingTyped);

void BM_DecodeTypedKeys(benchmark::State& state) {
    const KeyDecoder decoder;
    std::string burst;
    for (int i = 0; i < 100; ++i) burst += "ab\x1b[A\x1b[6;5~\x1bx\r\x1bOP\xc3\xa9";
    std::size_t keys = 0;
    for (auto _ : state) keys += decodeKeys(decoder, burst).size();
    state.SetItemsProcessed(static_cast<std::int64_t>(keys));
}
BENCHMARK(BM_DecodeTypedKeys);

}  // namespace

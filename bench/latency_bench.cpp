// SPDX-License-Identifier: MIT
// Latency a user feels: the GUI's actions from input to the last pixel, at
// Res 1 (640 x 480, argument 1) and Res 4 (1280 x 1024, argument 4), over a
// full-screen photograph-like wallpaper, on the icon editor's desktop (the
// actions: latency_actions.h).
//
// Limit: memset of as many bytes as the action writes to video memory, the
// least those pixels can cost. "ms" beside each is the action's own time in
// milliseconds (per key for the edit field); a 60 Hz frame is 16.7 ms.

#include <benchmark/benchmark.h>

#include "bench/harness.h"
#include "bench/latency_actions.h"

namespace {

void run(benchmark::State& state, qox_latency::Action (*make)(qox_latency::Desk&)) {
    qox_latency::Desk desk(state.range(0), QOX_ASSET_DIR);
    const qox_latency::Action action = make(desk);
    qox_bench::measure_against_limit(state, action.op, [&] {
        qox_latency::memset_bytes(action.bytes);
        benchmark::DoNotOptimize(qox_latency::host_screen().data());
    }, action.bytes, 1);
    state.counters["ms"] = state.counters["op_ns"] / 1e6 / action.per;
    if (!action.ran()) state.SkipWithError("the scripted input was not taken as expected");
    action.after();
}

// Registered from the table, so that the browser build (latency_web.cpp)
// times the same actions under the same names.
const bool registered = [] {
    for (const qox_latency::Named& a : qox_latency::kActions) {
        benchmark::internal::Benchmark* b =
            benchmark::RegisterBenchmark(a.name, [make = a.make](benchmark::State& state) { run(state, make); });
        b->UseManualTime();
        for (int res : qox_latency::kResolutions) b->Arg(res);
    }
    return true;
}();

}  // namespace

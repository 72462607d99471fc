// SPDX-License-Identifier: MIT
// The latency benchmark in the browser build: the actions of
// latency_actions.h, timed as latency_bench.cpp times them natively (each
// block of calls followed by a block of the limit, memset of the bytes the
// action writes), printed one line per benchmark for scripts/bench.sh --web,
// which sets them beside the native figures:
//
//   QOXBENCH {"name":"BM_PaintDesktop/4","op_ns":...,"limit_ns":...,"vs_limit":...,"ms":...,"ran":true}
//
// The browser's clock may be coarse (a tenth of a millisecond), so the
// calls are timed in blocks of at least 20 ms.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/latency_actions.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double seconds_of(F& f, long calls) {
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void run(const char* name, int res, qox_latency::Action (*make)(qox_latency::Desk&)) {
    qox_latency::Desk desk(res, "/assets");
    const qox_latency::Action action = make(desk);
    auto limit = [&] { qox_latency::memset_bytes(action.bytes); };
    // Warmed up, then as many calls to a block as fill 20 ms.
    long calls = 1;
    while (seconds_of(action.op, calls) < 0.02) calls *= 2;
    double op_s = 0, limit_s = 0;
    long total = 0;
    for (int block = 0; block < 10 || op_s < 0.5; ++block) {
        op_s += seconds_of(action.op, calls);
        limit_s += seconds_of(limit, calls);
        total += calls;
    }
    const bool ran = action.ran();
    action.after();
    const double op_ns = op_s * 1e9 / static_cast<double>(total);
    std::printf(
        "QOXBENCH {\"name\":\"%s/%d\",\"op_ns\":%.1f,\"limit_ns\":%.1f,\"vs_limit\":%.6g,\"ms\":%.6g,"
        "\"iterations\":%ld,\"ran\":%s}\n",
        name, res, op_ns, limit_s * 1e9 / static_cast<double>(total), limit_s / op_s, op_ns / 1e6 / action.per, total,
        ran ? "true" : "false");
    std::fflush(stdout);
}

}  // namespace

// With an argument, only the benchmarks whose names hold it (the page's
// ?filter=).
int main(int argc, char** argv) {
    const std::string filter = argc > 1 ? argv[1] : "";
    for (const qox_latency::Named& a : qox_latency::kActions)
        for (int res : qox_latency::kResolutions)
            if ((std::string(a.name) + "/" + std::to_string(res)).find(filter) != std::string::npos)
                run(a.name, res, a.make);
    std::printf("QOXBENCH done\n");
    std::fflush(stdout);
    return 0;
}

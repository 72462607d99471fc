// SPDX-License-Identifier: MIT
#pragma once
// Same-run measurement for the benchmarks. Every benchmark times its
// operation and, interleaved with it in the same iteration, a reference: the
// physical limit of the operation on this host (what it cannot beat, such as
// a plain memset of the same bytes) and/or a peer (another implementation of
// the same operation). The counters are ratios of times taken side by side,
// so they mean something on a shared, noisy machine where absolute times do
// not.
//
// Counters:
//   vs_limit          limit time / op time (1 = as fast as the limit)
//   vs_peer           op throughput / peer throughput (> 1 = faster than the peer)
//   op_ns, limit_ns, peer_ns   mean time of one call of each, in nanoseconds
//   bytes_per_second  the op's throughput, when it moves bytes
//
// Register benchmarks with QOX_BENCHMARK so that the reported time is the
// op's own time, not the op's plus the references'.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qox_bench {

using Clock = std::chrono::steady_clock;
static_assert(Clock::is_steady);

// Times `calls` calls of f, in seconds. The clobber keeps the compiler from
// moving memory work across the clock reads or dropping it as unused.
template <class F>
double time_calls(F& f, std::size_t calls) {
    benchmark::ClobberMemory();
    const auto start = Clock::now();
    for (std::size_t i = 0; i < calls; ++i) {
        f();
        benchmark::ClobberMemory();
    }
    const auto stop = Clock::now();
    return std::chrono::duration<double>(stop - start).count();
}

struct NoReference {
    void operator()() const {}
};

// The general form. In every iteration: `calls` calls of op, then `calls` of
// limit, then `calls` of peer (each timed as one block, so that calls far
// shorter than a clock read can still be timed: pick calls so a block takes
// a microsecond or more). bytes: what one op call moves, 0 if nothing.
template <class Op, class Limit, class Peer>
void measure(benchmark::State& state, Op op, Limit limit, Peer peer, std::size_t bytes,
             std::size_t calls = 1) {
    constexpr bool kHasLimit = !std::is_same_v<Limit, NoReference>;
    constexpr bool kHasPeer = !std::is_same_v<Peer, NoReference>;
    double op_s = 0, limit_s = 0, peer_s = 0;
    for (auto _ : state) {
        const double t = time_calls(op, calls);
        state.SetIterationTime(t);
        op_s += t;
        if constexpr (kHasLimit) limit_s += time_calls(limit, calls);
        if constexpr (kHasPeer) peer_s += time_calls(peer, calls);
    }
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(calls);
    if (n == 0 || op_s <= 0) return;
    state.counters["op_ns"] = op_s * 1e9 / n;
    if constexpr (kHasLimit) {
        state.counters["limit_ns"] = limit_s * 1e9 / n;
        state.counters["vs_limit"] = limit_s / op_s;
    }
    if constexpr (kHasPeer) {
        state.counters["peer_ns"] = peer_s * 1e9 / n;
        state.counters["vs_peer"] = peer_s / op_s;
    }
    if (bytes > 0) {
        state.counters["bytes_per_second"] = static_cast<double>(bytes) * n / op_s;
    }
}

template <class Op, class Limit>
void measure_against_limit(benchmark::State& state, Op op, Limit limit, std::size_t bytes,
                           std::size_t calls = 1) {
    measure(state, op, limit, NoReference{}, bytes, calls);
}

template <class Op, class Peer>
void measure_against_peer(benchmark::State& state, Op op, Peer peer, std::size_t bytes,
                          std::size_t calls = 1) {
    measure(state, op, NoReference{}, peer, bytes, calls);
}

}  // namespace qox_bench

#define QOX_BENCHMARK(fn) BENCHMARK(fn)->UseManualTime()

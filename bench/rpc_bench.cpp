// Wire coding of bulk arrays: the fast path (straight from the stream buffer)
// next to libtirpc's element coder, on a memory stream. Target: the fast path
// at least 4x the element coder for 10,000 doubles.
#include <benchmark/benchmark.h>

#include <vector>

#include "proto/wire.h"

namespace {

constexpr u_int kN = 10000;

void BM_DoublesFast(benchmark::State& st, xdr_op op) {
    std::vector<double> v(kN, 1.5);
    std::vector<char> buf(kN * 8);
    for (auto _ : st) {
        XDR x;
        xdrmem_create(&x, buf.data(), u_int(buf.size()), op);
        benchmark::DoNotOptimize(vq34::xdr_doubles(&x, v.data(), kN));
        xdr_destroy(&x);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * kN);
}

void BM_DoublesElement(benchmark::State& st, xdr_op op) {
    std::vector<double> v(kN, 1.5);
    std::vector<char> buf(kN * 8);
    for (auto _ : st) {
        XDR x;
        xdrmem_create(&x, buf.data(), u_int(buf.size()), op);
        for (u_int i = 0; i < kN; ++i) benchmark::DoNotOptimize(xdr_double(&x, &v[i]));
        xdr_destroy(&x);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * kN);
}

BENCHMARK_CAPTURE(BM_DoublesFast, encode, XDR_ENCODE);
BENCHMARK_CAPTURE(BM_DoublesElement, encode, XDR_ENCODE);
BENCHMARK_CAPTURE(BM_DoublesFast, decode, XDR_DECODE);
BENCHMARK_CAPTURE(BM_DoublesElement, decode, XDR_DECODE);

}  // namespace

// The round trip through the library (GetNetWorkRoundTripTime against a
// velquor34d it starts) next to a raw TCP ping-pong of the same sizes on
// loopback: the ratio of the two is the library's and the RPC runtime's
// overhead over the physical floor.
//
//   request: 56 bytes (record mark, call header with null credentials,
//            leading word, optional tick count)
//   reply:   40 bytes (record mark, accepted-reply header, status, optional tick)
//
// Placement as in loopback.h (VQ34_BENCH_PLACEMENT=same|cross).
#include "loopback.h"
#include "velquor34_api.h"

namespace {

using namespace vq34bench;

constexpr size_t kRequestBytes = 56;
constexpr size_t kReplyBytes = 40;

void BM_GetNetWorkRoundTripTime(benchmark::State& state) {
    pin(0);
    ServerChild srv;
    if (srv.port <= 0) {
        state.SkipWithError("velquor34d did not start");
        return;
    }
    DaInitialize(0);
    ERRBLOCK eb{};
    std::string line = "127.0.0.1 1 /PORT=" + std::to_string(srv.port);
    if (DaAddServer(line.c_str(), &eb) <= 0) {
        state.SkipWithError("cannot connect");
        DaShutdown();
        return;
    }
    uint32_t ms = 0;
    for (auto _ : state) {
        if (GetNetWorkRoundTripTime(&ms) != 0) {
            state.SkipWithError("call failed");
            break;
        }
    }
    DaShutdown();
}
BENCHMARK(BM_GetNetWorkRoundTripTime)->UseRealTime();

// Third argument: 0 the echo is a thread, 1 a separate process (see loopback.h).
void BM_RawTcpPingPong(benchmark::State& state) { ping_pong(state, kRequestBytes, kReplyBytes, state.range(0) != 0); }
BENCHMARK(BM_RawTcpPingPong)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

// Field value reads through the library against velquor34d (demonstration
// plant) next to the raw loopback ping-pong floor of similar message sizes:
//   RDBVALS of 1 and of 10 fields, MRDBVALS of 1,000 pairs.
// Placement (VQ34_BENCH_PLACEMENT): "same" puts the client, the server and
// the echo on CPU 0; "cross" (default) the client on CPU 0 and the server
// side on CPU 1 (loopback.h).
#include <string>
#include <vector>

#include "loopback.h"
#include "plain_tirpc.h"
#include "velquor34_api.h"

namespace {

using namespace vq34bench;

// One velquor34d with the demonstration plant, connected, for the whole run.
struct Connection {
    ServerChild server{"--demo"};
    int port = 0;
    bool ok = false;
    int32_t level = 0;
    int32_t ft[10] = {};
    Connection() {
        pin(0);
        port = server.port;
        if (port <= 0 || !DaInitialize(0)) return;
        ERRBLOCK eb{};
        std::string cfg = "127.0.0.1 1 /PORT=" + std::to_string(port);
        if (DaAddServer(cfg.c_str(), &eb) <= 0) return;
        const char* fields[10] = {"IP_VALUE",  "IP_HIGH_LIMIT", "IP_LOW_LIMIT", "IP_QUALITY",    "IP_ENG_UNITS",
                                  "IP_VALUE_TIME", "IP_VALUE",  "IP_HIGH_LIMIT", "IP_LOW_LIMIT", "IP_QUALITY"};
        for (int i = 0; i < 10; ++i) {
            std::string text = std::string("TK101_LEVEL ") + fields[i];
            DECODRAF(text.c_str(), int16_t(text.size()), &level, &ft[i], &eb);
            if (eb.code != 0) return;
        }
        ok = true;
    }
    ~Connection() { DaShutdown(); }
};

Connection& conn() {
    static Connection c;
    return c;
}

void BM_RDBVALS_1(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    int16_t type = DA_DT_DOUBLE, done = 0;
    double v = 0;
    ERRBLOCK eb{};
    for (auto _ : state) {
        RDBVALS(c.level, 1, c.ft, &type, &v, &done, &eb);
        if (eb.code != 0) return state.SkipWithError("RDBVALS failed");
    }
}
BENCHMARK(BM_RDBVALS_1)->UseRealTime();

void BM_RDBVALS_10(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    int16_t types[10] = {DA_DT_DOUBLE, DA_DT_DOUBLE, DA_DT_DOUBLE, DA_DT_INT16, 12,
                         DA_DT_XTS,    DA_DT_FLOAT,  DA_DT_FLOAT,  DA_DT_FLOAT, DA_DT_INT32};
    alignas(8) unsigned char buf[128];
    int16_t done = 0;
    ERRBLOCK eb{};
    for (auto _ : state) {
        RDBVALS(c.level, 10, c.ft, types, buf, &done, &eb);
        if (eb.code != 0 || done != 10) return state.SkipWithError("RDBVALS failed");
    }
}
BENCHMARK(BM_RDBVALS_10)->UseRealTime();

void BM_MRDBVALS_1000(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    std::vector<DA_RECID_PAIR> pairs(1000);
    std::vector<int16_t> types(1000, DA_DT_DOUBLE);
    for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = DA_RECID_PAIR{c.level, c.ft[i % 3]};
    std::vector<double> values(1000);
    int16_t done = 0;
    ERRBLOCK eb{};
    for (auto _ : state) {
        MRDBVALS(1000, pairs.data(), types.data(), values.data(), &done, &eb);
        if (eb.code != 0 || done != 1000) return state.SkipWithError("MRDBVALS failed");
    }
}
BENCHMARK(BM_MRDBVALS_1000)->UseRealTime();

// The same MRDBVALS made by a plain libtirpc client (plain_tirpc.h) against
// the same server: the reference the library is held to.
void BM_MRDBVALS_1000_PlainTirpc(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    CLIENT* cl = plain_client(c.port);
    if (!cl) return state.SkipWithError("clnttcp_create failed");
    std::vector<PlainPair> pairs(1000);
    for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = PlainPair{c.level, c.ft[i % 3]};
    std::vector<int16_t> types(1000, DA_DT_DOUBLE), sizes(1000, 0);
    std::vector<double> values(1000);
    PlainMrdbvalsArgs a;
    a.count = 1000;
    a.pairs = pairs.data();
    a.types = types.data();
    a.sizes = sizes.data();
    const timeval tv{10, 0};
    for (auto _ : state) {
        PlainMrdbvalsResult r;
        r.values = values.data();
        r.room = 1000;
        if (clnt_call(cl, 334, reinterpret_cast<xdrproc_t>(plain_args), reinterpret_cast<char*>(&a),
                      reinterpret_cast<xdrproc_t>(plain_result), reinterpret_cast<char*>(&r), tv) != RPC_SUCCESS ||
            r.done != 1000)
            return state.SkipWithError("plain MRDBVALS failed");
    }
    clnt_destroy(cl);
}
BENCHMARK(BM_MRDBVALS_1000_PlainTirpc)->UseRealTime();

// The floor (see loopback.h); third argument: 0 echo thread, 1 echo process.
void BM_RawLoopbackPingPong(benchmark::State& state) {
    ping_pong(state, size_t(state.range(0)), size_t(state.range(1)), state.range(2) != 0);
}
// RDBVALS (10 fields) is about 240 bytes out and 190 back on the wire.
BENCHMARK(BM_RawLoopbackPingPong)->Args({240, 190, 0})->Args({240, 190, 1})->UseRealTime();

}  // namespace

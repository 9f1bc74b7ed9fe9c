// Walking a velquor34d of 100,000 records by name in pages (GETRECLIST of
// 100 and of 1,000 names a call), in records per second, next to reading one
// field of the same records with MRDBVALS (1,000 pairs a call).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loopback.h"
#include "velquor34_api.h"

namespace {

using namespace vq34bench;

constexpr int kRecords = 100000;

// The database file of the run (removed at the end).
struct Plant {
    std::string dir, path;
    Plant() {
        char tmpl[] = "/tmp/vq34bench.XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        path = dir + "/walk.db";
        std::string text = "definition TAGDEF\n    field PV double\nend\n";
        text.reserve(size_t(kRecords) * 32);
        for (int k = 0; k < kRecords; ++k) {
            // Names out of number order, so that name order is not number order.
            char line[64];
            std::snprintf(line, sizeof line, "record TAG%06d TAGDEF\n    PV = %d\nend\n", (k * 7919) % kRecords, k);
            text += line;
        }
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ~Plant() {
        if (!path.empty()) unlink(path.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
};

struct Connection {
    Plant plant;
    ServerChild server{"--db", plant.path.c_str()};
    bool ok = false;
    int32_t def = 0, pv = 0;
    std::vector<int32_t> ids;  // every TAG record, in name order
    Connection() {
        pin(0);
        if (server.port <= 0 || !DaInitialize(0)) return;
        ERRBLOCK eb{};
        std::string cfg = "127.0.0.1 1 /PORT=" + std::to_string(server.port);
        if (DaAddServer(cfg.c_str(), &eb) <= 0) return;
        DECODNAM("TAGDEF", 6, &def, &eb);
        int32_t rec = 0;
        DECODRAF("TAG000000 PV", 12, &rec, &pv, &eb);
        if (eb.code != 0) return;
        ids = walk(1000);
        ok = ids.size() == size_t(kRecords);
    }
    ~Connection() { DaShutdown(); }

    // One walk of the definition's records by name, `page` names a call.
    std::vector<int32_t> walk(int32_t page) {
        const size_t n = size_t(page);
        std::vector<int32_t> out, id(n);
        std::vector<uint8_t> flags(n);
        std::vector<char> names(n * 24);
        std::vector<int16_t> lens(n);
        out.reserve(size_t(kRecords));
        int32_t cursor = 0, count = 0;
        do {
            GETRECLIST(&cursor, def, 0, "", 0, page, 0, 0, id.data(), flags.data(), names.data(), lens.data(), &count);
            out.insert(out.end(), id.begin(), id.begin() + count);
        } while (cursor > 0);
        if (cursor < 0) out.clear();
        return out;
    }
};

Connection& conn() {
    static Connection c;
    return c;
}

void BM_WalkByName(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d with 100,000 records not available");
    const int32_t page = int32_t(state.range(0));
    for (auto _ : state) {
        if (c.walk(page).size() != size_t(kRecords)) return state.SkipWithError("walk incomplete");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkByName)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One field of every walked record, 1,000 records a call.
void BM_MRDBVALS_SameRecords(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d with 100,000 records not available");
    constexpr size_t kBatch = 1000;
    std::vector<DA_RECID_PAIR> pairs(kBatch);
    std::vector<int16_t> types(kBatch, DA_DT_DOUBLE);
    std::vector<double> values(kBatch);
    for (auto _ : state) {
        for (size_t at = 0; at < c.ids.size(); at += kBatch) {
            for (size_t k = 0; k < kBatch; ++k) pairs[k] = DA_RECID_PAIR{c.ids[at + k], c.pv};
            int16_t done = 0;
            ERRBLOCK eb{};
            MRDBVALS(int16_t(kBatch), pairs.data(), types.data(), values.data(), &done, &eb);
            if (eb.code != 0 || done != int16_t(kBatch)) return state.SkipWithError("MRDBVALS failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MRDBVALS_SameRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

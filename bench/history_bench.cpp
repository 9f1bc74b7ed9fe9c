// History reads through the library against velquor34d next to the raw
// loopback bandwidth of the same byte count:
//   RHIS34DATA of 1,000,000 doubles with times and statuses, pages of 100,000
//     (one point of the benchmark's own database, written first by WHISDATA);
//   SMRHIS34DATA of 100 points x 1,000 values;
//   one interpolated and one aggregated read over the demonstration plant's
//     30 days.
// Counters: MB/s (bytes_per_second, wire payload), values/s, and the client's
// CPU time per value (the process CPU clock: velquor34d runs in a child).
// Placement (VQ34_BENCH_PLACEMENT) as in loopback.h.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "loopback.h"
#include "velquor34_api.h"

namespace {

using namespace vq34bench;

constexpr int32_t kValues = 1000000;
constexpr int32_t kPage = 100000;
constexpr int32_t kPoints = 100;
constexpr int32_t kPerPoint = 1000;
constexpr int32_t kCycle = 30;
// On the wire every value of the one-point read is a double (8 bytes), its
// status (a 16-bit word in a 4-byte XDR unit) and its time (two 4-byte words).
constexpr size_t kWireBytesPerValue = 8 + 4 + 8;

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU time (user + system) of another process, from /proc (clock ticks).
double process_cpu_seconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');  // after the command name
    unsigned long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A value of type -16: double, two status words, XTS at byte 12.
struct DoubleAt {
    unsigned char bytes[24];
};

bool fill(int32_t rec, int32_t ft, int32_t n, int32_t step) {
    constexpr int32_t kBlock = 100000;
    std::vector<DoubleAt> block(size_t(std::min(n, kBlock)));
    int16_t type = DA_DT_DOUBLE_ST_XTS;
    for (int32_t done = 0; done < n;) {
        int32_t k = std::min(kBlock, n - done);
        for (int32_t i = 0; i < k; ++i) {
            double d = 0.001 * (done + i);
            int16_t st = (done + i) % 97 == 0 ? int16_t(0x8000) : int16_t(0);
            XTS t{(done + i) * step, kCycle};
            std::memset(block[size_t(i)].bytes, 0, 24);
            std::memcpy(block[size_t(i)].bytes, &d, 8);
            std::memcpy(block[size_t(i)].bytes + 8, &st, 2);
            std::memcpy(block[size_t(i)].bytes + 12, &t, 8);
        }
        void* bufs[1] = {block.data()};
        int32_t inout = 0, w9 = 0, w10 = 0;
        int16_t w11 = 0, w12 = 0;
        ERRBLOCK eb{};
        WHISDATA(rec, 0, 1, &ft, &type, k, &inout, bufs, &w9, &w10, &w11, &w12, &eb);
        if (eb.code != 0 || inout != k) {
            std::fprintf(stderr, "WHISDATA: %d\n", int(eb.code));
            return false;
        }
        done += k;
    }
    return true;
}

// Two velquor34d: one with the benchmark's database (B0 keeps 1,000,000
// one-second values; B0..B99 1,000 values each from the same start), one
// with the demonstration plant. Both connected for the whole run.
struct Connection {
    std::string db = write_bench_db(kPoints);
    ServerChild own{"--db", db.c_str()};
    ServerChild demo{"--demo"};
    bool ok = false;
    int32_t recs[kPoints] = {};
    int32_t ft = 0;
    int32_t level = 0, level_ft = 0;
    int16_t own_index = 0, demo_index = 0;
    XTS demo_start{}, demo_end{};
    Connection() {
        pin(0);
        if (db.empty() || own.port <= 0 || demo.port <= 0 || !DaInitialize(0)) return;
        ERRBLOCK eb{};
        std::string cfg = "127.0.0.1 1 /PORT=" + std::to_string(own.port);
        own_index = DaAddServer(cfg.c_str(), &eb);
        cfg = "127.0.0.1 1 /PORT=" + std::to_string(demo.port);
        demo_index = DaAddServer(cfg.c_str(), &eb);
        if (own_index <= 0 || demo_index <= 0 || !DaSetDefaultServer(own_index, nullptr)) return;
        for (int i = 0; i < kPoints; ++i) {
            std::string text = "B" + std::to_string(i) + " VALUE";
            DECODRAF(text.c_str(), int16_t(text.size()), &recs[i], &ft, &eb);
            if (eb.code != 0) return;
        }
        if (!fill(recs[0], ft, kValues, 10)) return;
        for (int i = 1; i < kPoints; ++i)
            if (!fill(recs[i], ft, kPerPoint, 10)) return;
        if (!DaSetDefaultServer(demo_index, nullptr)) return;
        std::string text = "TK101_LEVEL IP_VALUE";
        DECODRAF(text.c_str(), int16_t(text.size()), &level, &level_ft, &eb);
        if (eb.code != 0) return;
        int32_t count = 0, first = 0, last = 0;
        HISINFO(level, level_ft, &count, &first, &last, &eb);
        if (eb.code != 0 || count < 40000) return;
        // The last value's time (Unix seconds; the plant's times are whole minutes).
        XUST u{last, 0};
        XUST2XTS(&u, &demo_end);
        u.seconds -= 30 * 86400;
        XUST2XTS(&u, &demo_start);
        ok = true;
    }
    ~Connection() {
        DaShutdown();
        if (!db.empty()) unlink(db.c_str());
    }
};

Connection& conn() {
    static Connection c;
    return c;
}

void set_counters(benchmark::State& state, double values, double bytes, double cpu) {
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["values/s"] = benchmark::Counter(values, benchmark::Counter::kIsRate);
    state.counters["client_cpu_ns/value"] = values > 0 ? cpu * 1e9 / values : 0;
}

// 1,000,000 values in ten pages; the next page starts after the last time.
void BM_RHIS34DATA_1M(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    if (!DaSetDefaultServer(c.own_index, nullptr)) return state.SkipWithError("no server");
    std::vector<double> values(kPage);
    std::vector<int16_t> statuses(kPage);
    std::vector<XTS> times(kPage);
    void* bufs[1] = {values.data()};
    int16_t type = DA_DT_DOUBLE;
    double total = 0, cpu = 0;
    const double s0 = process_cpu_seconds(c.own.pid);
    for (auto _ : state) {
        const double c0 = process_cpu_seconds();
        XTS t1{0, kCycle}, t2{kValues * 10, kCycle};
        int32_t options = 0, got = 0;
        int16_t more = 1;
        while (more) {
            int32_t n = 0;
            ERRBLOCK eb{};
            RHIS34DATA(0, options, 0, c.recs[0], 0, &t1, &t2, 1, &c.ft, &type, kPage, statuses.data(), times.data(),
                       bufs, &n, &more, &eb);
            if (eb.code != 0 || n <= 0) return state.SkipWithError("RHIS34DATA failed");
            got += n;
            t1 = times[size_t(n - 1)];
            options = 1;
        }
        cpu += process_cpu_seconds() - c0;
        if (got != kValues) return state.SkipWithError("wrong number of values");
        total += got;
    }
    set_counters(state, total, total * kWireBytesPerValue, cpu);
    // velquor34d's share, to tell where the time goes.
    state.counters["server_cpu_ns/value"] = total > 0 ? (process_cpu_seconds(c.own.pid) - s0) * 1e9 / total : 0;
}
BENCHMARK(BM_RHIS34DATA_1M)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor: ten requests of about the read's size and ten replies of one
// page's wire bytes each over loopback TCP to an echo process.
void BM_RawLoopback_1M(benchmark::State& state) {
    const size_t page_bytes = size_t(kPage) * kWireBytesPerValue;
    const double c0 = process_cpu_seconds();
    ping_pong(state, 120, page_bytes, true);
    const double cpu = process_cpu_seconds() - c0;
    // Each iteration is one page; report per page count as the read does.
    const double values = double(state.iterations()) * kPage;
    set_counters(state, values, values * kWireBytesPerValue, cpu);
}
BENCHMARK(BM_RawLoopback_1M)->UseRealTime()->Unit(benchmark::kMillisecond);

// 100 points x 1,000 values in one call (the caller's storage).
void BM_SMRHIS34DATA_100x1000(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    if (!DaSetDefaultServer(c.own_index, nullptr)) return state.SkipWithError("no server");
    std::vector<double> values(size_t(kPoints) * kPerPoint);
    std::vector<int16_t> statuses(values.size());
    std::vector<XTS> times(values.size());
    std::vector<void*> bufs(kPoints);
    std::vector<HisDataRequest> reqs(kPoints);
    int16_t type = DA_DT_DOUBLE;
    double total = 0, cpu = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            HisDataRequest& r = reqs[size_t(i)];
            r = HisDataRequest{};
            r.recid = c.recs[i];
            r.time1 = XTS{0, kCycle};
            r.time2 = XTS{kPerPoint * 10, kCycle};
            r.nfields = 1;
            r.ftags = &c.ft;
            r.dtypes = &type;
            r.limit = kPerPoint;
            r.statuses = &statuses[size_t(i) * kPerPoint];
            r.times = &times[size_t(i) * kPerPoint];
            bufs[size_t(i)] = &values[size_t(i) * kPerPoint];
            r.values = &bufs[size_t(i)];
        }
        const double c0 = process_cpu_seconds();
        int32_t failed = 0;
        ERRBLOCK eb{};
        SMRHIS34DATA(kPoints, reqs.data(), &failed, &eb);
        cpu += process_cpu_seconds() - c0;
        if (eb.code != 0 || failed != 0) return state.SkipWithError("SMRHIS34DATA failed");
        for (const auto& r : reqs)
            if (r.nvalues != kPerPoint) return state.SkipWithError("short answer");
        total += double(kPoints) * kPerPoint;
    }
    set_counters(state, total, total * kWireBytesPerValue, cpu);
}
BENCHMARK(BM_SMRHIS34DATA_100x1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// One linear interpolation of the demonstration plant's 30 days at its
// one-minute spacing (43,201 points), one call.
void BM_RHIS34INTERPOLATE_30Days(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    if (!DaSetDefaultServer(c.demo_index, nullptr)) return state.SkipWithError("no server");
    constexpr int32_t kRoom = 43201, kStep = 600;
    std::vector<double> values(kRoom);
    std::vector<int16_t> statuses(kRoom);
    std::vector<XTS> times(kRoom);
    void* bufs[1] = {values.data()};
    int16_t type = DA_DT_DOUBLE;
    XTS t1 = c.demo_start, t2 = c.demo_end;
    double total = 0, cpu = 0;
    for (auto _ : state) {
        const double c0 = process_cpu_seconds();
        int32_t n = 0;
        int16_t more = 0;
        ERRBLOCK eb{};
        RHIS34INTERPOLATE(0, 0, kStep, 0, c.level, 0, &t1, &t2, nullptr, 1, &c.level_ft, &type, kRoom,
                          statuses.data(), times.data(), bufs, &n, &more, &eb);
        cpu += process_cpu_seconds() - c0;
        if (eb.code != 0 || n != kRoom) return state.SkipWithError("RHIS34INTERPOLATE failed");
        total += n;
    }
    set_counters(state, total, total * kWireBytesPerValue, cpu);
}
BENCHMARK(BM_RHIS34INTERPOLATE_30Days)->UseRealTime()->Unit(benchmark::kMillisecond);

// Hourly aggregate records over the same 30 days (720 intervals), one call.
void BM_RHIS34AGGR_30Days(benchmark::State& state) {
    Connection& c = conn();
    if (!c.ok) return state.SkipWithError("velquor34d not available");
    if (!DaSetDefaultServer(c.demo_index, nullptr)) return state.SkipWithError("no server");
    constexpr int32_t kIntervals = 720;
    std::vector<HisAggrRecord> records(kIntervals);
    XTS t1 = c.demo_start, t2 = c.demo_end;
    double total = 0, cpu = 0;
    for (auto _ : state) {
        const double c0 = process_cpu_seconds();
        ERRBLOCK eb{};
        RHIS34AGGR(36000, 0, c.level, c.level_ft, &t1, &t2, kIntervals, records.data(), &eb);
        cpu += process_cpu_seconds() - c0;
        if (eb.code != 0 || records[kIntervals - 1].word[0] + records[kIntervals - 1].word[1] == 0)
            return state.SkipWithError("RHIS34AGGR failed");
        total += 43200;  // the values aggregated
    }
    set_counters(state, total, double(state.iterations()) * kIntervals * sizeof(HisAggrRecord), cpu);
}
BENCHMARK(BM_RHIS34AGGR_30Days)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

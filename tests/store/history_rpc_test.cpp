// velquor34d's history procedures and its data directory over the wire (raw
// runtime client): records and history written, the server killed with
// SIGKILL, restarted on the same directory and read back; the demonstration
// history paged through continuation words and times; aggregates.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "proto/data_names.h"
#include "proto/data_values.h"
#include "proto/history_reads.h"
#include "proto/history_writes.h"
#include "proto/procedures.h"
#include "rpc/runtime.h"
#include "server_process.h"
#include "test_support.h"

using namespace vq34;

namespace {

// VALUE keeps history and NOTE does not, which gives the -80 refusal below. Record P1 gets id 100,
// and the tests address it by that number.
const char* kDb = R"(
definition PointDef id=10
    field VALUE  double history
    field NOTE   text(20)
end
record P1 PointDef id=100
end
)";

struct Client {
    RpcClient* c = nullptr;
    // The client connects to the server on loopback; c stays null if creation fails, which the
    // first test checks before use.
    explicit Client(uint16_t port) { c = rpc_client_create("127.0.0.1", port, kDatabaseProgram, 5, RpcTimeout{5, 0}); }
    ~Client() { rpc_client_destroy(c); }
    // Casts the procedure's argument and result coders to xdrproc_t. The return is only rpc_call's
    // transport status; protocol errors come back inside the result's error block.
    template <class P>
    int call(typename P::Args& a, typename P::Result& r) {
        return rpc_call(c, P::number, reinterpret_cast<xdrproc_t>(P::args_coder), &a,
                        reinterpret_cast<xdrproc_t>(P::result_coder), &r, RpcTimeout{5, 0});
    }
    // Releases whatever the result coder allocated while decoding into r. Callers copy what they
    // need out of r first.
    template <class P>
    void free(typename P::Result& r) {
        rpc_free_result(c, reinterpret_cast<xdrproc_t>(P::result_coder), &r);
    }
    // Resolves a field name to its tag over the wire. The length goes both as the 16-bit len and
    // as the array count name_count.
    int32_t tag(const char* name) {
        NameArgs a;
        a.len = int16_t(std::strlen(name));
        a.name = const_cast<char*>(name);
        a.name_count = u_int(a.len);
        LongResult r;
        EXPECT_EQ(rpc_call(c, kProc_r_ftname2ft, reinterpret_cast<xdrproc_t>(xdr_NameArgs), &a,
                           reinterpret_cast<xdrproc_t>(xdr_LongResult), &r, RpcTimeout{5, 0}),
                  0);
        return r.value;
    }
    // Same request shape as tag, but resolves a record name to its record id.
    int32_t record(const char* name) {
        NameArgs a;
        a.len = int16_t(std::strlen(name));
        a.name = const_cast<char*>(name);
        a.name_count = u_int(a.len);
        LongResult r;
        EXPECT_EQ(rpc_call(c, kProc_r_name2recid, reinterpret_cast<xdrproc_t>(xdr_NameArgs), &a,
                           reinterpret_cast<xdrproc_t>(xdr_LongResult), &r, RpcTimeout{5, 0}),
                  0);
        return r.value;
    }

    // RDBVALS of one double field.
    double read_double(int32_t recid, int32_t ft) {
        // -6 is the type code these tests pair with double values. Size stays 0, as in every call
        // here.
        int16_t type = -6, size = 0;
        double d = -1;
        ValsArgs a;
        a.recid = recid;
        a.count = 1;
        a.ftags = {&ft, 1};
        a.types = {&type, 1};
        a.sizes = {&size, 1};
        ValsReadResult r;
        // The result's value area points at d, so the decoder writes the server's double straight
        // into the local that is returned.
        r.values = {&type, 1, reinterpret_cast<unsigned char*>(&d), 0};
        EXPECT_EQ(call<proto::RdbvalsEx>(a, r), 0);
        EXPECT_EQ(r.eb.value.code, 0);
        free<proto::RdbvalsEx>(r);
        return d;
    }
    void write_double(int32_t recid, int32_t ft, double d) {
        int16_t type = -6, size = 0;
        ValsArgs a;
        a.recid = recid;
        a.count = 1;
        a.ftags = {&ft, 1};
        a.types = {&type, 1};
        a.sizes = {&size, 1};
        // The value vector here is the outgoing data, pointing at d, instead of a place to decode
        // into.
        a.values = {&type, 1, reinterpret_cast<unsigned char*>(&d), 0};
        DoneResult r;
        ASSERT_EQ(call<proto::WdbvalsEx>(a, r), 0);
        EXPECT_EQ(r.eb.value.code, 0);
        free<proto::WdbvalsEx>(r);
    }
    // WHIS34DAT of one double at time t (status word `st`).
    int16_t write_history(int32_t recid, int32_t ft, XTS t, double d, int16_t st = 0) {
        int16_t type = -6;
        // The history write takes a pointer to the value's address, one level more than the record
        // write above.
        void* ptr = &d;
        HisWriteOneArgs a;
        a.recid = recid;
        a.count = 1;
        a.ftags = {&ft, 1};
        a.types = {&type, 1};
        a.values = {&type, 1, &ptr, 0};
        a.w8 = st;
        a.time.set(t);
        Whis34datResult r;
        EXPECT_EQ(call<proto::Whis34dat>(a, r), 0);
        int16_t code = r.eb.value.code;
        // w10 reports 1 stored value on success and 0 when the error code is set.
        EXPECT_EQ(r.w10.value, code ? 0 : 1);
        free<proto::Whis34dat>(r);
        return code;
    }
    // RHIS34DATA (Ex) of one double field: times, statuses and values.
    struct Rows {
        std::vector<XTS> times;
        std::vector<int16_t> status;
        std::vector<double> values;
        int16_t more = 0;
        ERRBLOCK eb{};
    };
    // The options word goes in head[1]. Room sizes all three output vectors and is also sent as
    // word_n. Times and statuses are requested through the two address flags.
    Rows read_history(int32_t recid, int32_t ft, XTS t1, XTS t2, int32_t room, int32_t options = 0) {
        int16_t type = -6, size = 0;
        His34ReadArgs a;
        a.head[1] = options;
        a.recid = recid;
        a.t[0].set(t1);
        a.t[1].set(t2);
        a.count = 1;
        a.ftags = {&ft, 1};
        a.types = {&type, 1};
        a.sizes = {&size, 1};
        a.word_n = room;
        a.statuses_addr = a.times_addr = 1;
        Rows out;
        out.times.resize(size_t(room));
        out.status.resize(size_t(room));
        out.values.resize(size_t(room));
        void* buf = out.values.data();
        His34ReadResult r;
        // Statuses, times and the one field's values decode directly into the Rows vectors; the
        // vectors are then cut to the r.v rows actually returned.
        r.with_statuses = r.with_times = 1;
        r.statuses.ptr = out.status.data();
        r.statuses.room = u_int(room);
        r.times.ptr = out.times.data();
        r.times.room = u_int(room);
        r.values.types = &type;
        r.values.nfields = 1;
        r.values.bufs = &buf;
        r.values.room = u_int(room);
        EXPECT_EQ(call<proto::Rhis34dataEx>(a, r), 0);
        out.eb = r.eb.value;
        out.more = r.word.value;
        // Read before free, since freeing may release the result's storage.
        const size_t n = size_t(r.v);
        free<proto::Rhis34dataEx>(r);
        out.times.resize(n);
        out.status.resize(n);
        out.values.resize(n);
        return out;
    }
};

TEST(HistoryRpc, DataDirectoryKeepsRecordsAndHistoryAcrossKill) {
    vq34test::TempDir dir;
    const std::string data = dir.path + "/data";
    const std::string db = dir.write("plant.db", kDb);
    const XTS t{1000, 32};
    {
        vq34test::ServerProcess server;
        ASSERT_TRUE(server.start({"--db", db, "--data", data, "--loopback"}));
        Client cl(server.port);
        ASSERT_NE(cl.c, nullptr);
        const int32_t value = cl.tag("VALUE");
        cl.write_double(100, value, 2.5);
        EXPECT_EQ(cl.write_history(100, value, t, 7.25), 0);
        // Status 0x8000 marks this value bad; the backward good-only read at the end drops it.
        EXPECT_EQ(cl.write_history(100, value, XTS{1010, 32}, 8.5, int16_t(0x8000)), 0);
        // A field without history is refused with -80, and w10 reports 0.
        EXPECT_EQ(cl.write_history(100, cl.tag("NOTE"), t, 1), -80);
        // A SIGKILL leaves no chance to flush, so what is read back shows what was already
        // durable.
        server.kill_now();  // no clean shutdown
    }
    // Only the database (and its journal files) are in the directory.
    std::set<std::string> files;
    if (DIR* d = opendir(data.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.insert(e->d_name);
        closedir(d);
    }
    ASSERT_TRUE(files.count("velquor34d.sqlite"));
    // rfind(prefix, 0) == 0 means the name starts with velquor34d.sqlite. That admits the
    // database's own journal siblings and nothing else.
    for (const std::string& f : files) EXPECT_EQ(f.rfind("velquor34d.sqlite", 0), 0u) << f;

    vq34test::ServerProcess server;
    // Without --db the definitions, the record value and the history must all come from the data
    // directory.
    ASSERT_TRUE(server.start({"--data", data, "--loopback"}));  // no --db: all from the directory
    Client cl(server.port);
    const int32_t value = cl.tag("VALUE");
    ASSERT_GT(value, 0);
    EXPECT_EQ(cl.read_double(100, value), 2.5);
    // Room 10 over times 0..5000 holds both stored values in one page.
    Client::Rows rows = cl.read_history(100, value, XTS{0, 32}, XTS{5000, 32}, 10);
    ASSERT_EQ(rows.eb.code, 0);
    ASSERT_EQ(rows.values, (std::vector<double>{7.25, 8.5}));
    EXPECT_EQ(rows.status, (std::vector<int16_t>{0, int16_t(0x8000)}));
    EXPECT_EQ(rows.times[1].ts, 1010);
    EXPECT_EQ(rows.times[1].cycle, 32);
    // Backward from the later time, good values only.
    rows = cl.read_history(100, value, XTS{5000, 32}, XTS{0, 32}, 10, 2);
    EXPECT_EQ(rows.values, (std::vector<double>{7.25}));
}

TEST(HistoryRpc, DemoHistoryPagesByContinuationWordAndByTime) {
    vq34test::ServerProcess server;
    ASSERT_TRUE(server.start({"--demo", "--loopback"}));
    Client cl(server.port);
    const int32_t recid = cl.record("TK101_LEVEL"), ft = cl.tag("IP_VALUE");
    ASSERT_GT(recid, 0);
    // Find the last value: the server's start, rounded to the minute.
    FindhisxArgs fa;
    fa.recid = recid;
    fa.w2 = ft;
    fa.w3.set(XTS{0, 100});
    fa.inout.set(0);
    FindhisResult fr;
    ASSERT_EQ(cl.call<proto::Findhisx>(fa, fr), 0);
    ASSERT_EQ(fr.eb.value.code, 0);
    const XTS last{fr.inout.value, fr.out.value};
    // Demo times are in tenths, so a multiple of 600 is a whole minute.
    EXPECT_EQ(last.ts % 600, 0);
    cl.free<proto::Findhisx>(fr);

    // RHISDATAX: the last day forward, 500 values a page, by continuation word.
    const int64_t start_lin = int64_t(last.cycle) * 1262304000 + last.ts - 864000;
    const XTS start{int32_t(start_lin % 1262304000), int32_t(start_lin / 1262304000)};
    int16_t type = -6, size = 0;
    std::vector<double> got;
    int32_t cont = 0;
    // At most ten pages of 500 values. The returned continuation word drives the next page; 0 ends
    // the loop.
    for (int page = 0; page < 10; ++page) {
        HisReadArgs a;
        a.recid = recid;
        a.start_time.set(start);
        a.count = 1;
        a.ftags = {const_cast<int32_t*>(&ft), 1};
        a.types = {&type, 1};
        a.sizes = {&size, 1};
        a.word_b = 500;
        a.cont.set(cont);
        std::vector<double> buf(500);
        void* p = buf.data();
        HisReadResult r;
        r.values.types = &type;
        r.values.nfields = 1;
        r.values.bufs = &p;
        r.values.room = 500;
        ASSERT_EQ(cl.call<proto::RhisdataxEx>(a, r), 0);
        ASSERT_EQ(r.eb.value.code, 0);
        got.insert(got.end(), buf.begin(), buf.begin() + r.v);
        cont = r.cont.value;
        // word_c flags more data exactly when a continuation word was issued.
        EXPECT_EQ(r.word_c.value, cont != 0 ? 1 : 0);
        cl.free<proto::RhisdataxEx>(r);
        if (!cont) break;
    }
    // A day of minute values counted at both ends: 1440 + 1.
    EXPECT_EQ(got.size(), 1441u);
    // The same day through RHIS34DATA pages that start after the last time.
    std::vector<double> again;
    XTS from = start;
    int32_t options = 0;
    for (int page = 0; page < 10; ++page) {
        // After the first page, options 1 starts strictly after from, so the row shared by two
        // pages is not read twice.
        Client::Rows rows = cl.read_history(recid, ft, from, last, 400, options);
        ASSERT_EQ(rows.eb.code, 0);
        again.insert(again.end(), rows.values.begin(), rows.values.end());
        if (!rows.more) break;
        from = rows.times.back();
        options = 1;
    }
    EXPECT_EQ(again, got);
    // An unknown continuation word.
    HisReadArgs a;
    a.recid = recid;
    a.start_time.set(start);
    a.count = 1;
    a.ftags = {const_cast<int32_t*>(&ft), 1};
    a.types = {&type, 1};
    a.sizes = {&size, 1};
    a.word_b = 5;
    // 12345 was never issued as a continuation word. The server answers -83 and no values.
    a.cont.set(12345);
    std::vector<double> buf(5);
    void* p = buf.data();
    HisReadResult r;
    r.values.types = &type;
    r.values.nfields = 1;
    r.values.bufs = &p;
    r.values.room = 5;
    ASSERT_EQ(cl.call<proto::RhisdataxEx>(a, r), 0);
    EXPECT_EQ(r.eb.value.code, -83);
    EXPECT_EQ(r.v, 0);
    cl.free<proto::RhisdataxEx>(r);

    // One aggregate record over that day: 1440 values, a mean inside the range.
    His34AggrArgs ga;
    ga.w1 = 0;
    ga.w2 = 1;
    ga.recid = recid;
    ga.w4 = ft;
    ga.t1.set(start);
    ga.t2.set(last);
    ga.w7 = 4;
    HisAggrRecord recs[4] = {};
    His34AggrResult gr;
    gr.records.ptr = recs;
    gr.records.room = 4;
    ASSERT_EQ(cl.call<proto::Rhis34aggr>(ga, gr), 0);
    ASSERT_EQ(gr.eb.value.code, 0);
    ASSERT_EQ(gr.nrecords, 1);
    // The two counts add up to 1440, one fewer than the 1441 raw values read above, so the value
    // at last is not in the interval.
    EXPECT_EQ(recs[0].word[0] + recs[0].word[1], 1440);
    // The checks order value[0] <= value[2] <= value[1], so the mean lies between the lower and
    // the upper value.
    EXPECT_LE(recs[0].value[0], recs[0].value[2]);
    EXPECT_LE(recs[0].value[2], recs[0].value[1]);
    EXPECT_EQ(recs[0].time.ts, start.ts);
    cl.free<proto::Rhis34aggr>(gr);
}

}  // namespace

// The frame of the history exports without any server process: argument
// checks, the statuses of a missing or unconnected server, the version rules
// (decided before any remote call), records of two servers in one call, and
// what the caller's buffers and entries look like afterwards. Table entries
// are put straight into the table; a "connected" entry has no client, so a
// call that gets as far as the network fails with -1000 and marks it lost.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../servers/table_fixture.h"
#include "base/last_error.h"
#include "servers/server.h"

using namespace vq34;
using vq34test::put_server;

namespace {

constexpr int32_t on(int16_t index, int32_t record) { return (int32_t(index) << 21) | record; }

class HistoryFrame : public vq34test::TableTest {
protected:
    // A server entry in the connected state speaking protocol `version`.
    DaServer* connected(int16_t index, uint32_t version) {
        DaServer* s = put_server(index, DA_STATE_CONNECTED);
        s->protocol_version.store(version);
        return s;
    }
    // True when no remote call was tried on the entry (it is still connected).
    static bool untouched(DaServer* s) {
        return s->state.load() == DA_STATE_CONNECTED && s->failures.load() == 0;
    }
};

// A field list of one double field and one 16-bit field, three values each.
struct Fields {
    int32_t ftags[2] = {11, 12};
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_INT16};
    double doubles[3] = {-1, -1, -1};
    int16_t shorts[3] = {-1, -1, -1};
    void* values[2] = {doubles, shorts};
    bool unchanged() const { return doubles[0] == -1 && doubles[2] == -1 && shorts[0] == -1 && shorts[2] == -1; }
};

// Every single-point read with its status preset: -1001 with index 0 when
// there is no server at all, the outputs cleared, the buffers left alone.
TEST_F(HistoryFrame, NoServerGivesInvalidIndexEverywhere) {
    struct Row {
        const char* name;
        bool clears;  // the call clears its value count first
        std::function<void(Fields&, ERRBLOCK*, int32_t*)> run;
    };
    XTS t{100, 18};
    const std::vector<Row> rows = {
        {"RHISDATA", true,
         [](Fields& f, ERRBLOCK* eb, int32_t* n) {
             int16_t nf = 9, wc = 9;
             RHISDATA(5, 0, 0, 2, f.ftags, f.types, 3, nullptr, f.values, n, &nf, &wc, eb);
             EXPECT_EQ(nf, 0);
             EXPECT_EQ(wc, 0);
         }},
        {"RHISDATAX", true,
         [&](Fields& f, ERRBLOCK* eb, int32_t* n) {
             RHISDATAX(5, 0, &t, 2, f.ftags, f.types, 3, nullptr, f.values, n, nullptr, nullptr, eb);
         }},
        {"RHISDATAREV", true,
         [&](Fields& f, ERRBLOCK* eb, int32_t* n) {
             RHISDATAREV(5, 0, &t, 2, f.ftags, f.types, 3, nullptr, f.values, n, nullptr, nullptr, eb);
         }},
        {"RHIS34DATA", true,
         [&](Fields& f, ERRBLOCK* eb, int32_t* n) {
             int16_t word = 9;
             RHIS34DATA(0, 0, 0, 5, 0, &t, &t, 2, f.ftags, f.types, 3, nullptr, nullptr, f.values, n, &word, eb);
             EXPECT_EQ(word, 0);
         }},
        {"RHIS34INTERPOLATE", true,
         [&](Fields& f, ERRBLOCK* eb, int32_t* n) {
             RHIS34INTERPOLATE(0, 0, 0, 0, 5, 0, &t, &t, &t, 2, f.ftags, f.types, 3, nullptr, nullptr, f.values, n,
                               nullptr, eb);
         }},
        {"RHIS34AGGREG", true,
         [&](Fields&, ERRBLOCK* eb, int32_t* n) {
             RHIS34AGGREG(0, 0, 5, 0, &t, &t, &t, 0, 0, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, n, eb);
         }},
        {"HISINFO", false,
         [](Fields&, ERRBLOCK* eb, int32_t* n) { HISINFO(5, 0, n, nullptr, nullptr, eb); }},
        {"WHISDATA", false,
         [](Fields& f, ERRBLOCK* eb, int32_t*) {
             WHISDATA(5, 0, 2, f.ftags, f.types, 3, nullptr, f.values, nullptr, nullptr, nullptr, nullptr, eb);
         }},
        {"SMRHIS34AGGR", true,
         [&](Fields&, ERRBLOCK* eb, int32_t* n) {
             HisAggrRequest e{};
             e.recid = 5;
             SMRHIS34AGGR(1, &e, n, eb);
             EXPECT_EQ(e.recid, 5);
             EXPECT_EQ(e.records, nullptr);  // nothing allocated for a call that cannot be made
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fields f;
        ERRBLOCK eb{1, 77, 88};
        int32_t n = 42;
        row.run(f, &eb, &n);
        EXPECT_EQ(eb.code, DA_INVALID_SERVER_INDEX);
        EXPECT_EQ(eb.arg1, 0);
        EXPECT_EQ(n, row.clears ? 0 : 42);
        EXPECT_TRUE(f.unchanged());
    }
    // GETHISLI has no error block: the failure is the thread's last error.
    int16_t w6 = 9, w7 = 9;
    GETHISLI(5, 0, nullptr, nullptr, 0, &w6, &w7, nullptr);
    EXPECT_EQ(thread_last_error(), DA_INVALID_SERVER_INDEX);
    EXPECT_EQ(w6, 0);
    EXPECT_EQ(w7, 0);
}

TEST_F(HistoryFrame, ArgumentsThatCannotTravelAreRefusedWithoutACall) {
    DaServer* s = connected(1, 9);
    Fields f;
    ERRBLOCK eb{};
    int32_t n = 0;
    int16_t bad_types[2] = {DA_DT_DOUBLE, 0};
    RHIS34DATA(0, 0, 0, 5, 0, nullptr, nullptr, 2, f.ftags, bad_types, 3, nullptr, nullptr, f.values, &n, nullptr,
               &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);
    void* one_missing[2] = {f.doubles, nullptr};
    RHISDATA(5, 0, 0, 2, f.ftags, f.types, 3, nullptr, one_missing, &n, nullptr, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);
    RHIS34AGGR(0, 0, 5, 0, nullptr, nullptr, 4, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);
    // Text reads: widths must be character widths.
    char text[8];
    int16_t words[2];
    char* texts[2] = {text, text};
    int16_t* wbufs[2] = {words, words};
    RHISASCII(5, 0, nullptr, 2, f.ftags, f.types, 1, nullptr, texts, wbufs, &n, nullptr, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);
    // Text writes: negative widths, or more text than one record carries.
    int16_t widths[2] = {3, -1};
    WHISASCII(5, 0, 2, f.ftags, 0, 0, "abc", widths, nullptr, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);
    // Multi-point entries whose result storage is partly given.
    int16_t statuses[3];
    HisDataRequest e{};
    e.recid = 5;
    e.nfields = 1;
    e.ftags = f.ftags;
    e.dtypes = f.types;
    e.limit = 3;
    e.statuses = statuses;
    SMRHIS34DATA(1, &e, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);
    EXPECT_EQ(e.times, nullptr);
    EXPECT_TRUE(untouched(s));
    EXPECT_TRUE(f.unchanged());
}

// The version rules, decided before any remote call.
TEST_F(HistoryFrame, VersionRulesOfTheReads) {
    struct Case {
        const char* what;
        uint32_t version;
        int16_t type;
        int16_t text_size;  // of a variable-text field's first value
        int16_t code;       // -1000: it got as far as the (missing) network
    } cases[] = {
        {"variable text on a version-8 server", 8, DA_DT_VARTEXT_XTS, 10, -21},
        {"variable text of size 0 on a version-9 server", 9, DA_DT_VARTEXT_XTS, 0, -10},
        {"variable text of size 0 on a version-8 server", 8, DA_DT_VARTEXT_XTS, 0, -10},
        {"variable text on a version-9 server", 9, DA_DT_VARTEXT_XTS, 10, DA_RPC_ERROR},
        {"XUST on a version-6 server (rewritten, sent)", 6, DA_DT_XUST, 0, DA_RPC_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vq34test::reset_library_state();
        DaServer* s = connected(1, c.version);
        char text[16];
        DA_VARTEXT_TIME values[2] = {};
        values[0].text = text;
        values[0].length = c.text_size;
        int32_t ftags[1] = {11};
        int16_t types[1] = {c.type};
        void* bufs[1] = {values};
        int32_t n = 9;
        ERRBLOCK eb{};
        RHIS34DATA(0, 0, 0, 5, 0, nullptr, nullptr, 1, ftags, types, 2, nullptr, nullptr, bufs, &n, nullptr, &eb);
        EXPECT_EQ(eb.code, c.code);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(untouched(s), c.code != DA_RPC_ERROR);
        EXPECT_EQ(values[0].length, c.text_size);  // a failed call leaves the buffers as they were
    }
    // The multi-point reads do not rewrite XUST: -21 below version 7.
    vq34test::reset_library_state();
    DaServer* s = connected(1, 6);
    int32_t ftags[1] = {11};
    int16_t types[1] = {DA_DT_XUST};
    HisDataRequest e{};
    e.recid = 5;
    e.nfields = 1;
    e.ftags = ftags;
    e.dtypes = types;
    e.limit = 4;
    ERRBLOCK eb{};
    SMRHIS34DATA(1, &e, nullptr, &eb);
    EXPECT_EQ(eb.code, -21);
    EXPECT_TRUE(untouched(s));
    EXPECT_EQ(e.values, nullptr);
}

TEST_F(HistoryFrame, EntriesOnTwoServersAreRefusedAndHandedBackUnchanged) {
    connected(3, 9);
    connected(5, 9);
    int32_t out = 7;
    ERRBLOCK eb{};
    HisDataRequest data[3] = {};
    data[0].recid = 100;  // index 0 fits any server
    data[1].recid = on(3, 101);
    data[2].recid = on(5, 102);
    SMRHIS34DATA(3, data, &out, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_INDEX_MISMATCH);
    EXPECT_EQ(eb.arg1, 3);
    EXPECT_EQ(eb.arg2, 5);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(data[1].recid, on(3, 101));

    HisAggrRequest aggr[2] = {};
    aggr[0].recid = on(3, 1);
    aggr[1].recid = on(5, 2);
    SMRHIS34AGGR(2, aggr, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_INDEX_MISMATCH);
    EXPECT_EQ(aggr[0].recid, on(3, 1));
    EXPECT_EQ(aggr[1].recid, on(5, 2));

    DA_RECID_PAIR pairs[2] = {{on(3, 1), 11}, {on(5, 2), 12}};
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_DOUBLE};
    double v[2];
    void* ptrs[2] = {&v[0], &v[1]};
    int16_t nv = 9;
    MRDBHISDATA(2, pairs, types, nullptr, 0, 0, ptrs, &nv, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_INDEX_MISMATCH);
    EXPECT_EQ(eb.arg1, 3);
    EXPECT_EQ(eb.arg2, 5);
    EXPECT_EQ(nv, 0);
    EXPECT_EQ(pairs[1].recid, on(5, 2));
}

// Aggregate entries travel without their server index; they come back with
// the very ids they came with on every path (index 0 included).
TEST_F(HistoryFrame, AggregateIdsComeBackOnFailurePaths) {
    put_server(3, DA_STATE_CONNECTION_LOST);
    HisAggregRequest down[2] = {};
    down[0].recid = on(3, 1);
    down[1].recid = 2;
    ERRBLOCK eb{};
    SMRHIS34AGGREG(2, down, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, 3);
    EXPECT_EQ(down[0].recid, on(3, 1));
    EXPECT_EQ(down[1].recid, 2);

    vq34test::reset_library_state();
    connected(4, 9);
    HisAggrRequest failed[2] = {};
    failed[0].recid = 7;  // index 0: the default server
    failed[0].nrecords = 3;
    failed[1].recid = on(4, 8);
    failed[1].nrecords = 2;
    SMRHIS34AGGR(2, failed, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_RPC_ERROR);
    EXPECT_EQ(failed[0].recid, 7);
    EXPECT_EQ(failed[1].recid, on(4, 8));
    // The storage made for the call is the caller's to give back, twice harmlessly.
    ASSERT_NE(failed[0].records, nullptr);
    SMRHIS34AGGR_FREE(2, failed);
    EXPECT_EQ(failed[0].records, nullptr);
    SMRHIS34AGGR_FREE(2, failed);
}

TEST_F(HistoryFrame, LibraryStorageAndItsRelease) {
    DaServer* s = connected(1, 9);
    int32_t ftags[2] = {11, 12};
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_RECID};
    HisDataRequest e[2] = {};
    for (auto& r : e) {
        r.recid = 5;
        r.nfields = 2;
        r.ftags = ftags;
        r.dtypes = types;
        r.limit = 4;
    }
    ERRBLOCK eb{};
    SMRHIS34DATA(2, e, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_RPC_ERROR);  // no network here; the storage was made before the call
    ASSERT_NE(e[1].values, nullptr);
    ASSERT_NE(e[1].values[1], nullptr);
    EXPECT_EQ(static_cast<double*>(e[1].values[0])[3], 0.0);  // zero-filled
    ASSERT_NE(e[1].statuses, nullptr);
    SMRHIS34DATA_FREE(2, e);
    EXPECT_EQ(e[0].values, nullptr);
    EXPECT_EQ(e[1].statuses, nullptr);
    EXPECT_EQ(e[1].times, nullptr);
    SMRHIS34DATA_FREE(2, e);
    SMRHIS34DATA_FREE(0, e);
    SMRHIS34DATA_FREE(2, nullptr);

    HisAggregRequest g{};
    g.recid = 5;
    g.nintervals = 3;
    g.k1 = 1;
    g.k2 = 2;
    int16_t codes[2] = {1, 2};
    g.codes1 = g.codes2 = codes;
    s->state.store(DA_STATE_CONNECTED);  // the failed call above marked it lost
    SMRHIS34AGGREG(1, &g, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_RPC_ERROR);
    EXPECT_NE(g.times, nullptr);
    EXPECT_NE(g.values, nullptr);
    EXPECT_EQ(g.words, nullptr);  // k3 = 0: nothing to hold
    SMRHIS34AGGREG_FREE(1, &g);
    SMRHIS34AGGREG_FREE(1, &g);
    EXPECT_EQ(g.values, nullptr);

    HisInterpRequest i{};
    i.recid = 5;
    i.nfields = 1;
    i.ftags = ftags;
    i.dtypes = types;
    i.limit = 2;
    s->state.store(DA_STATE_CONNECTED);
    SMRHIS34INTERPOLATE(1, &i, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_RPC_ERROR);
    EXPECT_NE(i.values, nullptr);
    SMRHIS34INTERPOLATE_FREE(1, &i);
    SMRHIS34INTERPOLATE_FREE(1, &i);
    EXPECT_EQ(i.values, nullptr);
}

TEST_F(HistoryFrame, VariableTextNeedsTheCallersStorageInEveryEntry) {
    DaServer* s = connected(1, 9);
    int32_t ftags[1] = {11};
    int16_t types[1] = {DA_DT_VARTEXT};
    HisDataRequest e{};
    e.recid = 5;
    e.nfields = 1;
    e.ftags = ftags;
    e.dtypes = types;
    e.limit = 2;
    ERRBLOCK eb{};
    SMRHIS34DATA(1, &e, nullptr, &eb);
    EXPECT_EQ(eb.code, -10);
    EXPECT_EQ(e.values, nullptr);
    EXPECT_TRUE(untouched(s));
    HisInterpRequest i{};
    i.recid = 5;
    i.nfields = 1;
    i.ftags = ftags;
    i.dtypes = types;
    i.limit = 2;
    SMRHIS34INTERPOLATE(1, &i, nullptr, &eb);
    EXPECT_EQ(eb.code, -10);
    EXPECT_TRUE(untouched(s));
}

// Writes: record-pointer values of another server stop the call before
// anything is sent; after any call the caller's values are as they came.
TEST_F(HistoryFrame, WritesCheckAndGiveBackRecordPointers) {
    DaServer* s3 = connected(3, 9);
    connected(4, 9);
    int32_t ftags[1] = {11};
    int16_t types[1] = {DA_DT_RECID};
    int32_t ids[3] = {0, -5, on(4, 9)};
    void* bufs[1] = {ids};
    ERRBLOCK eb{};
    WHISDATA(on(3, 1), 0, 1, ftags, types, 3, nullptr, bufs, nullptr, nullptr, nullptr, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_INDEX_MISMATCH);
    EXPECT_EQ(eb.arg1, 3);
    EXPECT_EQ(eb.arg2, 4);
    EXPECT_EQ(ids[2], on(4, 9));
    EXPECT_TRUE(untouched(s3));

    // 0 and -5 pass the check; index 0 and index 3 values go back exactly.
    int32_t good[4] = {0, -5, 9, on(3, 10)};
    bufs[0] = good;
    WHISDATA(on(3, 1), 0, 1, ftags, types, 4, nullptr, bufs, nullptr, nullptr, nullptr, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_RPC_ERROR);
    EXPECT_EQ(good[0], 0);
    EXPECT_EQ(good[1], -5);
    EXPECT_EQ(good[2], 9);
    EXPECT_EQ(good[3], on(3, 10));

    // One value per field, -2 pointers.
    vq34test::reset_library_state();
    connected(3, 9);
    int16_t pair_type[1] = {DA_DT_RECID_FT};
    DA_RECID_PAIR pair{on(5, 3), 77};
    void* ptrs[1] = {&pair};
    WHISDAT(on(3, 1), 0, 1, ftags, pair_type, 0, ptrs, nullptr, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_INDEX_MISMATCH);
    EXPECT_EQ(eb.arg2, 5);
    // The writes do not rewrite time types.
    vq34test::reset_library_state();
    DaServer* old = connected(1, 6);
    int16_t xust[1] = {DA_DT_XUST};
    XUST when{1000, 0};
    ptrs[0] = &when;
    WHIS34DAT(0, 5, 0, 1, ftags, xust, ptrs, 0, nullptr, nullptr, &eb);
    EXPECT_EQ(eb.code, -21);
    EXPECT_TRUE(untouched(old));
}

TEST_F(HistoryFrame, MrdbhisdataWithoutPointsTouchesNothing) {
    ERRBLOCK eb{3, 4, 5};
    int16_t nv = 9;
    MRDBHISDATA(0, nullptr, nullptr, nullptr, 0, 0, nullptr, &nv, nullptr, &eb);
    EXPECT_EQ(nv, 0);
    EXPECT_EQ(eb.code, 3);
    EXPECT_EQ(eb.arg1, 4);
    EXPECT_EQ(eb.arg2, 5);
}

}  // namespace

// velquor34d's data procedures over the wire, through a raw client of the
// runtime layer and the shared wire records: values, occurrences, names,
// status texts, version gates, the call record and database-file errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "proto/data_fields.h"
#include "proto/data_names.h"
#include "proto/data_occs.h"
#include "proto/data_values.h"
#include "proto/procedures.h"
#include "rpc/runtime.h"
#include "proto/wire.h"
#include "server_process.h"
#include "proto/handshake.h"
#include "test_support.h"

using namespace vq34;

namespace {

// Drives the velquor34d data procedures over a real connection. One server process per suite runs
// on a temporary copy of kDb, and a small Client wrapper calls procedures through the runtime
// layer with the wire records' XDR routines. The tests read and write values in types other than
// the fields' own, use single-field calls, and read, write, insert and delete occurrences. They
// also look up names and field lists and check the call record the server keeps. Separate servers
// check that a lower protocol version withholds newer procedures and that a bad database file
// stops the server with the file's line.
const char* kDb = R"(
definition PointDef id=10
    field VALUE   double
    field COUNT   short
    field UNITS   char(8)
    field NOTE    text(40)
    field TANK    recid
    field TREND   long occurs=4
end
record TK1 PointDef id=100 long="Tank one"
    VALUE = 2.5
    UNITS = "m3"
    NOTE  = "north farm"
    TREND[1] = 11
    TREND[2] = 12
end
record TK2 PointDef id=101
    TANK = TK1
end
)";

// Owns one runtime client connected to kDatabaseProgram on the loopback address, destroyed with
// the wrapper; call and free cast the typed XDR routines to xdrproc_t so each procedure's argument
// and result records can be passed directly.
struct Client {
    RpcClient* c = nullptr;
    explicit Client(uint16_t port) { c = rpc_client_create("127.0.0.1", port, kDatabaseProgram, 5, RpcTimeout{5, 0}); }
    ~Client() { rpc_client_destroy(c); }
    template <class A, class R>
    int call(uint32_t proc, bool_t (*xa)(XDR*, A*), A& a, bool_t (*xr)(XDR*, R*), R& r) {
        return rpc_call(c, proc, reinterpret_cast<xdrproc_t>(xa), &a, reinterpret_cast<xdrproc_t>(xr), &r,
                        RpcTimeout{5, 0});
    }
    template <class R>
    void free(bool_t (*xr)(XDR*, R*), R& r) {
        // Releases what decoding the result allocated; the tests call it after they have read the
        // result.
        rpc_free_result(c, reinterpret_cast<xdrproc_t>(xr), &r);
    }
    // Resolves a field name to its tag with r_ftname2ft. The name goes without a terminator, and
    // len and name_count both hold its length.
    int32_t tag(const char* name) {
        NameArgs a;
        a.len = int16_t(std::strlen(name));
        a.name = const_cast<char*>(name);
        a.name_count = u_int(a.len);
        LongResult r;
        EXPECT_EQ(call(kProc_r_ftname2ft, xdr_NameArgs, a, xdr_LongResult, r), 0);
        return r.value;
    }
};

struct RpcFixture : ::testing::Test {
    // The server and its directory are shared by every test in the suite, so writes made by one
    // test are visible to later ones.
    static inline vq34test::TempDir* dir = nullptr;
    static inline vq34test::ServerProcess* server = nullptr;
    static void SetUpTestSuite() {
        // The directory is created before the server, whose database file lives in it; teardown
        // deletes the server before the directory.
        dir = new vq34test::TempDir;
        server = new vq34test::ServerProcess;
        std::string db = dir->write("plant.db", kDb);
        // start_recording makes the server keep the call record read back by record_lines in the
        // first test.
        ASSERT_TRUE(server->start_recording({"--db", db, "--loopback"}));
    }
    static void TearDownTestSuite() {
        delete server;
        delete dir;
    }
};

TEST_F(RpcFixture, ValuesWrittenAndReadBackInOtherTypes) {
    Client cl(server->port);
    ASSERT_NE(cl.c, nullptr);
    int32_t tags[4] = {cl.tag("VALUE"), cl.tag("COUNT"), cl.tag("UNITS"), cl.tag("NOTE")};
    ASSERT_GT(tags[0], 0);

    // Write: VALUE as a float, COUNT as a double, UNITS as char(4), NOTE as -22.
    int16_t wtypes[4] = {-5, -6, 4, -22};
    // value_buffer_bytes gives the packed buffer size for this type list; 16 spare bytes are
    // added.
    long size = value_buffer_bytes(wtypes, 4);
    std::vector<unsigned char> wbuf(size_t(size) + 16);
    char note[] = "refilled";
    // value_walk calls the lambda once per type with that value's place in the buffer. memcpy is
    // used because those places need not be aligned for the value's type.
    value_walk(wbuf.data(), wtypes, 4, [&](int i, int16_t, void* p) {
        if (i == 0) { float f = 7.5f; std::memcpy(p, &f, 4); }
        if (i == 1) { double d = 41.6; std::memcpy(p, &d, 8); }
        if (i == 2) std::memcpy(p, "kg  ", 4);
        if (i == 3) {
            // The DA_VARTEXT carries the text pointer, its length and three extra words; the 3 and
            // 4 come back on the read below.
            DA_VARTEXT vt{note, int16_t(std::strlen(note)), {3, 4, 0}};
            std::memcpy(p, &vt, sizeof vt);
        }
        return true;
    });
    // Only the variable-text entry has a size: 8, the length of "refilled".
    int16_t sizes[4] = {0, 0, 0, 8};
    ValsArgs wa;
    wa.recid = 100;
    wa.count = 4;
    wa.ftags = {tags, 4};
    wa.types = {wtypes, 4};
    wa.sizes = {sizes, 4};
    wa.values = {wtypes, 4, wbuf.data(), 0};
    DoneResult wr;
    ASSERT_EQ(cl.call(kProc_r_wdbvalsEx, xdr_WdbvalsExArgs, wa, xdr_DoneResult, wr), 0);
    EXPECT_EQ(wr.eb.value.code, 0);
    // done counts the values stored; all four fit.
    EXPECT_EQ(wr.done.value, 4);
    cl.free(xdr_DoneResult, wr);

    // Read back: VALUE as -4 (rounded), COUNT as -3, UNITS as char(8), NOTE as -22 (size 5).
    int16_t rtypes[4] = {-4, -3, 8, -22};
    std::vector<unsigned char> rbuf(size_t(value_buffer_bytes(rtypes, 4)) + 16);
    // Receives the NOTE text; the read below asks for at most 5 characters of it.
    char text[8] = {};
    value_walk(rbuf.data(), rtypes, 4, [&](int i, int16_t, void* p) {
        if (i == 3) {
            DA_VARTEXT vt{text, 5, {0, 0, 0}};
            std::memcpy(p, &vt, sizeof vt);
        }
        return true;
    });
    int16_t rsizes[4] = {0, 0, 0, 5};
    ValsArgs ra;
    ra.recid = 100;
    ra.count = 4;
    ra.ftags = {tags, 4};
    ra.types = {rtypes, 4};
    ra.sizes = {rsizes, 4};
    ValsReadResult rr;
    rr.values = {rtypes, 4, rbuf.data(), 0};
    ASSERT_EQ(cl.call(kProc_r_rdbvalsEx, xdr_RdbvalsExArgs, ra, xdr_RdbvalsExResult, rr), 0);
    EXPECT_EQ(rr.eb.value.code, 0);
    ASSERT_EQ(rr.done.value, 4);
    std::vector<std::string> got;
    value_walk(rbuf.data(), rtypes, 4, [&](int i, int16_t, void* p) {
        if (i == 0) { int32_t v; std::memcpy(&v, p, 4); got.push_back(std::to_string(v)); }
        if (i == 1) { int16_t v; std::memcpy(&v, p, 2); got.push_back(std::to_string(v)); }
        if (i == 2) got.emplace_back(static_cast<char*>(p), 8);
        if (i == 3) {
            DA_VARTEXT vt;
            std::memcpy(&vt, p, sizeof vt);
            got.emplace_back(vt.text, size_t(vt.length));
            got.push_back(std::to_string(vt.word[0]) + "," + std::to_string(vt.word[1]));
        }
        return true;
    });
    // Trace: 7.5 read as -4 gives 8; 41.6 read as -3 gives 42; "kg  " stored as char(4) reads back
    // as char(8) "kg      "; "refilled" cut to 5 is "refil"; the words 3,4 come back unchanged.
    EXPECT_EQ(got, (std::vector<std::string>{"8", "42", "kg      ", "refil", "3,4"}));
    cl.free(xdr_RdbvalsExResult, rr);

    // A value out of range stops the list: done count 1, status -16.
    double big = 1e6;
    int16_t t2[2] = {-6, -6};
    std::vector<unsigned char> b2(32);
    // Both values are 1e6. The first, to the double field VALUE, is stored. The second, to COUNT,
    // a short, cannot be held, so the list stops with done 1.
    std::memcpy(b2.data(), &big, 8);
    std::memcpy(b2.data() + 8, &big, 8);
    int32_t tags2[2] = {tags[0], tags[1]};
    int16_t s2[2] = {0, 0};
    ValsArgs a2;
    a2.recid = 100;
    a2.count = 2;
    a2.ftags = {tags2, 2};
    a2.types = {t2, 2};
    a2.sizes = {s2, 2};
    a2.values = {t2, 2, b2.data(), 0};
    DoneResult r2;
    ASSERT_EQ(cl.call(kProc_r_wdbvalsEx, xdr_WdbvalsExArgs, a2, xdr_DoneResult, r2), 0);
    EXPECT_EQ(r2.done.value, 1);
    EXPECT_EQ(r2.eb.value.code, -16);
    cl.free(xdr_DoneResult, r2);

    // The call record holds the procedure, version and decoded arguments.
    bool seen = false;
    // A record line matches when its first three words are "335", "5" and the procedure name and
    // some word lists the written types.
    for (const auto& line : server->record_lines())
        if (line.size() > 3 && line[0] == "335" && line[1] == "5" && line[2] == "r_wdbvalsEx")
            for (const auto& w : line) seen = seen || w == "types=-5,-6,4,-22";
    EXPECT_TRUE(seen);
}

TEST_F(RpcFixture, SingleFieldCallsAndUnknownRecords) {
    Client cl(server->port);
    FieldArgs a;
    a.recid = 100;
    a.ftag = cl.tag("VALUE");
    FieldResult r;
    ASSERT_EQ(cl.call(kProc_r_db2dubl, xdr_FieldReadArgs, a, xdr_Db2dublResult, r), 0);
    EXPECT_EQ(r.eb.value.code, 0);
    // present 1 says the reply carries a value.
    EXPECT_EQ(r.present, 1);
    cl.free(xdr_Db2dublResult, r);

    a.recid = 101;
    a.ftag = cl.tag("TANK");
    FieldResult rid;
    ASSERT_EQ(cl.call(kProc_r_db2reid, xdr_FieldReadArgs, a, xdr_Db2longResult, rid), 0);
    // TK2's TANK was set to TK1 in the file, so the recid read gives 100.
    EXPECT_EQ(rid.value.l, 100);
    cl.free(xdr_Db2longResult, rid);

    // Unknown record: -4 with the identifier in arg1; the text from r_errmess.
    a.recid = 555;
    FieldResult bad;
    ASSERT_EQ(cl.call(kProc_r_db2long, xdr_FieldReadArgs, a, xdr_Db2longResult, bad), 0);
    EXPECT_EQ(bad.present, 0);
    EXPECT_EQ(bad.eb.value.code, -4);
    EXPECT_EQ(bad.eb.value.arg1, 555);
    ErrmessArgs ea;
    // The status from the failed call is copied into the arguments, so r_errmess formats that
    // exact code and arg1.
    ea.eb.set(bad.eb.value);
    ErrmessResult er;
    ASSERT_EQ(cl.call(kProc_r_errmess, xdr_ErrmessArgs, ea, xdr_ErrmessResult, er), 0);
    // The reply text is not terminated; its length comes from the result.
    EXPECT_EQ(std::string(er.text, size_t(er.length.value)), "Record 555 does not exist.");
    cl.free(xdr_ErrmessResult, er);
    cl.free(xdr_Db2longResult, bad);

    // A short write of a value that does not fit a short.
    a.recid = 100;
    a.ftag = cl.tag("COUNT");
    // 70000 is beyond the range of a 16-bit short, so the write to COUNT is refused with -16.
    a.value.l = 70000;
    FieldResult wr;
    ASSERT_EQ(cl.call(kProc_r_long2db, xdr_Long2dbArgs, a, xdr_FieldWriteResult, wr), 0);
    EXPECT_EQ(wr.eb.value.code, -16);
    cl.free(xdr_FieldWriteResult, wr);
}

TEST_F(RpcFixture, OccurrencesReadWriteInsert) {
    Client cl(server->port);
    const int32_t trend = cl.tag("TREND");
    // TK1's TREND starts as 11, 12, 0, 0; writing occurrences 3..4 gives 11, 12, 31, 32.
    int32_t w[2] = {31, 32};
    OccArgs wa;
    wa.recid = 100;
    wa.ftag = trend;
    wa.first = 3;
    wa.last = 4;
    wa.type = -4;
    // The occurrence buffer carries its type, the data pointer and the count of values sent, here
    // 2.
    wa.occ = {-4, w, 2, 2, 0};
    DoneResult wr;
    ASSERT_EQ(cl.call(kProc_r_wdboccs, xdr_WdboccsArgs, wa, xdr_DoneResult, wr), 0);
    EXPECT_EQ(wr.eb.value.code, 0);
    EXPECT_EQ(wr.done.value, 2);
    cl.free(xdr_DoneResult, wr);

    // Insert one occurrence before 2 holding 99.
    int32_t fts[1] = {0};
    // One type entry and one value pointer, to 99, describe the single occurrence to insert.
    int16_t types[1] = {-4};
    int32_t v99 = 99;
    void* ptrs[1] = {&v99};
    InsOccArgs ia;
    ia.recid = 100;
    ia.ftag = trend;
    ia.n = 1;
    ia.a = 2;
    ia.b = 1;
    ia.longs = {fts, 1};
    ia.types = {types, 1};
    ia.values = {types, 1, ptrs, 0};
    InsOccResult ir;
    ASSERT_EQ(cl.call(kProc_r_insoccs, xdr_InsoccsArgs, ia, xdr_InsoccsResult, ir), 0);
    EXPECT_EQ(ir.eb.value.code, 0);
    EXPECT_EQ(ir.out[0].value, 2);
    // The reply holds 2 and 5; after the insert TREND has five occurrences, all read back below.
    EXPECT_EQ(ir.out[1].value, 5);
    cl.free(xdr_InsoccsResult, ir);

    // Read 1..6 as shorts: five exist, the sixth is named in the status.
    int16_t out[6] = {};
    OccArgs ra;
    ra.recid = 100;
    ra.ftag = trend;
    ra.first = 1;
    ra.last = 6;
    ra.type = -3;
    OccResult rr;
    // There is room for six shorts, but only five occurrences exist.
    rr.occ = {-3, out, 0, 6, 0};
    ASSERT_EQ(cl.call(kProc_r_rdboccs, xdr_RdboccsArgs, ra, xdr_RdboccsResult, rr), 0);
    EXPECT_EQ(rr.eb.value.code, -24);
    EXPECT_EQ(rr.eb.value.arg2, 6);
    ASSERT_EQ(rr.done.value, 5);
    // 99 now sits at occurrence 2, ahead of the former 12, 31 and 32.
    EXPECT_EQ((std::vector<int16_t>(out, out + 5)), (std::vector<int16_t>{11, 99, 12, 31, 32}));
    cl.free(xdr_RdboccsResult, rr);
}

TEST_F(RpcFixture, PerOccurrenceAndSeveralFieldForms) {
    Client cl(server->port);
    const int32_t trend = cl.tag("TREND");
    // Record TK2: TREND 1..4 all 0. XWDBOCCS: occurrence 1 from a text, 2 from a double.
    int16_t xt[2] = {6, -6};
    // Type 6 is a 6-byte text, "40" with four blanks; the double 41.4 goes to occurrence 2. TK2's
    // TREND is then 40, 41, 0, 0, as later reads show.
    char txt[6] = {'4', '0', ' ', ' ', ' ', ' '};
    double d = 41.4;
    void* xp[2] = {txt, &d};
    XOccArgs xa;
    xa.recid = 101;
    xa.ftag = trend;
    xa.first = 1;
    xa.last = 2;
    xa.types = {xt, 2};
    xa.values = {xt, 2, xp, 0};
    XOccResult xr;
    ASSERT_EQ(cl.call(kProc_r_xwdboccs, xdr_XwdboccsArgs, xa, xdr_XwdboccsResult, xr), 0);
    EXPECT_EQ(xr.eb.value.code, 0);
    EXPECT_EQ(xr.done.value, 2);
    // ebs holds one status per occurrence written.
    ASSERT_EQ(xr.ebs.count, 2u);
    cl.free(xdr_XwdboccsResult, xr);

    // XRDBOCCSEx over 3..5: occurrence 5 does not exist and has its own status.
    int16_t rt[3] = {-22, -4, -4};
    // Occurrence 3 is read as -22 into room for 10 characters, and occurrences 4 and 5 as -4;
    // TREND has only four.
    int16_t rs[3] = {10, 0, 0};
    XOccArgs ra;
    ra.recid = 101;
    ra.ftag = trend;
    ra.first = 3;
    ra.last = 5;
    ra.types = {rt, 3};
    ra.sizes = {rs, 3};
    char got[10];
    DA_VARTEXT v0{got, 10, {0, 0, 0}};
    int32_t v1 = -1, v2 = -1;
    void* rp[3] = {&v0, &v1, &v2};
    ERRBLOCK rebs[3] = {};
    XOccResult rr;
    rr.values = {rt, 3, rp, 0};
    // rebs has room for three statuses; the reply reports three.
    rr.ebs = {rebs, 0, 3, 0};
    ASSERT_EQ(cl.call(kProc_r_xrdboccsEx, xdr_XrdboccsExArgs, ra, xdr_XrdboccsResult, rr), 0);
    EXPECT_EQ(rr.eb.value.code, -24);
    ASSERT_EQ(rr.ebs.count, 3u);
    EXPECT_EQ(rr.ebs.ptr[0].code, 0);
    EXPECT_EQ(rr.ebs.ptr[2].code, -24);
    EXPECT_EQ(rr.done.value, 3);
    cl.free(xdr_XrdboccsResult, rr);

    // MRDBOCCS: TREND as long and VALUE (one occurrence) over 1..1.
    int32_t mf[2] = {trend, cl.tag("VALUE")};
    int16_t mt[2] = {-4, -6};
    MOccArgs ma;
    ma.recid = 101;
    ma.count = 2;
    ma.first = 1;
    ma.last = 1;
    ma.ftags = {mf, 2};
    ma.types = {mt, 2};
    int32_t trend_out = -1;
    double value_out = -1;
    // One buffer per field, each with room for one value.
    OccBuffer bufs[2] = {{-4, &trend_out, 0, 1, 0}, {-6, &value_out, 0, 1, 0}};
    MOccResult mr;
    mr.nocc = 2;
    mr.occs = bufs;
    ASSERT_EQ(cl.call(kProc_r_mrdboccs, xdr_MrdboccsArgs, ma, xdr_MrdboccsResult, mr), 0);
    EXPECT_EQ(mr.eb.value.code, 0);
    EXPECT_EQ(mr.done.value, 2);
    ASSERT_EQ(mr.nocc, 2);
    EXPECT_EQ(trend_out, 40);
    EXPECT_EQ(value_out, 0.0);
    // A type that is not valid: the status, and every buffer still travels (empty).
    mt[1] = 0;
    MOccResult bad;
    bad.nocc = 2;
    // The same bufs array is reused, so the zero count checked below is what this refused reply
    // left in it.
    bad.occs = bufs;
    ASSERT_EQ(cl.call(kProc_r_mrdboccs, xdr_MrdboccsArgs, ma, xdr_MrdboccsResult, bad), 0);
    EXPECT_EQ(bad.eb.value.code, -11);
    EXPECT_EQ(bufs[1].count, 0u);

    // IRDBOCCS as shorts after DELOCCS of 1..1: the 41 moves to occurrence 1.
    DelOccArgs da;
    da.recid = 101;
    da.ftag = trend;
    da.first = 1;
    da.last = 1;
    DoneResult dr;
    // Deleting occurrence 1 removes the 40, leaving 41, 0, 0, so occurrence 4 no longer exists.
    ASSERT_EQ(cl.call(kProc_r_deloccs, xdr_DeloccsArgs, da, xdr_DoneResult, dr), 0);
    EXPECT_EQ(dr.eb.value.code, 0);
    EXPECT_EQ(dr.done.value, 1);
    OccArgs ia;
    ia.recid = 101;
    ia.ftag = trend;
    ia.first = 1;
    ia.last = 4;
    ia.type = -3;
    int16_t shorts[4] = {};
    // One status per occurrence; the fourth carries -24 with the missing occurrence, 4, in arg2.
    ERRBLOCK ebs[4] = {};
    OccResult ir;
    ir.occ = {-3, shorts, 0, 4, 0};
    ir.ebs = {ebs, 0, 4, 0};
    ASSERT_EQ(cl.call(kProc_r_irdboccs, xdr_IrdboccsArgs, ia, xdr_IrdboccsResult, ir), 0);
    EXPECT_EQ(ir.eb.value.code, -24);
    EXPECT_EQ(shorts[0], 41);
    EXPECT_EQ(ebs[3].code, -24);
    EXPECT_EQ(ebs[3].arg2, 4);
}

TEST_F(RpcFixture, NamesAndFieldLists) {
    Client cl(server->port);
    // Builds name arguments the same way Client::tag does: the length twice and no terminator.
    auto name_args = [](const char* s) {
        NameArgs a;
        a.len = int16_t(std::strlen(s));
        a.name = const_cast<char*>(s);
        a.name_count = u_int(a.len);
        return a;
    };
    NameArgs n1 = name_args("Tank one");
    LongResult id;
    // The long name "Tank one" resolves to 100.
    ASSERT_EQ(cl.call(kProc_r_name2recid, xdr_NameArgs, n1, xdr_LongResult, id), 0);
    EXPECT_EQ(id.value, 100);

    NameArgs n2 = name_args("TK1 TREND 2");
    DecodeResult raf;
    // Two values are expected back: the record identifier and a tag that carries occurrence 2.
    raf.n = 2;
    ASSERT_EQ(cl.call(kProc_r_decodraf, xdr_NameArgs, n2, xdr_DecodeResult2, raf), 0);
    EXPECT_EQ(raf.eb.value.code, 0);
    EXPECT_EQ(raf.v[0].value, 100);
    const int32_t trend2 = raf.v[1].value;

    IdArgs ia;
    ia.n = 2;
    ia.v[0] = 100;
    ia.v[1] = trend2;
    BlockResult nm;
    ASSERT_EQ(cl.call(kProc_r_getnmfdb, xdr_IdArgs2, ia, xdr_BlockResult55, nm), 0);
    EXPECT_EQ(nm.status.value, 0);
    // The 55-byte block is the short name in 24 characters, the field name in 24, then the
    // occurrence right-aligned in 7: 3+21, 5+19, and six blanks with "2".
    EXPECT_EQ(std::string(nm.block.data, 55),
              std::string("TK1") + std::string(21, ' ') + "TREND" + std::string(19, ' ') + "      2");

    GetNamArgs ga;
    ga.recid.set(101);
    GetNamResult gn;
    ASSERT_EQ(cl.call(kProc_r_getnamdb_lname, xdr_GetNamArgs, ga, xdr_GetNamResult256, gn), 0);
    // The reply echoes the identifier, and the block starts with TK2's short name, which it uses
    // as its long name.
    EXPECT_EQ(gn.recid.value, 101);
    EXPECT_EQ(std::string(gn.block.data, 3), "TK2");
    ga.recid.set(102);
    GetNamResult none;
    ASSERT_EQ(cl.call(kProc_r_getnamdb, xdr_GetNamArgs, ga, xdr_GetNamResult24, none), 0);
    // Identifier 102 is not in use, and the reply gives 0 in place of the identifier.
    EXPECT_EQ(none.recid.value, 0);

    GetFldNamsArgs fa;
    fa.recid.set(100);
    fa.c = 2;  // at most two
    GetFldNamsResult fr;
    ASSERT_EQ(cl.call(kProc_r_getfldnams, xdr_GetFldNamsArgs, fa, xdr_GetFldNamsResult24, fr), 0);
    ASSERT_EQ(fr.count, 2);
    // Only two entries come back, while tail gives 6, the number of fields PointDef declares. The
    // first type is -6 for VALUE, and names are 24-byte slots, so COUNT starts at offset 24.
    EXPECT_EQ(fr.tail.value, 6);
    EXPECT_EQ(fr.list16a.ptr[0], -6);
    EXPECT_EQ(std::string(fr.names + 24, 5), "COUNT");
    cl.free(xdr_GetFldNamsResult24, fr);

    IdArgs da;
    da.n = 1;
    da.v[0] = 100;
    LongResult def;
    // Record 100 was written as a PointDef, whose identifier is 10.
    ASSERT_EQ(cl.call(kProc_r_definid, xdr_IdArgs1, da, xdr_LongResult, def), 0);
    EXPECT_EQ(def.value, 10);
}

TEST(StoreRpc, VersionGates) {
    vq34test::TempDir dir;
    vq34test::ServerProcess server;
    // This server uses protocol version 6, below the versions the newer procedures need.
    ASSERT_TRUE(server.start({"--db", dir.write("p.db", kDb), "--loopback", "--protocol-version", "6"}));
    Client cl(server.port);
    int32_t tag = cl.tag("VALUE");
    int16_t types[1] = {-6};
    int16_t sizes[1] = {0};
    double d = 0;
    ValsArgs a;
    a.recid = 100;
    a.count = 1;
    a.ftags = {&tag, 1};
    a.types = {types, 1};
    a.sizes = {sizes, 1};
    ValsReadResult r;
    // Only a refusal is expected, so this buffer is never filled.
    r.values = {types, 1, &d, 0};
    // The Ex procedures are not there below version 9.
    EXPECT_EQ(cl.call(kProc_r_rdbvalsEx, xdr_RdbvalsExArgs, a, xdr_RdbvalsExResult, r), kRpcProcUnavail);
    // The old one serves; -17 is refused below version 7.
    ValsReadResult r1;
    r1.values = {types, 1, &d, 0};
    ASSERT_EQ(cl.call(kProc_c_rdbvals, xdr_CRdbvalsArgs, a, xdr_CRdbvalsResult, r1), 0);
    EXPECT_EQ(r1.eb.value.code, 0);
    // c_rdbvals still serves at version 6 and reads TK1's VALUE, 2.5.
    EXPECT_EQ(d, 2.5);
    types[0] = -17;
    // Room for the two int32 words of a -17 value.
    int32_t xust[2] = {1, 1};
    ValsReadResult r2;
    r2.values = {types, 1, xust, 0};
    ASSERT_EQ(cl.call(kProc_c_rdbvals, xdr_CRdbvalsArgs, a, xdr_CRdbvalsResult, r2), 0);
    EXPECT_EQ(r2.eb.value.code, -21);
    // The refused type stores nothing, so done is 0.
    EXPECT_EQ(r2.done.value, 0);
    // INSOCCS needs version 7.
    InsOccArgs ia;
    // Only recid is set; the call is expected to be refused as unavailable.
    ia.recid = 100;
    InsOccResult ir;
    EXPECT_EQ(cl.call(kProc_r_insoccs, xdr_InsoccsArgs, ia, xdr_InsoccsResult, ir), kRpcProcUnavail);
}

TEST(StoreRpc, BadDatabaseFileStopsTheServerWithTheLine) {
    vq34test::TempDir dir;
    std::string db = dir.write("bad.db", "definition D\n field F long\nend\nrecord R D\n F = x\nend\n");
    // The server binary is run directly, with standard error merged into the output read here.
    std::string cmd = vq34test::velquor34d_path() + " --loopback --db " + db + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int st = pclose(p);
    // pclose gives the wait status, so WIFEXITED and WEXITSTATUS show the server exited on its own
    // with a nonzero code.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) != 0) << st;
    EXPECT_NE(out.find(db + ":5: cannot store \"x\" in field F (long)"), std::string::npos) << out;
    EXPECT_EQ(out.find("PORT"), std::string::npos);
}

}  // namespace

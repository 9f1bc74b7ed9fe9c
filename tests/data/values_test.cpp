// Field value reads and writes against velquor34d: the caller's buffers
// filled in place, the version gates and the server indexes of record
// pointers.
#include <cstring>

#include "data_fixture.h"

namespace vq34test {
namespace {

// Record numbers that the tests combine with a server number through DaEmbedServerIndex; what the
// fixture records shows them bare, as the checks against std::to_string(kLevel) and the others
// show.
constexpr int32_t kTK101 = 100, kTK102 = 101, kLevel = 200, kLevel2 = 201, kFlow = 203, kP101 = 300, kP102 = 301;

using Values = DataTest;

// Traces the buffer rule end to end: 2 bytes of int16, padded to 4; 8 bytes of double to 12; 6
// bytes for the 5 characters to 18, padded to 20; 4 bytes of float to 24. Nothing past byte 24 may
// be touched.
TEST_F(Values, ReadFillsFixedTypesAndAnOddCharFieldByTheBufferRule) {
    int16_t s = start();
    const int32_t id = DaEmbedServerIndex(kLevel, s);
    int32_t ft[4] = {ftag("TK101_LEVEL", "IP_QUALITY"), ftag("TK101_LEVEL", "IP_VALUE"),
                     ftag("TK101_LEVEL", "IP_ENG_UNITS"), ftag("TK101_LEVEL", "IP_HIGH_LIMIT")};
    // Type 5 is a character field of 5 characters here, the odd length that takes 6 bytes in the
    // buffer.
    int16_t types[4] = {DA_DT_INT16, DA_DT_DOUBLE, 5, DA_DT_FLOAT};
    alignas(8) unsigned char buf[40];
    // The 0xAB fill marks bytes the read must leave alone, and the loop below checks every byte
    // from 24 on.
    memset(buf, 0xAB, sizeof buf);
    int16_t done = -1;
    // The error block and the done count start with junk values, so the checks prove that a
    // successful read overwrites them with 0 and 4.
    ERRBLOCK eb{-99, 7, 8};
    RDBVALS(id, 4, ft, types, buf, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 4);
    int16_t q;
    double v;
    float hi;
    memcpy(&q, buf + 0, 2);
    memcpy(&v, buf + 4, 8);  // the double is aligned: byte 4, not byte 2
    memcpy(&hi, buf + 20, 4);  // 5 characters take 6 bytes (12..17), the float starts at 20
    EXPECT_EQ(q, 192);
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 12), 5), "m    ");
    EXPECT_FLOAT_EQ(hi, 18.0f);
    for (size_t i = 24; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xAB) << "byte " << i;
    // The new procedure sent the text sizes.
    EXPECT_EQ(recorded(s, 333, "sizes"), "0,0,0,0");
    // The record identifier reaches the server as kLevel itself, with the server index stripped.
    EXPECT_EQ(recorded(s, 333, "recid"), std::to_string(kLevel));
}

// Writes a 13-character text and reads it back through the caller's DA_VARTEXT, whose length
// member carries the room in and the text's length out.
TEST_F(Values, VariableTextTravelsWithTheCallersSizes) {
    int16_t s = start();
    const int32_t id = DaEmbedServerIndex(kTK101, s);
    int32_t ft = ftag("TK101", "IP_DESCRIPTION");
    std::string text = "Odd length 13";
    DA_VARTEXT w{text.data(), int16_t(text.size()), {0, 0, 0}};
    int16_t type = DA_DT_VARTEXT, done = 0;
    ERRBLOCK eb{};
    WDBVALS(id, 1, &ft, &type, &w, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 1);

    char out[80];
    // The '#' fill shows that the read copies exactly 13 bytes and writes no terminator at
    // out[13].
    memset(out, '#', sizeof out);
    DA_VARTEXT r{out, int16_t(sizeof out), {0, 0, 0}};
    RDBVALS(id, 1, &ft, &type, &r, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(r.length, 13);
    EXPECT_EQ(std::string(out, 13), text);
    EXPECT_EQ(out[13], '#');
    // The read sends the caller's room, 80, as the text size, not the stored length.
    EXPECT_EQ(recorded(s, 333, "sizes"), "80");

    // -24: the text and the time of its last change.
    DA_VARTEXT_TIME rt{out, int16_t(sizeof out), {0, 0, 0}, {0, 0}};
    type = DA_DT_VARTEXT_XUST;
    RDBVALS(id, 1, &ft, &type, &rt, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(out, size_t(rt.length)), text);
    // The time is checked only against a large lower bound, so this proves it was filled, not its
    // exact value.
    EXPECT_GT(rt.time[0], 1700000000);

    // A variable text of no room is refused before any call.
    size_t calls = procs(s).size();
    // A room of 0 can hold no text.
    DA_VARTEXT none{out, 0, {0, 0, 0}};
    type = DA_DT_VARTEXT;
    RDBVALS(id, 1, &ft, &type, &none, &done, &eb);
    EXPECT_EQ(eb.code, -10);
    // The procedure count is unchanged, so the refusal with -10 happened in the library without
    // any server call.
    EXPECT_EQ(procs(s).size(), calls);
}

// Servers started with 6, 8 and 12 show which procedure and which type code a read or write of an
// XUST field uses at each version.
TEST_F(Values, VersionGatesPickTheProcedureAndConvertMicrosecondTimes) {
    int16_t v6 = start(6), v8 = start(8), v12 = start(12);
    int32_t ft = ftag("TK101", "LAST_INSPECTION");
    int16_t type = DA_DT_XUST, done = 0;
    ERRBLOCK eb{};
    XUST at12{}, at6{};
    RDBVALS(DaEmbedServerIndex(kTK101, v12), 1, &ft, &type, &at12, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    // At version 12 the time goes through procedure 333 with its own type code, -17.
    EXPECT_EQ(recorded(v12, 333, "types"), "-17");
    // Below 7 the type goes as -8 through the old procedure and comes back as XUST.
    RDBVALS(DaEmbedServerIndex(kTK101, v6), 1, &ft, &type, &at6, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(v6, 212, "types"), "-8");
    // The old path converts back to the same seconds and microseconds that the new path returns.
    EXPECT_EQ(at6.seconds, at12.seconds);
    EXPECT_EQ(at6.microseconds, at12.microseconds);
    // The -8 is substituted only in the request, and the caller's type still holds DA_DT_XUST
    // afterwards.
    EXPECT_EQ(type, DA_DT_XUST);  // the caller's list is not changed

    // A write below 7: sent as XTS, the caller's value given back as XUST.
    XUST w{at12.seconds + 3600, 500000};
    // A copy that proves the write hands the caller's buffer back unchanged after sending it in
    // the older form.
    const XUST before = w;
    WDBVALS(DaEmbedServerIndex(kTK101, v6), 1, &ft, &type, &w, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(v6, 232, "types"), "-8");
    EXPECT_EQ(w.seconds, before.seconds);
    EXPECT_EQ(w.microseconds, before.microseconds);
    // Reading back at version 6 yields the 500000 microseconds again, so the conversion keeps them
    // in both directions.
    RDBVALS(DaEmbedServerIndex(kTK101, v6), 1, &ft, &type, &at6, &done, &eb);
    EXPECT_EQ(at6.seconds, before.seconds);
    EXPECT_EQ(at6.microseconds, before.microseconds);

    // Version 8: old procedure; variable text refused without a call.
    int32_t fts[2] = {ft, ftag("TK101", "PRODUCT")};
    // Type 16 is a 16-character field, matching product[16] in the struct below.
    int16_t types[2] = {DA_DT_XUST, 16};
    // The struct stands for the packed buffer: the XUST first, then 16 characters, placed as the
    // buffer rule places them.
    struct {
        XUST t;
        char product[16];
    } b{};
    RDBVALS(DaEmbedServerIndex(kTK101, v8), 2, fts, types, &b, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    // At version 8 the old procedure 212 is used but carries -17 unchanged, so the -8 substitution
    // applies only below 7.
    EXPECT_EQ(recorded(v8, 212, "types"), "-17,16");
    EXPECT_EQ(std::string(b.product, 5), "CRUDE");
    char txt[40];
    DA_VARTEXT_TIME vt{txt, 40, {0, 0, 0}, {0, 0}};
    // A variable text with a time, which a version 8 server is refused.
    int16_t t23 = DA_DT_VARTEXT_XTS;
    size_t calls = procs(v8).size();
    RDBVALS(DaEmbedServerIndex(kTK101, v8), 1, &fts[1], &t23, &vt, &done, &eb);
    // The refusal comes before anything is sent, as the unchanged procedure count shows.
    EXPECT_EQ(eb.code, DA_SERVER_TOO_OLD);
    EXPECT_EQ(procs(v8).size(), calls);
}

// Pointer fields travel without a server index and come back with the index of the server they
// were read from. A pointer into another server is refused before any call.
TEST_F(Values, RecordPointersCarryServerIndexesBothWays) {
    int16_t s1 = start(), s2 = start();
    // Servers are numbered from 1 in start order, so the second one is 2.
    ASSERT_EQ(s2, 2);
    int32_t fts[2] = {ftag("P101", "SUPPLY_TANK"), ftag("P101", "FLOW_POINT")};
    int16_t types[2] = {DA_DT_RECID, DA_DT_RECID_FT};
    struct {
        int32_t tank;
        DA_RECID_PAIR flow;
    } b{};
    int16_t done = 0;
    ERRBLOCK eb{};
    RDBVALS(DaEmbedServerIndex(kP101, s2), 2, fts, types, &b, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    // The tank pointer read from server 2 comes back with server 2's index embedded.
    EXPECT_EQ(b.tank, DaEmbedServerIndex(kTK101, s2));
    EXPECT_EQ(b.flow.recid, DaEmbedServerIndex(kFlow, s2));
    EXPECT_EQ(b.flow.ftag, ftag("P101_FLOW", "IP_VALUE"));  // the field tag is untouched

    // A pointer to a record of server 1 written into a record of server 2.
    int32_t foreign = DaEmbedServerIndex(kTK102, s1);
    size_t calls = procs(s2).size();
    WDBVALS(DaEmbedServerIndex(kP102, s2), 1, fts, types, &foreign, &done, &eb);
    // -1003 carries the target record's server in arg1 and the pointer's server in arg2.
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, s2);
    EXPECT_EQ(eb.arg2, s1);
    // The caller's value keeps its server 1 index, so the refusal does not strip it.
    EXPECT_EQ(foreign, DaEmbedServerIndex(kTK102, s1));
    EXPECT_EQ(procs(s2).size(), calls);
    // The single-field pointer writes apply the same server check and return the same code.
    REID2DB(DaEmbedServerIndex(kP102, s2), fts[0], foreign, &eb);
    EXPECT_EQ(eb.code, -1003);
    const DA_RECID_PAIR foreign_ref{DaEmbedServerIndex(kFlow, s1), ftag("P101_FLOW", "IP_VALUE")};
    IDFT2DB(DaEmbedServerIndex(kP102, s2), fts[1], &foreign_ref, &eb);
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, s2);
    EXPECT_EQ(eb.arg2, s1);
    EXPECT_EQ(procs(s2).size(), calls) << "nothing was sent";
    const DA_RECID_PAIR local_ref{DaEmbedServerIndex(kFlow, s2), ftag("P101_FLOW", "IP_VALUE")};
    IDFT2DB(DaEmbedServerIndex(kP102, s2), fts[1], &local_ref, &eb);
    EXPECT_EQ(eb.code, 0);
    // Procedure 182 recorded the pair as the bare kFlow, a comma and the untouched field tag.
    EXPECT_EQ(recorded(s2, 182, "value"),
              std::to_string(kFlow) + "," + std::to_string(ftag("P101_FLOW", "IP_VALUE")))
        << "sent without the server index";

    // On the same server: sent without the index, given back with it.
    int32_t local = DaEmbedServerIndex(kTK102, s2);
    WDBVALS(DaEmbedServerIndex(kP102, s2), 1, fts, types, &local, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(local, DaEmbedServerIndex(kTK102, s2));
    int32_t back = 0;
    DB2REID(DaEmbedServerIndex(kP102, s2), fts[0], &back, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(back, DaEmbedServerIndex(kTK102, s2));
}

// Multi-record reads and writes take lists of DA_RECID_PAIR that must all name one server, and the
// pairs are not modified, even when the servers are mixed.
TEST_F(Values, MultiRecordCallsStayOnOneServerAndLeaveThePairsAsGiven) {
    int16_t s1 = start(), s2 = start();
    const int32_t fv = ftag("TK101_LEVEL", "IP_VALUE");
    DA_RECID_PAIR mixed[2] = {{DaEmbedServerIndex(kLevel, s1), fv}, {DaEmbedServerIndex(kLevel2, s2), fv}};
    // A byte copy to compare with after the call, which must neither strip nor change the
    // identifiers.
    const DA_RECID_PAIR copy[2] = {mixed[0], mixed[1]};
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_DOUBLE}, done = 5;
    double v[2] = {0, 0};
    ERRBLOCK eb{};
    MRDBVALS(2, mixed, types, v, &done, &eb);
    // The mix is refused with the first pair's server in arg1 and the second pair's server in
    // arg2.
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, s1);
    EXPECT_EQ(eb.arg2, s2);
    EXPECT_EQ(memcmp(mixed, copy, sizeof copy), 0);

    // With a count of 0 the call only sets done to 0 and leaves every preset member of the error
    // block as it was.
    ERRBLOCK untouched{-5, 7, 8};
    MRDBVALS(0, mixed, types, v, &done, &untouched);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(untouched.code, -5);
    EXPECT_EQ(untouched.arg1, 7);

    // Both pairs are on server 2, so this write is accepted.
    DA_RECID_PAIR pairs[2] = {{DaEmbedServerIndex(kLevel, s2), fv}, {DaEmbedServerIndex(kLevel2, s2), fv}};
    double w[2] = {21.5, 22.25};
    MWDBVALS(2, pairs, types, w, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 2);
    MRDBVALS(2, pairs, types, v, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_DOUBLE_EQ(v[0], 21.5);
    EXPECT_DOUBLE_EQ(v[1], 22.25);
    EXPECT_EQ(pairs[0].recid, DaEmbedServerIndex(kLevel, s2));
    // Procedure 334 received both identifiers bare, in list order.
    EXPECT_EQ(recorded(s2, 334, "recids"), std::to_string(kLevel) + "," + std::to_string(kLevel2));
    // Server 1 was not written.
    DB2DUBL(DaEmbedServerIndex(kLevel, s1), fv, &v[0], &eb);
    // Server 1 still holds 12.5, the value the first test reads from this record, so the write
    // reached only server 2.
    EXPECT_DOUBLE_EQ(v[0], 12.5);
}

// RDBDATA takes one destination pointer per field instead of one packed buffer and writes each
// value only at its own address.
TEST_F(Values, RdbdataFillsEachValueAtItsOwnAddress) {
    int16_t s = start();
    int32_t ft[2] = {ftag("TK101", "CAPACITY_M3"), ftag("TK101", "PRODUCT")};
    int16_t types[2] = {DA_DT_DOUBLE, 3};
    double cap = 0;
    // Type 3 reads 3 characters, so the fourth '#' shows that the write stops at the field's size.
    char product[4] = {'#', '#', '#', '#'};
    void* ptrs[2] = {&cap, product};
    int16_t done = 0;
    ERRBLOCK eb{};
    RDBDATA(DaEmbedServerIndex(kTK101, s), 2, ft, types, ptrs, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 2);
    EXPECT_DOUBLE_EQ(cap, 5000.0);
    EXPECT_EQ(std::string(product, 4), "CRU#");
    // No such server: the -71 preset gives way to the frame's code.
    RDBDATA(DaEmbedServerIndex(kTK101, 9), 2, ft, types, ptrs, &done, &eb);
    // Server 9 was never started, so the call fails with -1001 and names 9 in arg1.
    EXPECT_EQ(eb.code, -1001);
    EXPECT_EQ(eb.arg1, 9);
}

// Each typed single-field write is checked by reading the field back with the matching typed read.
TEST_F(Values, TypedSingleFieldCallsRoundTrip) {
    int16_t s = start();
    const int32_t tank = DaEmbedServerIndex(kTK101, s), pump = DaEmbedServerIndex(kP101, s),
                  level = DaEmbedServerIndex(kLevel, s);
    ERRBLOCK eb{};
    LONG2DB(pump, ftag("P101", "START_COUNT"), 213, &eb);
    ASSERT_EQ(eb.code, 0);
    int32_t l = 0;
    DB2LONG(pump, ftag("P101", "START_COUNT"), &l, &eb);
    EXPECT_EQ(l, 213);
    // Without an error block nothing could be reported: the write is refused
    // (last error -3) and the field keeps its value.
    DaSetLastError(0);
    LONG2DB(pump, ftag("P101", "START_COUNT"), 999, nullptr);
    EXPECT_EQ(DaGetLastError(), -3);
    DB2LONG(pump, ftag("P101", "START_COUNT"), &l, &eb);
    EXPECT_EQ(l, 213);

    SHRT2DB(pump, ftag("P101", "RUNNING"), 0, &eb);
    int16_t sh = 9;
    DB2SHRT(pump, ftag("P101", "RUNNING"), &sh, &eb);
    EXPECT_EQ(sh, 0);

    REAL2DB(tank, ftag("TK101", "CAPACITY_M3"), 4750.5f, &eb);
    float f = 0;
    DB2REAL(tank, ftag("TK101", "CAPACITY_M3"), &f, &eb);
    EXPECT_FLOAT_EQ(f, 4750.5f);

    const double d = 13.125;
    DUBLADD2DB(level, ftag("TK101_LEVEL", "IP_VALUE"), &d, &eb);
    double dv = 0;
    DB2DUBL(level, ftag("TK101_LEVEL", "IP_VALUE"), &dv, &eb);
    EXPECT_DOUBLE_EQ(dv, 13.125);

    XTS x{123456780, 31};
    XTIM2DB(level, ftag("TK101_LEVEL", "IP_VALUE_TIME"), &x, &eb);
    ASSERT_EQ(eb.code, 0);
    XTS xr{};
    DB2XTIM(level, ftag("TK101_LEVEL", "IP_VALUE_TIME"), &xr, &eb);
    EXPECT_EQ(xr.ts, x.ts);
    EXPECT_EQ(xr.cycle, x.cycle);

    CHBF2DB(tank, ftag("TK101", "PRODUCT"), "LIGHT CRUDE", 11, &eb);
    ASSERT_EQ(eb.code, 0);
    char buf[20];
    memset(buf, '#', sizeof buf);
    DB2CHBF(tank, ftag("TK101", "PRODUCT"), buf, 18, &eb);
    ASSERT_EQ(eb.code, 0);
    // DB2CHBF pads the 11 stored characters with spaces up to the 18 asked for and touches no byte
    // past them.
    EXPECT_EQ(std::string(buf, 18), "LIGHT CRUDE       ");
    EXPECT_EQ(buf[18], '#');

    DA_RECID_PAIR p{};
    DB2IDFT(pump, ftag("P101", "FLOW_POINT"), &p, &eb);
    EXPECT_EQ(p.recid, DaEmbedServerIndex(kFlow, s));
    // A failed read leaves the caller's pair as it was (no server index added).
    DA_RECID_PAIR kept{77, 5};
    // START_COUNT is a P101 field, not a TK101 one, so this read fails.
    DB2IDFT(tank, ftag("P101", "START_COUNT"), &kept, &eb);
    EXPECT_LT(eb.code, 0);
    EXPECT_EQ(kept.recid, 77);
    EXPECT_EQ(kept.ftag, 5);

    // A server error comes back whole: a field the record does not have.
    DB2LONG(tank, ftag("P101", "START_COUNT"), &l, &eb);
    // A code between -1000 and 0 is the server's own code, unlike the -1001 and -1003 above, which
    // came without any call.
    EXPECT_LT(eb.code, 0);
    EXPECT_GT(eb.code, -1000);
}

}  // namespace
}  // namespace vq34test

// Occurrence reads and writes against velquor34d.
#include <cstring>

#include "data_fixture.h"

namespace vq34test {
namespace {

// The record numbers assumed for TK101, TK101_LEVEL and P101 in the default data, as the ftag
// calls below pair them.
constexpr int32_t kTK101 = 100, kLevel = 200, kP101 = 300;

using Occs = DataTest;

TEST_F(Occs, ReadAndWriteRangesInPlace) {
    int16_t s = start();
    const int32_t id = DaEmbedServerIndex(kLevel, s);
    const int32_t ft = ftag("TK101_LEVEL", "IP_HIST_VALUE");
    double v[4] = {-1, -1, -1, -1};
    int16_t done = 0;
    ERRBLOCK eb{};
    // Reads occurrences 1 to 3 of a history field holding 12.1, 12.3 and 12.5. Only three doubles
    // are written, so v[3] keeps its -1.
    RDBOCCS(id, ft, 1, 3, DA_DT_DOUBLE, v, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 3);
    EXPECT_DOUBLE_EQ(v[0], 12.1);
    EXPECT_DOUBLE_EQ(v[2], 12.5);
    EXPECT_DOUBLE_EQ(v[3], -1);

    double w[2] = {13.0, 13.5};
    // Writes occurrences 4 and 5 in place, and done counts the two values written.
    WDBOCCS(id, ft, 4, 5, DA_DT_DOUBLE, w, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 2);
    // Occurrences 3..5 as 16-bit integers fill 6 bytes.
    unsigned char b[8];
    // The 0xAB fill shows the read stops after three 16-bit values, so byte 6 is untouched.
    memset(b, 0xAB, sizeof b);
    RDBOCCS(id, ft, 3, 5, DA_DT_INT16, b, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 3);
    int16_t x[3];
    memcpy(x, b, 6);
    EXPECT_EQ(x[0], 13);  // 12.5, 13.0 and 13.5 rounded by the server
    EXPECT_EQ(x[1], 13);
    EXPECT_EQ(x[2], 14);
    EXPECT_EQ(b[6], 0xAB);

    // Character occurrences of odd length take n + 1 bytes each.
    char notes[13];
    // With a type of 5, each occurrence takes 6 bytes: the first starts at notes, the second at
    // notes + 6, and byte 12 stays '#'.
    memset(notes, '#', sizeof notes);
    RDBOCCS(DaEmbedServerIndex(kP101, s), ftag("P101", "MAINT_NOTES"), 1, 2, 5, notes, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(notes, 5), "2026-");
    EXPECT_EQ(std::string(notes + 6, 5), "2026-");
    EXPECT_EQ(notes[12], '#');
}

// A second server is started so that the index carried in the error blocks has to be s and not a
// default.
TEST_F(Occs, PerOccurrenceErrorBlocksCarryTheServerIndex) {
    int16_t s = start();
    start();
    const int32_t id = DaEmbedServerIndex(kLevel, s);
    const int32_t ft = ftag("TK101_LEVEL", "IP_HIST_VALUE");
    double v[12];
    ERRBLOCK each[12];
    memset(each, 0, sizeof each);
    int16_t done = 0;
    ERRBLOCK eb{};
    // Reads occurrences 9 to 12 of a field that has 10. The whole call reports an error, each[0]
    // (occurrence 9) succeeds, and each[2] (occurrence 11) fails with arg1 holding the record with
    // s's index.
    IRDBOCCS(id, ft, DA_DT_DOUBLE, 9, 12, v, 0, &done, each, &eb);
    EXPECT_NE(eb.code, 0);
    EXPECT_EQ(each[0].code, 0);
    EXPECT_EQ(each[2].code, -24);  // occurrence 11 is past the count of 10
    EXPECT_EQ(DaGetServerIndex(each[2].arg1), s);
    EXPECT_EQ(DaGetRecordId(each[2].arg1), kLevel);
}

TEST_F(Occs, XAndMFormsTakeATypePerOccurrenceOrField) {
    int16_t s = start();
    const int32_t id = DaEmbedServerIndex(kLevel, s);
    const int32_t fv = ftag("TK101_LEVEL", "IP_HIST_VALUE"), ftm = ftag("TK101_LEVEL", "IP_HIST_TIME");
    double d = 0;
    int32_t l = 0;
    void* ptrs[2] = {&d, &l};
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_INT32};
    ERRBLOCK status[2];
    int16_t done = 0;
    ERRBLOCK eb{};
    // The X form takes one type and one pointer per occurrence: occurrence 2 is read into a double
    // and occurrence 3 into a 32-bit integer.
    XRDBOCCS(id, fv, types, 2, 3, ptrs, 0, &done, status, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 2);
    EXPECT_DOUBLE_EQ(d, 12.3);
    EXPECT_EQ(l, 13);  // 12.5 rounded by the server

    double values[3];
    XUST times[3];
    void* bufs[2] = {values, times};
    int32_t fts[2] = {fv, ftm};
    int16_t mtypes[2] = {DA_DT_DOUBLE, DA_DT_XUST};
    int16_t field_out = -1;
    // The M form takes one type and one buffer per field. Here it reads occurrences 1 to 3 of both
    // the value field and the time field, whose entries lie an hour apart.
    MRDBOCCS(id, 2, fts, mtypes, 1, 3, bufs, &done, &field_out, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_DOUBLE_EQ(values[1], 12.3);
    EXPECT_EQ(times[1].seconds - times[0].seconds, 3600);

    // The X write takes its text sizes from the value pointers: an empty
    // variable text is refused (-10) before anything is sent.
    char text[8] = "ABC";
    DA_VARTEXT vt{text, 0, {0, 0, 0}};
    void* tptr[1] = {&vt};
    int16_t ttype[1] = {DA_DT_VARTEXT};
    XWDBOCCS(id, fv, ttype, 1, 1, tptr, 0, &done, status, &eb);
    EXPECT_EQ(eb.code, -10);

    values[0] = 1.5;
    // A field count of 1 writes only the first field, fv, so occurrence 1 becomes 1.5 and the
    // times stay as they are.
    MWDBOCCS(id, 1, fts, mtypes, 1, 1, bufs, &done, &field_out, &eb);
    ASSERT_EQ(eb.code, 0);
    double back = 0;
    RDBOCCS(id, fv, 1, 1, DA_DT_DOUBLE, &back, &done, &eb);
    EXPECT_DOUBLE_EQ(back, 1.5);
}

TEST_F(Occs, InsertAndDeleteWithTheVersionGate) {
    // v6 is started at version 6 and v12 at version 12.
    int16_t v6 = start(6), v12 = start(12);
    const int32_t ft = ftag("TK101_LEVEL", "IP_HIST_VALUE");
    double value = 99.5;
    int32_t ref = ft;
    int16_t type = DA_DT_DOUBLE, o1 = -1, o2 = -1, o3 = -1;
    void* ptrs[1] = {&value};
    ERRBLOCK eb{};
    // The version-6 server is refused before any call: -21 comes back both as the result and in
    // eb, and call 259 never reaches it.
    EXPECT_EQ(INSOCCS(DaEmbedServerIndex(kLevel, v6), ft, 1, &ref, &type, 0, 1, ptrs, &o1, &o2, &o3, &eb), -21);
    EXPECT_EQ(eb.code, -21);
    for (int p : procs(v6)) EXPECT_NE(p, 259);

    const int32_t id = DaEmbedServerIndex(kLevel, v12);
    // The same insert on v12 succeeds. o2 gives the new count (10 + 1), and o1 is the place of the
    // new occurrence, which is read back and then deleted again.
    int rc = INSOCCS(id, ft, 1, &ref, &type, 0, 1, ptrs, &o1, &o2, &o3, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(o2, 11);  // the new occurrence count
    double back = 0;
    int16_t done = 0;
    RDBOCCS(id, ft, o1, o1, DA_DT_DOUBLE, &back, &done, &eb);
    EXPECT_DOUBLE_EQ(back, 99.5);
    DELOCCS(id, ft, o1, o1, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(done, 1);
}

TEST_F(Occs, OldServersTakeMicrosecondTimesAsXtsAndForeignPointersAreRefused) {
    int16_t v6 = start(6), other = start(12);
    const int32_t id = DaEmbedServerIndex(kLevel, v6);
    const int32_t ftm = ftag("TK101_LEVEL", "IP_HIST_TIME");
    XUST t[2] = {{1765000000, 300000}, {1765003600, 0}};
    const XUST copy[2] = {t[0], t[1]};
    int16_t done = 0;
    ERRBLOCK eb{};
    // The server records type -8 for both write call 231 and read call 211, yet the caller's XUST
    // buffer is unchanged and the read comes back as XUST with its microseconds.
    WDBOCCS(id, ftm, 1, 2, DA_DT_XUST, t, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(v6, 231, "type"), "-8");
    EXPECT_EQ(memcmp(t, copy, sizeof t), 0);  // the caller's buffer stays XUST
    XUST back[2] = {};
    RDBOCCS(id, ftm, 1, 2, DA_DT_XUST, back, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(v6, 211, "type"), "-8");
    EXPECT_EQ(back[0].seconds, copy[0].seconds);
    EXPECT_EQ(back[0].microseconds, copy[0].microseconds);
    EXPECT_EQ(back[1].seconds, copy[1].seconds);

    // A record-identifier value naming a record on another server is refused with -1003. arg1 is
    // the target's server and arg2 the value's server, the value keeps its index, and v6 receives
    // no call.
    int32_t ptr[1] = {DaEmbedServerIndex(kTK101, other)};
    size_t calls = procs(v6).size();
    WDBOCCS(id, ftm, 1, 1, DA_DT_RECID, ptr, &done, &eb);
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, v6);
    EXPECT_EQ(eb.arg2, other);
    EXPECT_EQ(ptr[0], DaEmbedServerIndex(kTK101, other));
    EXPECT_EQ(procs(v6).size(), calls);
}

}  // namespace
}  // namespace vq34test

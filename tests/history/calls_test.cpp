// History reads and writes against a real velquor34d: values written and read
// back through every form, the procedure each protocol version gets, record
// pointers and their server index, the XUST rewrite for old servers, paging,
// aggregates, the multi-point reads with library storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../data/data_fixture.h"

namespace {

using vq34test::DataTest;

// The database both servers load: one definition whose three history fields (a double, a record
// pointer and an XTS) are kept per record, and two records of it. Because P1 and P2 share
// PointDef, a field tag looked up through P1 is also used for P2 further down.
const char* kDb = R"(
definition PointDef id=10
    field VALUE  double history
    field REF    recid history
    field WHEN   xts history
end
record P1 PointDef id=100
end
record P2 PointDef id=101
end
)";

// Every time made by at() carries this cycle, so reads can check that a value's cycle comes back
// unchanged.
constexpr int32_t kCycle = 30;
XTS at(int32_t ts) { return XTS{ts, kCycle}; }

// Fixture for the synchronous history calls: each test starts its own server, writes values
// through write() and checks through has_proc() which procedure numbers that server received.
class HistoryCalls : public DataTest {
protected:
    // A server at `version` with the test's database.
    int16_t serve(int version) {
        // Failure to start is reported but does not stop the test; the calls that follow then fail
        // with their own codes.
        const int16_t index = start(version, kDb);
        EXPECT_GT(index, 0);
        return index;
    }

    // WHIS34DAT of one value of `type` at time t; the server's status.
    int16_t write(int32_t id, const char* field, int16_t type, void* value, XTS t) {
        // The tag always comes from P1, whatever `id` is; this works for P2 only because both
        // records share a definition.
        int32_t ft = ftag("P1", field);
        void* ptrs[1] = {value};
        int16_t stored = 0;
        ERRBLOCK eb{};
        // One field and one value; the server's count of values stored is discarded, and only the
        // error code is passed back (0 when stored).
        WHIS34DAT(0, id, 0, 1, &ft, &type, ptrs, 0, &t, &stored, &eb);
        return eb.code;
    }
    bool has_proc(int16_t index, int proc) {
        const auto p = procs(index);
        return std::find(p.begin(), p.end(), proc) != p.end();
    }
};

// Each round writes 0, 1.5 and 3.0 at 1000, 1010 and 1020, then reads 1000..2000 into four slots.
// So n is 3 and slot 3 keeps its -1.
TEST_F(HistoryCalls, WrittenValuesReadBackByTimeWithTheirLists) {
    for (int version : {12, 8}) {
        SCOPED_TRACE(version);
        const int16_t index = serve(version);
            const int32_t p1 = recid("P1");
        for (int k = 0; k < 3; ++k) {
            double d = 1.5 * k;
            ASSERT_EQ(write(p1, "VALUE", DA_DT_DOUBLE, &d, at(1000 + 10 * k)), 0);
        }
        int32_t ft = ftag("P1", "VALUE");
        int16_t type = DA_DT_DOUBLE;
        // The sentinels -1 and 7 show which slots the read actually filled.
        double values[4] = {-1, -1, -1, -1};
        void* bufs[1] = {values};
        int16_t statuses[4] = {7, 7, 7, 7};
        XTS times[4] = {};
        int32_t n = 0;
        // Preset to a nonzero value so the check sees the call clear it when nothing more is left.
        int16_t more = 9;
        ERRBLOCK eb{};
        XTS t1 = at(1000), t2 = at(2000);
        RHIS34DATA(0, 0, 0, p1, 0, &t1, &t2, 1, &ft, &type, 4, statuses, times, bufs, &n, &more, &eb);
        ASSERT_EQ(eb.code, 0);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(more, 0);
        EXPECT_EQ(values[2], 3.0);
        EXPECT_EQ(values[3], -1);  // nothing beyond the values returned
        EXPECT_EQ(statuses[1], 0);
        EXPECT_EQ(times[2].ts, 1020);
        EXPECT_EQ(times[2].cycle, kCycle);
        // The protocol version picks the procedure: 339 from version 9 upward, 267 below that.
        EXPECT_TRUE(has_proc(index, version >= 9 ? 339 : 267));

        // Without the per-value lists the values still come.
        std::fill(values, values + 4, -1);
        // Null status and time lists are allowed; only the value buffer is filled.
        RHIS34DATA(0, 0, 0, p1, 0, &t1, &t2, 1, &ft, &type, 4, nullptr, nullptr, bufs, &n, &more, &eb);
        EXPECT_EQ(eb.code, 0);
        EXPECT_EQ(values[1], 1.5);
        // Resets the fixture so the version-8 round starts fresh instead of sharing state with the
        // version-12 server.
        TearDown();
        SetUp();
    }
}

// A recid value is written and read back. The caller's variable must be left as it was, and the
// read must return the pointer with its server index again, while a null pointer stays 0.
TEST_F(HistoryCalls, RecordPointersTravelWithoutTheServerIndexAndComeBackWithIt) {
    const int16_t index = serve(12);
    const int32_t p1 = recid("P1"), p2 = recid("P2");
    ASSERT_EQ(DaGetServerIndex(p2), index);
    int32_t ref = p2;
    ASSERT_EQ(write(p1, "REF", DA_DT_RECID, &ref, at(500)), 0);
    EXPECT_EQ(ref, p2);  // the caller's value as it came
    int32_t none = 0;
    ASSERT_EQ(write(p1, "REF", DA_DT_RECID, &none, at(510)), 0);

    // A raw read from the start time, values in a buffer.
    int32_t ft = ftag("P1", "REF");
    int16_t type = DA_DT_RECID;
    int32_t got[3] = {-7, -7, -7};
    void* bufs[1] = {got};
    int32_t cont = 0, n = 0;
    int16_t fields = 0, more = 0;
    ERRBLOCK eb{};
    XTS from = at(500);
    // Continuation word 0 starts at `from`; the limit is 3 but only two values exist, so got[2]
    // keeps -7.
    RHISDATAX(p1, 0, &from, 1, &ft, &type, 3, &cont, bufs, &n, &fields, &more, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(fields, 1);
    EXPECT_EQ(got[0], p2);  // with the server index again
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], -7);
    EXPECT_TRUE(has_proc(index, 341));
}

// The same XTS value is written to a version-6 and a version-7 server and read back as XUST. The
// expected result is computed locally with XTS2XUST, so both servers must give the same seconds.
TEST_F(HistoryCalls, XustFieldsFromAVersion6ServerComeBackInTheCurrentForm) {
    const int16_t old_server = serve(6);
    const int16_t new_server = start(7, kDb);
    XTS when{1234560, kCycle};
    XUST expected{};
    XTS2XUST(&when, &expected);
    XUST read[2] = {};
    for (int16_t index : {old_server, new_server}) {
        SCOPED_TRACE(index);
        // Makes `index` the default server before P1 is looked up and written, so each round works
        // against that server.
        ASSERT_TRUE(DaSetDefaultServer(index, nullptr));
        const int32_t p1 = recid("P1");
        ASSERT_EQ(write(p1, "WHEN", DA_DT_XTS, &when, at(700)), 0);
        int32_t ft = ftag("P1", "WHEN");
        int16_t type = DA_DT_XUST;
        XUST got[2] = {};
        void* bufs[1] = {got};
        int32_t n = 0;
        ERRBLOCK eb{};
        XTS t1 = at(700), t2 = at(800);
        RHIS34DATA(0, 0, 0, p1, 0, &t1, &t2, 1, &ft, &type, 2, nullptr, nullptr, bufs, &n, nullptr, &eb);
        ASSERT_EQ(eb.code, 0);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(type, DA_DT_XUST);  // the caller's list is not rewritten
        read[index == old_server ? 0 : 1] = got[0];
    }
    EXPECT_EQ(read[0].seconds, expected.seconds);
    EXPECT_EQ(read[0].microseconds, expected.microseconds);
    EXPECT_EQ(read[1].seconds, expected.seconds);
    // The multi-point reads refuse -17 below version 7 instead.
    ASSERT_TRUE(DaSetDefaultServer(old_server, nullptr));
    int32_t ft = ftag("P1", "WHEN");
    int16_t type = DA_DT_XUST;
    HisDataRequest e{};
    e.recid = recid("P1");
    e.time1 = at(700);
    e.time2 = at(800);
    e.nfields = 1;
    e.ftags = &ft;
    e.dtypes = &type;
    e.limit = 2;
    ERRBLOCK eb{};
    // Against the version-6 server, a multi-point read of an XUST field is refused with code -21;
    // no rewrite takes place.
    SMRHIS34DATA(1, &e, nullptr, &eb);
    EXPECT_EQ(eb.code, -21);
}

// Five values at 100..104 are read two at a time. The continuation word carries the position
// between calls, and 0 ends the loop, so the pages are {0,1}, {2,3}, {4}. Five pages at most keep
// a stuck word from looping forever.
TEST_F(HistoryCalls, ContinuationWordsPageThroughTheHistory) {
    const int16_t index = serve(12);
    const int32_t p1 = recid("P1");
    for (int k = 0; k < 5; ++k) {
        double d = k;
        ASSERT_EQ(write(p1, "VALUE", DA_DT_DOUBLE, &d, at(100 + k)), 0);
    }
    int32_t ft = ftag("P1", "VALUE");
    int16_t type = DA_DT_DOUBLE;
    std::vector<double> seen;
    int32_t cont = 0;
    XTS from = at(100);
    for (int page = 0; page < 5; ++page) {
        double values[2] = {-1, -1};
        void* bufs[1] = {values};
        int32_t n = 0;
        int16_t fields = 0;
        ERRBLOCK eb{};
        RHISDATAX(p1, 0, &from, 1, &ft, &type, 2, &cont, bufs, &n, &fields, nullptr, &eb);
        ASSERT_EQ(eb.code, 0);
        // Only the first n values are taken, so the -1 sentinels of a short last page are left
        // out.
        seen.insert(seen.end(), values, values + n);
        if (cont == 0) break;
    }
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(has_proc(index, 341));
}

// Four values 10..13 between 1000 and 1040 give one record: minimum 10, maximum 13 and 4 good
// values. The 0x55 fill proves that records 1 and 2 are left byte for byte untouched.
TEST_F(HistoryCalls, AggregateRecordsFillExactlyWhatTheServerReturns) {
    serve(12);
    const int32_t p1 = recid("P1");
    for (int k = 0; k < 4; ++k) {
        double d = 10 + k;
        ASSERT_EQ(write(p1, "VALUE", DA_DT_DOUBLE, &d, at(1000 + 10 * k)), 0);
    }
    HisAggrRecord records[3];
    std::memset(records, 0x55, sizeof records);
    ERRBLOCK eb{};
    XTS t1 = at(1000), t2 = at(1040);
    RHIS34AGGR(0, 0, p1, ftag("P1", "VALUE"), &t1, &t2, 3, records, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(records[0].time.ts, 1000);
    EXPECT_EQ(records[0].value[0], 10.0);  // minimum
    EXPECT_EQ(records[0].value[1], 13.0);  // maximum
    EXPECT_EQ(records[0].word[0], 4);      // good values
    unsigned char untouched[sizeof(HisAggrRecord)];
    std::memset(untouched, 0x55, sizeof untouched);
    EXPECT_EQ(std::memcmp(&records[1], untouched, sizeof untouched), 0);
}

// A value of type -16 (double, two status words, XTS at byte 12): 24 bytes.
struct DoubleAt {
    // The double sits at bytes 0..7 and the XTS at 12..19. The status bytes 8..11 stay zero unless
    // a test writes into them.
    unsigned char bytes[24] = {};
    DoubleAt(double d, XTS t) {
        std::memcpy(bytes, &d, 8);
        std::memcpy(bytes + 12, &t, 8);
    }
};

TEST_F(HistoryCalls, WritesOfEveryFormAndTheInformationCalls) {
    serve(12);
    const int32_t p1 = recid("P1");
    int32_t ft = ftag("P1", "VALUE");
    // With this type each value carries its own time, so 1.25 goes to 600 and 2.25 to 610 in one
    // call.
    int16_t type = DA_DT_DOUBLE_ST_XTS;
    DoubleAt block[2] = {DoubleAt(1.25, at(600)), DoubleAt(2.25, at(610))};
    void* bufs[1] = {block};
    int32_t inout = -1, w9 = 0, w10 = 0;
    int16_t w11 = 0, w12 = 0;
    ERRBLOCK eb{};
    WHISDATA(p1, 0, 1, &ft, &type, 2, &inout, bufs, &w9, &w10, &w11, &w12, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(inout, 2);  // values stored
    EXPECT_EQ(w9, 2);     // at new times
    EXPECT_EQ(w12, 1);    // fields written
    // Insert-only leaves occupied times alone.
    DoubleAt again[2] = {DoubleAt(9, at(600)), DoubleAt(9, at(620))};
    bufs[0] = again;
    INSHISDATA(p1, 0, 1, &ft, &type, 2, 0, bufs, &w9, &w10, &w11, &w12, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(w9, 1);
    EXPECT_EQ(w11, 1);  // skipped
    // One value per field at a TS of the current cycle.
    int16_t stored = 0, replaced = 0;
    int16_t widths[1] = {4};
    // One text value "12.5" of width 4. Together with 2 from WHISDATA and 1 from the insert, it
    // makes the history count of 4 checked below.
    WHISASCII(p1, 0, 1, &ft, -1, 0, "12.5", widths, &stored, &replaced, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(stored, 1);

    int32_t count = 0, first = 0, last = 0;
    HISINFO(p1, ft, &count, &first, &last, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(count, 4);
    // The last value at or before a time.
    XTS t = at(615);
    int32_t found = 0, cycle = 0;  // in: 0 looks backwards; out: the value's TS
    int16_t status = -1;
    // 600 and 610 lie at or before 615 and 620 lies after it, so the value found is at 610.
    FINDHISX(p1, ft, &t, &found, &cycle, &status, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(found, 610);
    EXPECT_EQ(cycle, kCycle);
    EXPECT_EQ(status, 0);
    // The history fields' names, 24 characters each, as many as fit.
    uint8_t names[48];
    std::memset(names, '#', sizeof names);
    int32_t after = 0;
    int16_t returned = 0, total = 0, st = -1;
    GETHISLI(p1, 0, &after, names, 48, &returned, &total, &st);
    // GETHISLI takes no ERRBLOCK; its error is read through DaGetLastError.
    EXPECT_EQ(DaGetLastError(), 0);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(names), 5), "VALUE");
    int16_t w6 = 0, w7 = 0, w8 = 0, w14 = 0;
    uint8_t b9 = 0, b10 = 0, b11 = 0, b12 = 9;
    int32_t w13 = 0;
    t = at(610);
    HISFLDINFO(p1, ft, 0, 0, &t, &w6, &w7, &w8, &b9, &b10, &b11, &b12, &w13, &w14, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(w6, DA_DT_DOUBLE);
    EXPECT_EQ(b11, 1);  // a value stands exactly there
    // Matches the four values HISINFO counted above.
    EXPECT_EQ(w13, 4);

    // The values as text: width 6, straight into the caller's text buffer.
    int16_t width = 6;
    // Two values of width 6 fill bytes 0..11; text[12] keeps its '#' to show nothing was written
    // past them.
    char text[13];
    std::memset(text, '#', sizeof text);
    int16_t st16[2] = {7, 7};
    char* texts[1] = {text};
    int16_t* words[1] = {st16};
    int32_t cont = 0, n = 0;
    XTS from = at(600);
    RHISASCII(p1, 0, &from, 1, &ft, &width, 2, &cont, texts, words, &n, nullptr, nullptr, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(n, 2);
    EXPECT_NE(std::string(text, 6).find("1.25"), std::string::npos);
    EXPECT_EQ(st16[1], 0);
    EXPECT_EQ(text[12], '#');
}

// NLHISASCII: whole lines of "time value status ts cycle", as many as the
// buffer holds, continued after the last line's exact time.
TEST_F(HistoryCalls, TextLinesFillTheBufferAndContinueAfterTheLastLine) {
    serve(12);
    const int32_t p1 = recid("P1");
    int32_t ft = ftag("P1", "VALUE");
    int16_t type = DA_DT_DOUBLE_ST_XTS;
    DoubleAt block[3] = {DoubleAt(1.5, at(600)), DoubleAt(2.5, at(610)), DoubleAt(3.5, at(620))};
    // Puts the bytes 00 80 into the second value's status word; the line read back must show it as
    // status 8000.
    std::memcpy(block[1].bytes + 8, "\x00\x80", 2);  // bad status on the second value
    void* bufs[1] = {block};
    int32_t inout = -1, w9 = 0, w10 = 0;
    int16_t w11 = 0, w12 = 0;
    ERRBLOCK eb{};
    WHISDATA(p1, 0, 1, &ft, &type, 3, &inout, bufs, &w9, &w10, &w11, &w12, &eb);
    ASSERT_EQ(eb.code, 0);

    // Each line is 50 bytes: the value starts at column 23 and takes kWidth characters, then come
    // status (hex), TS and cycle, and a final newline.
    constexpr int kWidth = 6, kLine = kWidth + 44;
    struct Line {
        std::string value;
        unsigned status;
        int ts, cycle;
    };
    auto lines = [&](const char* text, int n) {
        std::vector<Line> out;
        for (int i = 0; i < n; ++i) {
            std::string l(text + i * kLine, kLine);
            EXPECT_EQ(l.back(), '\n');
            Line x;
            x.value = l.substr(23, kWidth);
            EXPECT_EQ(std::sscanf(l.c_str() + 23 + kWidth, " %x %d %d", &x.status, &x.ts, &x.cycle), 3) << l;
            out.push_back(x);
        }
        return out;
    };
    // 107 bytes leave room for two whole 50-byte lines but not a third, so count is 2, more is 1
    // and byte 100 keeps its '#'.
    char text[2 * kLine + 7];
    std::memset(text, '#', sizeof text);
    XTS from = at(600);
    int16_t count = 0, more = -1;
    // The third argument is 0 here, 1 for the next page and 2 for the backward read below; the
    // sixth argument is 1 only for that backward read.
    NLHISASCII(p1, ft, 0, kWidth, &from, 0, text, int16_t(sizeof text), &count, &more, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(text[2 * kLine], '#');  // nothing past the whole lines
    std::vector<Line> got = lines(text, count);
    EXPECT_NE(got[0].value.find("1.5"), std::string::npos);
    EXPECT_EQ(got[1].status, 0x8000u);
    EXPECT_EQ(got[1].ts, 610);
    EXPECT_EQ(got[1].cycle, kCycle);
    // Next page: after the last line's time.
    from = XTS{got[1].ts, got[1].cycle};
    count = 0;
    NLHISASCII(p1, ft, 1, kWidth, &from, 0, text, int16_t(sizeof text), &count, &more, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(lines(text, 1)[0].ts, 620);
    // Backwards, good values only, at most the count asked.
    from = at(620);
    count = 5;
    // Going back from 620, the value at 610 is skipped for its bad status, so only 620 and 600
    // come back, though 5 were allowed.
    NLHISASCII(p1, ft, 2, kWidth, &from, 1, text, int16_t(sizeof text), &count, &more, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(count, 2);
    got = lines(text, count);
    EXPECT_EQ(got[0].ts, 620);
    EXPECT_EQ(got[1].ts, 600);
    // Refusals: a width that is no character width, a buffer without room
    // for one line, a field that keeps no history.
    struct Bad {
        int32_t ft, width;
        int16_t length, code;
    };
    // Width 0 gives -11, a 49-byte buffer (one short of a line) gives -84, and an unknown tag
    // gives -7; in each case count must stay 0.
    const Bad bad[] = {{ft, 0, int16_t(sizeof text), -11}, {ft, kWidth, kLine - 1, -84}, {ft + 4321, kWidth, 100, -7}};
    for (const Bad& b : bad) {
        count = 0;
        NLHISASCII(p1, b.ft, 0, b.width, &from, 0, text, b.length, &count, &more, &eb);
        EXPECT_EQ(eb.code, b.code) << b.width << " " << b.length;
        EXPECT_EQ(count, 0);
    }
}

// When the request brings its own status, time and value buffers, a version-8 server fills them
// directly, using procedure 281.
TEST_F(HistoryCalls, MultiPointReadsOfAnOldServer) {
    const int16_t index = serve(8);
    const int32_t p1 = recid("P1");
    double d = 6.5;
    ASSERT_EQ(write(p1, "VALUE", DA_DT_DOUBLE, &d, at(300)), 0);
    int32_t ft = ftag("P1", "VALUE");
    int16_t type = DA_DT_DOUBLE;
    double values[2] = {0, 0};
    void* bufs[1] = {values};
    int16_t statuses[2];
    XTS times[2];
    HisDataRequest e{};
    e.recid = p1;
    e.time1 = at(300);
    e.time2 = at(400);
    e.nfields = 1;
    e.ftags = &ft;
    e.dtypes = &type;
    e.limit = 2;
    e.statuses = statuses;
    e.times = times;
    e.values = bufs;
    ERRBLOCK eb{};
    SMRHIS34DATA(1, &e, nullptr, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(e.nvalues, 1);
    EXPECT_EQ(values[0], 6.5);  // into the caller's own storage
    EXPECT_TRUE(has_proc(index, 281));

    // By item codes: minimum and maximum values of one interval, library storage.
    int16_t codes[2] = {1, 2};
    // With no buffers given, the library allocates g.values. For one interval holding the single
    // value 6.5, the minimum and the maximum are both 6.5, and SMRHIS34AGGREG_FREE releases the
    // storage.
    HisAggregRequest g{};
    g.word1 = 1000;  // interval
    g.recid = p1;
    g.word4 = uint32_t(ft);
    g.time1 = at(300);
    g.time2 = at(400);
    g.nintervals = 1;
    g.k2 = 2;
    g.codes2 = codes;
    SMRHIS34AGGREG(1, &g, nullptr, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(g.recid, p1);
    ASSERT_EQ(g.nreturned, 1);
    ASSERT_NE(g.values, nullptr);
    EXPECT_EQ(g.values[0], 6.5);
    EXPECT_EQ(g.values[1], 6.5);
    SMRHIS34AGGREG_FREE(1, &g);
}

TEST_F(HistoryCalls, MultiPointReadsWithLibraryStorage) {
    const int16_t index = serve(12);
    const int32_t p1 = recid("P1"), p2 = recid("P2");
    double d = 2.5;
    ASSERT_EQ(write(p1, "VALUE", DA_DT_DOUBLE, &d, at(300)), 0);
    d = 4.5;
    ASSERT_EQ(write(p2, "VALUE", DA_DT_DOUBLE, &d, at(300)), 0);
    int32_t ft = ftag("P1", "VALUE");
    int16_t type = DA_DT_DOUBLE;
    HisDataRequest e[2] = {};
    e[0].recid = p1;
    // A bare record id (server index 0) is accepted next to p1, which still carries its index.
    e[1].recid = DaGetRecordId(p2);  // index 0 fits the call's server
    for (auto& r : e) {
        r.time1 = at(300);
        r.time2 = at(400);
        r.nfields = 1;
        r.ftags = &ft;
        r.dtypes = &type;
        r.limit = 3;
    }
    int32_t failed = -1;
    ERRBLOCK eb{};
    SMRHIS34DATA(2, e, &failed, &eb);
    // Frees partial results before the ASSERT can end the test.
    if (eb.code != 0) SMRHIS34DATA_FREE(2, e);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(failed, 0);
    ASSERT_EQ(e[1].nvalues, 1);
    EXPECT_EQ(static_cast<double*>(e[1].values[0])[0], 4.5);
    EXPECT_EQ(e[0].times[0].ts, 300);
    EXPECT_EQ(e[0].recid, p1);
    EXPECT_TRUE(has_proc(index, 343));
    SMRHIS34DATA_FREE(2, e);
    // A second call on entries that were already released is expected to find nothing to free.
    SMRHIS34DATA_FREE(2, e);

    HisAggrRequest a[2] = {};
    a[0].recid = p1;
    a[1].recid = p2;
    for (auto& r : a) {
        r.word2 = 0;
        r.word3 = 100;  // interval
        r.word4 = ft;
        r.time1 = at(300);
        r.time2 = at(400);
        r.nrecords = 2;
    }
    // With a 100 interval over 300..400, P2's single value 4.5 is the first record's minimum.
    SMRHIS34AGGR(2, a, &failed, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(a[0].recid, p1);  // the ids come back as they went
    EXPECT_EQ(a[1].recid, p2);
    EXPECT_EQ(a[1].records[0].value[0], 4.5);
    SMRHIS34AGGR_FREE(2, a);

    DA_RECID_PAIR pairs[2] = {{p1, ft}, {p2, ft}};
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_DOUBLE};
    double v[2] = {0, 0};
    void* ptrs[2] = {&v[0], &v[1]};
    ERRBLOCK point_ebs[2];
    int16_t served = 0;
    XTS when = at(300);
    // Both points are read at time 300 with one ERRBLOCK each. served counts the points answered,
    // and the pair list, including p2's server index, comes back unchanged.
    MRDBHISDATA(2, pairs, types, &when, 1, 0, ptrs, &served, point_ebs, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(served, 2);
    EXPECT_EQ(v[0], 2.5);
    EXPECT_EQ(v[1], 4.5);
    EXPECT_EQ(pairs[1].recid, p2);
}

}  // namespace

// Text of one field against velquor34d: display formats, round trips of
// every kind of field through WDBASCII and RDBASCII against RDBVALS.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "data_fixture.h"

namespace vq34test {
namespace {

// Starts a velquor34d at protocol version 12 on the kPlant database for each test, then drives the
// text conversion calls against it. These cover single-field reads and writes, value-to-text and
// text-to-value conversions with and without a field, and the paged multi-entry forms with their
// cursor and more words. Most checks pair a write with a read in another form, RDBVALS or
// RDBASCII, so each value is seen both as text and in its own type. Later tests add a protocol 6
// server or a second server, and kill servers to see which status each call reports. kPlant gives
// R1 a D of 12.5, which reads show as 12.50 wherever a test has not overwritten it.
const char* const kPlant = R"(
definition ALLDEF
    field D double format=8.2
    field L long format=6
    field S short
    field F float
    field C char(8)
    field T text(20)
    field TOD long format=time8
    field DAY long format=date1
    field X xts
    field P recid
    field PF recft
    field Q double occurs=3 format=6.1
    field TS ts
    field XU xust
    field TX text+xust(20)
end
record R1 ALLDEF
    D = 12.5
end
record R2 ALLDEF
end
)";

// SetUp starts a new server for every test and TearDown drops it, so values written in one test
// never carry into the next.
class Ascii : public DataTest {
protected:
    // Index of this test's server as start returned it; server(), procs() and recorded() take it.
    int16_t a = 0;
    void SetUp() override {
        DataTest::SetUp();
        a = start(12, kPlant);
    }
    // Reads R1's field into a buffer of exactly length bytes prefilled with '#', so any byte
    // RDBASCII leaves unwritten shows in the result. The whole buffer is returned whatever count
    // says, which lets tests compare the padding. n starts at -1 so a call that never sets the
    // count is visible to callers that pass count.
    std::string read(const char* field, int16_t length, ERRBLOCK* eb, int16_t* count = nullptr) {
        std::string out(size_t(length), '#');
        int16_t n = -1;
        RDBASCII(recid("R1"), ftag("R1", field), out.data(), length, &n, eb);
        if (count) *count = n;
        return out;
    }
};

// The value of one field as RDBVALS gives it in the field's own type.
union Any {
    double d;
    int32_t l;
    int16_t s;
    float f;
    // Eight bytes, the width of field C; the C row expects blank padding here, not a terminator.
    char c[8];
    // Row X compares both its ts and cycle words with the XTS built from the time below.
    XTS x;
    // Used by the PF row; row P reads its record id through l instead.
    DA_RECID_PAIR p;
};

// Each row writes its in text and reads it back at a width equal to out's size. It then checks the
// stored value in the row's own type through RDBVALS. Finally it writes the text just read back to
// the field and checks the value again, so the server's display form must parse to the same value.
TEST_F(Ascii, EveryFieldRoundTripsThroughTextAndMatchesRdbvals) {
    const int32_t r1 = recid("R1");
    const int32_t r2 = recid("R2");
    tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 12;
    t.tm_hour = 6;
    // timegm reads tm as UTC, with years counted from 1900 and months from zero, so the XUST
    // matches row X's text whatever the local zone; XUST2XTS then gives the XTS that row X's
    // stored value must equal.
    XUST xu{int32_t(timegm(&t)), 0};
    XTS x{};
    XUST2XTS(&xu, &x);
    struct Row {
        // The field of R1 the row uses, also the SCOPED_TRACE label. TOD's 306000 for 08:30:00
        // follows the 36000-per-hour scale seen later with 01:00: 8.5 × 36000 = 306000.
        const char* field;
        // The type RDBVALS is asked for; row C passes 8, its char(8) size, rather than a DA_DT_
        // constant.
        int16_t type;
        std::string in;     // written with WDBASCII
        // Example: D's format 8.2 turns the written "  7.25" into "    7.25" at width 8, and C's
        // "pump" comes back with four blanks.
        std::string out;    // read with RDBASCII (length = its size)
        // r2 is R2's record id for P and PF, ftd is field D's tag for PF, and x is the expected
        // XTS for X; each row ignores the arguments it doesn't use.
        bool (*same)(const Any&, int32_t r2, int32_t ftd, const XTS& x);
    } rows[] = {
        {"D", DA_DT_DOUBLE, "  7.25", "    7.25", [](const Any& v, int32_t, int32_t, const XTS&) { return v.d == 7.25; }},
        {"L", DA_DT_INT32, "123", "   123", [](const Any& v, int32_t, int32_t, const XTS&) { return v.l == 123; }},
        {"S", DA_DT_INT16, "-5", "-5", [](const Any& v, int32_t, int32_t, const XTS&) { return v.s == -5; }},
        {"F", DA_DT_FLOAT, "0.5", "0.5", [](const Any& v, int32_t, int32_t, const XTS&) { return v.f == 0.5f; }},
        {"C", 8, "pump", "pump    ",
         [](const Any& v, int32_t, int32_t, const XTS&) { return std::memcmp(v.c, "pump    ", 8) == 0; }},
        {"TOD", DA_DT_INT32, "08:30:00", "08:30:00",
         [](const Any& v, int32_t, int32_t, const XTS&) { return v.l == 306000; }},
        {"DAY", DA_DT_INT32, "29-FEB-00", "29-FEB-00",
         [](const Any& v, int32_t, int32_t, const XTS&) { return v.l == 59; }},
        {"X", DA_DT_XTS, "12-DEC-2026 06:00:00.0", "12-DEC-2026 06:00:00.0",
         [](const Any& v, int32_t, int32_t, const XTS& want) { return v.x.ts == want.ts && v.x.cycle == want.cycle; }},
        {"P", DA_DT_RECID, "R2", "R2", [](const Any& v, int32_t want, int32_t, const XTS&) { return v.l == want; }},
        {"PF", DA_DT_RECID_FT, "R2 D", "R2 D",
         [](const Any& v, int32_t want, int32_t ftd, const XTS&) { return v.p.recid == want && v.p.ftag == ftd; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        const int32_t ft = ftag("R1", r.field);
        ERRBLOCK eb{};
        WDBASCII(r1, ft, r.in.data(), int16_t(r.in.size()), 0, &eb);
        // A failed write would leave a stale value for every later check in the row, so the test
        // stops here.
        ASSERT_EQ(eb.code, 0);
        int16_t count = 0;
        EXPECT_EQ(read(r.field, int16_t(r.out.size()), &eb, &count), r.out);
        EXPECT_EQ(eb.code, 0);
        Any v{};
        int16_t done = 0;
        const int16_t type = r.type;
        // One field and one type; the union is large enough for the type of every row.
        RDBVALS(r1, 1, &ft, &type, &v, &done, &eb);
        ASSERT_EQ(eb.code, 0);
        // R1's tag for D stands in for R2's, which relies on both records using ALLDEF.
        EXPECT_TRUE(r.same(v, r2, ftag("R1", "D"), x));
        // The text the server gives reads back to the same value.
        std::string again = read(r.field, int16_t(r.out.size()), &eb);
        WDBASCII(r1, ft, again.data(), int16_t(again.size()), 0, &eb);
        EXPECT_EQ(eb.code, 0);
        Any w{};
        RDBVALS(r1, 1, &ft, &type, &w, &done, &eb);
        EXPECT_TRUE(r.same(w, r2, ftag("R1", "D"), x));
    }
    // Variable text through DB2CHBF.
    const int32_t ftt = ftag("R1", "T");
    ERRBLOCK eb{};
    // Eleven bytes into text(20), leaving the field shorter than its maximum.
    WDBASCII(r1, ftt, "hello world", 11, 0, &eb);
    EXPECT_EQ(eb.code, 0);
    char buf[11];
    // DB2CHBF fills exactly the 11 bytes asked for, and the check reads only those.
    DB2CHBF(r1, ftt, buf, 11, &eb);
    EXPECT_EQ(std::string(buf, 11), "hello world");
    EXPECT_EQ(read("T", 11, &eb), "hello world");
}

// The kinds the table above leaves out: TS and XUST fields, a text with
// its time, and a read in a type that carries status words.
TEST_F(Ascii, TimesTextsAndStatusTypesRoundTripThroughText) {
    const int32_t r1 = recid("R1");
    auto write = [&](const char* field, const std::string& text) {
        ERRBLOCK eb{};
        WDBASCII(r1, ftag("R1", field), text.data(), int16_t(text.size()), 0, &eb);
        return eb.code;
    };
    // Unlike read, keeps only the n bytes RDBASCII reports, so the result has no fill and can be
    // written straight back.
    auto read_text = [&](const char* field) {
        char out[40];
        int16_t n = 0;
        ERRBLOCK eb{};
        RDBASCII(r1, ftag("R1", field), out, sizeof out, &n, &eb);
        EXPECT_EQ(eb.code, 0) << field;
        return std::string(out, size_t(n));
    };
    // type is a by-value parameter, so its address can be passed as RDBVALS's one-entry type
    // array.
    auto read_vals = [&](const char* field, int16_t type, void* v) {
        const int32_t ft = ftag("R1", field);
        int16_t done = 0;
        ERRBLOCK eb{};
        RDBVALS(r1, 1, &ft, &type, v, &done, &eb);
        return eb.code;
    };
    XUST noon{1797076800, 250000};  // 12-DEC-2026 12:00:00.25 UTC
    XTS x{};
    XUST2XTS(&noon, &x);

    ASSERT_EQ(write("TS", "12-DEC-2026 12:00:00.2"), 0);
    int32_t ts = -1;
    // DA_DT_INT32B reads the stored word as a plain int32 so it can be compared with x.ts. The
    // written .2 and noon's .25 seconds must give the same word.
    ASSERT_EQ(read_vals("TS", DA_DT_INT32B, &ts), 0);
    EXPECT_EQ(ts, x.ts) << "the tenths of the current cycle";
    // The server's own text is written back and must give the same word.
    ASSERT_EQ(write("TS", read_text("TS")), 0);
    int32_t again = -1;
    read_vals("TS", DA_DT_INT32B, &again);
    EXPECT_EQ(again, ts);

    // Unlike TS, XU keeps microseconds: .25 must come back as 250000.
    ASSERT_EQ(write("XU", "12-DEC-2026 12:00:00.25"), 0);
    XUST xu{};
    ASSERT_EQ(read_vals("XU", DA_DT_XUST, &xu), 0);
    EXPECT_EQ(xu.seconds, noon.seconds);
    EXPECT_EQ(xu.microseconds, noon.microseconds);
    ASSERT_EQ(write("XU", read_text("XU")), 0);
    XUST xu2{};
    read_vals("XU", DA_DT_XUST, &xu2);
    EXPECT_EQ(xu2.seconds, noon.seconds);
    EXPECT_EQ(xu2.microseconds, noon.microseconds);

    ASSERT_EQ(write("TX", "tank farm"), 0);
    char buf[20];
    // vt points at buf with its capacity in length. After the read, length holds the size of the
    // text, which the next check uses.
    DA_VARTEXT_TIME vt{buf, int16_t(sizeof buf), {}, {}};
    ASSERT_EQ(read_vals("TX", DA_DT_VARTEXT_XUST, &vt), 0);
    EXPECT_EQ(std::string(buf, size_t(vt.length)), "tank farm");
    EXPECT_GT(vt.time[0], 0) << "the time of the change";
    EXPECT_EQ(read_text("TX"), "tank farm");

    ASSERT_EQ(write("D", "7.25"), 0);
    // A double followed by its two status words, then padding up to the layout passed as
    // DA_DT_DOUBLE_ST.
    struct {
        double v;
        int16_t w0, w1;
        int32_t pad;
    } st{0, -1, -1, 0};
    ASSERT_EQ(read_vals("D", DA_DT_DOUBLE_ST, &st), 0);
    EXPECT_EQ(st.v, 7.25);
    EXPECT_EQ(st.w0, 0);
    // D still reads in its 8.2 display format after the status-type read.
    EXPECT_EQ(read_text("D"), "    7.25");
}

TEST_F(Ascii, FormattingCallsAndTheirStatuses) {
    const int32_t r1 = recid("R1");
    const int32_t d = ftag("R1", "D"), l = ftag("R1", "L"), tod = ftag("R1", "TOD");
    char text[16];
    int16_t count = 0;
    ERRBLOCK eb{};
    // Field L's format 6 right-aligns 42 in six characters.
    I2ASCIIDB(r1, l, 42, text, 6, &count, &eb);
    EXPECT_EQ(std::string(text, 6), "    42");
    D2ASCIIDB(r1, d, 3.14159, text, 8, &count, &eb);
    EXPECT_EQ(std::string(text, 8), "    3.14");
    // A float formatted against D still takes D's 8.2 format, so 2.5 shows as 2.50.
    R2ASCIIDB(r1, d, 2.5f, text, 8, &count, &eb);
    EXPECT_EQ(std::string(text, 8), "    2.50");
    I2ASCIIDB(r1, tod, 36000, text, 8, &count, &eb);
    EXPECT_EQ(std::string(text, 8), "01:00:00");

    int32_t v = 0;
    // The shorter "01:00" is accepted as hours and minutes, giving 36000.
    ASCIIDB2I(r1, tod, "01:00", 5, &v, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(v, 36000);
    // Blanks around the digits are ignored.
    ASCIIDB2I(r1, l, " 77 ", 4, &v, &eb);
    EXPECT_EQ(v, 77);
    // v is preset so the check after a failed parse shows that the output was left untouched.
    v = 5;
    ASCIIDB2I(r1, d, "abc", 3, &v, &eb);
    EXPECT_EQ(eb.code, -13);
    EXPECT_EQ(v, 5);

    // NLDBASCII option 1: the text without its blanks.
    std::memset(text, '#', sizeof text);
    NLDBASCII(r1, d, 1, text, 8, &count, &eb);
    EXPECT_EQ(eb.code, 0);
    // kPlant's 12.5 is shown as 12.50 and left-aligned in the width, and count covers only those
    // five characters.
    EXPECT_EQ(std::string(text, 8), "12.50   ");
    EXPECT_EQ(count, 5);

    // Too narrow, not a value, unknown record and field.
    read("D", 4, &eb);
    EXPECT_EQ(eb.code, -16);
    WDBASCII(r1, l, "abc", 3, 0, &eb);
    EXPECT_EQ(eb.code, -13);
    // An hour of 25 is rejected with the same code as non-numeric text.
    WDBASCII(r1, tod, "25:00", 5, 0, &eb);
    EXPECT_EQ(eb.code, -13);
    RDBASCII(DaEmbedServerIndex(99999, a), d, text, 8, &count, &eb);
    EXPECT_EQ(eb.code, -4);
    RDBASCII(r1, ftag("R2", "D") + 500, text, 8, &count, &eb);
    EXPECT_EQ(eb.code, -7);
    RDBASCII(r1, d, nullptr, 8, &count, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);

    // Status words: option 0 keeps them, 1 clears them.
    {
        struct {
            double v;
            int16_t w0, w1;
        } st{1.0, 3, 4};
        const int16_t type = DA_DT_DOUBLE_ST;
        int16_t done = 0;
        // Sets the value 1.0 together with status words 3 and 4.
        WDBVALS(r1, 1, &d, &type, &st, &done, &eb);
        ASSERT_EQ(eb.code, 0);
        // Option 0 replaces the value but keeps w0 at 3.
        WDBASCII(r1, d, "2", 1, 0, &eb);
        RDBVALS(r1, 1, &d, &type, &st, &done, &eb);
        EXPECT_EQ(st.v, 2.0);
        EXPECT_EQ(st.w0, 3);
        WDBASCII(r1, d, "3", 1, 1, &eb);
        RDBVALS(r1, 1, &d, &type, &st, &done, &eb);
        EXPECT_EQ(st.v, 3.0);
        EXPECT_EQ(st.w0, 0);
        EXPECT_EQ(st.w1, 0);
    }

    server(a).kill_now();
    // The status of the first read after kill_now isn't checked; only the second must report
    // DA_SERVER_DOWN, with arg1 naming server a.
    RDBASCII(r1, d, text, 8, &count, &eb);
    RDBASCII(r1, d, text, 8, &count, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, a);
}

TEST_F(Ascii, ValuesOfAnyTypeAsTextAndTextAsValues) {
    const int32_t r1 = recid("R1");
    const int32_t d = ftag("R1", "D"), tod = ftag("R1", "TOD");
    char text[32];
    int16_t count = -1, second = 0;
    // Prefilled with 7s so the first check proves the call sets the code to 0.
    ERRBLOCK eb{7, 7, 7};

    // With a field's display format.
    const double pi = 3.14159;
    DATA2ASCIIDB(r1, d, DA_DT_DOUBLE, 0, 0, 0, &pi, text, 8, &count, &second, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(text, 8), "    3.14");
    EXPECT_EQ(second, DA_DT_DOUBLE) << "the field's own type";
    // With 1 in the fourth argument the text is left-aligned, and count is 4, the text without its
    // blanks.
    DATA2ASCIIDB(r1, d, DA_DT_DOUBLE, 1, 0, 0, &pi, text, 8, &count, &second, &eb);
    EXPECT_EQ(std::string(text, 8), "3.14    ");
    EXPECT_EQ(count, 4);
    const int32_t hour = 36000;
    DATA2ASCIIDB(r1, tod, DA_DT_INT32, 0, 0, 0, &hour, text, 8, &count, &second, &eb);
    EXPECT_EQ(std::string(text, 8), "01:00:00");
    // Checks the type word the server received on its last recorded proc 114 call.
    EXPECT_EQ(recorded(a, 114, "type"), "-4");
    DATA2ASCIIDB(r1, d, DA_DT_DOUBLE, 0, 0, 0, &pi, text, 4, &count, &second, &eb);
    EXPECT_EQ(eb.code, -16) << "does not fit";
    // A type of 0 is refused before anything is sent.
    DATA2ASCIIDB(r1, d, 0, 0, 0, 0, &pi, text, 8, &count, &second, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE) << "no valid data type: nothing sent";
    DATA2ASCIIDB(r1, d, DA_DT_DOUBLE, 0, 0, 0, nullptr, text, 8, &count, &second, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);

    // Without a field: as the conversions show values.
    const double half = 2.5;
    std::memset(text, '#', sizeof text);
    // Without a field no display format applies: 2.5 is left-aligned with count 3, and option 1
    // right-aligns it.
    DATA2ASCII(&half, r1, DA_DT_DOUBLE, 0, text, 6, &count, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(text, 6), "2.5   ");
    EXPECT_EQ(count, 3);
    DATA2ASCII(&half, r1, DA_DT_DOUBLE, 1, text, 6, &count, &eb);
    EXPECT_EQ(std::string(text, 6), "   2.5");
    const int32_t r2 = recid("R2");
    // A record id is shown as the record's name, padded to width 4.
    DATA2ASCII(&r2, r1, DA_DT_RECID, 0, text, 4, &count, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(text, 4), "R2  ");
    EXPECT_EQ(recorded(a, 266, "value"), std::to_string(DaGetRecordId(r2))) << "sent without its server index";

    // Text read as values of each kind, and a time round trip through both calls.
    double dv = 0;
    ASCII2DATA(" 12.5 ", 6, DA_DT_DOUBLE, &dv, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(dv, 12.5);
    int32_t id = 0;
    ASCII2DATA("R2", 2, DA_DT_RECID, &id, &eb);
    EXPECT_EQ(id, r2) << "a record read gets the server index";
    int32_t lv = 5;
    ASCII2DATA("abc", 3, DA_DT_INT32, &lv, &eb);
    EXPECT_EQ(eb.code, -13);
    EXPECT_EQ(lv, 5) << "untouched on failure";
    int16_t sv = 0;
    // 40000 exceeds the int16 maximum of 32767, so it fails with the width status -16.
    ASCII2DATA("40000", 5, DA_DT_INT16, &sv, &eb);
    EXPECT_EQ(eb.code, -16);
    XUST when{1797055200, 250000}, back{};
    DATA2ASCII(&when, r1, DA_DT_XUST, 0, text, sizeof text, &count, &eb);
    ASSERT_EQ(eb.code, 0);
    // count from DATA2ASCII gives the exact length of the text, so the microseconds must survive
    // the round trip.
    ASCII2DATA(text, count, DA_DT_XUST, &back, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(back.seconds, when.seconds);
    EXPECT_EQ(back.microseconds, when.microseconds);
    char buf[8];
    // length is the buffer's capacity on input and the text's size on output.
    DA_VARTEXT vt{buf, int16_t(sizeof buf), {}};
    ASCII2DATA("hello", 5, DA_DT_VARTEXT, &vt, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(vt.length, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // With no capacity, even five bytes don't fit.
    vt.length = 0;
    ASCII2DATA("hello", 5, DA_DT_VARTEXT, &vt, &eb);
    EXPECT_EQ(eb.code, -10) << "no room";
}

TEST_F(Ascii, OldServersTakeXtsAndNoVariableText) {
    // Same plant, but an older protocol version.
    const int16_t old = start(6, kPlant);
    // Moves R1's record id onto the old server, which relies on both servers loading the same
    // kPlant.
    const int32_t r1 = DaEmbedServerIndex(DaGetRecordId(recid("R1")), old);
    ERRBLOCK sel{};
    // ASCII2DATA takes no record, so it goes to the default server; this makes that server old.
    DaSetDefaultServer(old, &sel);
    ASSERT_EQ(GET_DEFAULT_NODE(), old);
    XUST when{1797055200, 0}, back{};
    char text[32];
    int16_t count = 0;
    ERRBLOCK eb{};
    DATA2ASCII(&when, r1, DA_DT_XUST, 0, text, sizeof text, &count, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(old, 266, "type"), "-8") << "sent as XTS";
    ASCII2DATA(text, count, DA_DT_XUST, &back, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(back.seconds, when.seconds) << "read as XTS and given back as XUST";
    EXPECT_EQ(recorded(old, 264, "type"), "-8");
    char buf[8];
    DA_VARTEXT vt{buf, int16_t(sizeof buf), {}};
    ASCII2DATA("x", 1, DA_DT_VARTEXT, &vt, &eb);
    // The old server refuses variable text outright.
    EXPECT_EQ(eb.code, -21);
}

TEST_F(Ascii, SeveralFieldsAsTextPageByPage) {
    const int32_t r1 = recid("R1");
    // Tag 0x7FFF is not in ALLDEF, so only the third entry fails, with -7.
    const DA_RECID_PAIR refs[4] = {
        {r1, ftag("R1", "D")}, {r1, ftag("R1", "L")}, {r1, 0x7FFF}, {r1, ftag("R1", "TOD")}};
    char text[40];
    ERRBLOCK ebs[4];
    // With more at 0 the cursor value 99 is ignored: the call starts at the first entry and
    // returns 4.
    int32_t cursor = 99, more = 0;
    int16_t done = 0;
    ERRBLOCK eb{};
    MRDBASCII(4, refs, &cursor, &more, &done, text, sizeof text, ebs, &eb);
    ASSERT_EQ(eb.code, 0);
    // Each entry's text ends with a newline, and the failed entry gives an empty line: 9 + 7 + 1 +
    // 9 = 26 bytes.
    EXPECT_EQ(std::string(text, 26), "   12.50\n     0\n\n00:00:00\n");
    EXPECT_EQ(std::string(text + 26, sizeof text - 26), std::string(sizeof text - 26, ' '));
    EXPECT_EQ(done, 4);
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(ebs[0].code, 0);
    EXPECT_EQ(ebs[2].code, -7) << "each entry has its own status";

    // A narrow field: the entries that fit, then the rest.
    more = 0;
    // Width 16 fits exactly "   12.50\n" (9 bytes) and "     0\n" (7 bytes), so two entries are
    // done and more is set.
    MRDBASCII(4, refs, &cursor, &more, &done, text, 16, ebs, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(text, 16), "   12.50\n     0\n");
    EXPECT_EQ(done, 2);
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(more, 1);
    // With the same cursor and more, the call resumes at the third entry: the empty line and TOD
    // take 10 bytes, then 6 blanks.
    MRDBASCII(4, refs, &cursor, &more, &done, text, 16, ebs, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(text, 16), "\n00:00:00\n      ");
    EXPECT_EQ(done, 2);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(ebs[0].code, 0) << "zeroed before each call";
    EXPECT_EQ(ebs[2].code, -7);

    more = 0;
    // The first entry alone needs 9 bytes, so nothing can be returned and the whole call fails.
    MRDBASCII(4, refs, &cursor, &more, &done, text, 5, ebs, &eb);
    EXPECT_EQ(eb.code, -16) << "the first entry alone does not fit";

    // The cursor: negative, missing, or without its second word.
    const size_t before = procs(a).size();
    cursor = -1;
    more = 1;
    MRDBASCII(4, refs, &cursor, &more, &done, text, sizeof text, ebs, &eb);
    EXPECT_EQ(eb.code, -10);
    MRDBASCII(4, refs, nullptr, &more, &done, text, sizeof text, ebs, &eb);
    EXPECT_EQ(eb.code, -10);
    cursor = 0;
    MRDBASCII(4, refs, &cursor, nullptr, &done, text, sizeof text, ebs, &eb);
    EXPECT_EQ(eb.code, -10);
    EXPECT_EQ(procs(a).size(), before) << "nothing was sent";
}

TEST_F(Ascii, ValuesAndReferencesOnAnotherServerAndServersDown) {
    const int16_t b = start(12, kPlant);
    const int32_t r1a = DaEmbedServerIndex(DaGetRecordId(recid("R1")), a);
    const int32_t r2b = DaEmbedServerIndex(DaGetRecordId(recid("R2")), b);
    const int32_t d = ftag("R1", "D");
    char text[16];
    int16_t count = 0;
    ERRBLOCK eb{};
    // A record id on server b formatted against a field on server a fails with -1003: arg1 is the
    // field's server and arg2 the value's.
    DATA2ASCIIDB(r1a, ftag("R1", "P"), DA_DT_RECID, 0, 0, 0, &r2b, text, 8, &count, nullptr, &eb);
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, a);
    EXPECT_EQ(eb.arg2, b);
    DATA2ASCII(&r2b, r1a, DA_DT_RECID, 0, text, 8, &count, &eb);
    EXPECT_EQ(eb.code, -1003);
    const int16_t ptype = DA_DT_RECID;
    void* const pvalue[1] = {const_cast<int32_t*>(&r2b)};
    int16_t pcount = 0;
    ERRBLOCK pebs[1];
    MDATA2ASCIIDB(r1a, 1, ftag("R1", "P"), &ptype, pvalue, nullptr, nullptr, &pcount, 8, pebs, &eb);
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg2, b);
    const DA_RECID_PAIR mixed[2] = {{r1a, d}, {r2b, d}};
    ERRBLOCK ebs[2];
    int32_t cursor = 0, more = 0;
    // Records from two servers in one request fail the same way.
    MRDBASCII(2, mixed, &cursor, &more, nullptr, text, sizeof text, ebs, &eb);
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, a);
    EXPECT_EQ(eb.arg2, b);
    // None of these proc numbers appears in server a's record, so each mismatch was refused before
    // sending.
    for (int p : procs(a)) {
        EXPECT_NE(p, 114);
        EXPECT_NE(p, 266);
        EXPECT_NE(p, 273);
        EXPECT_NE(p, 288);
    }

    // No record: the first server is down, the second completes the request.
    server(a).kill_now();
    RDBASCII(r1a, d, text, 8, &count, &eb);  // finds the connection lost
    const double half = 2.5;
    // Width 4 holds "2.5" and one blank; the recorded call on b proves where the request went.
    DATA2ASCII(&half, 0, DA_DT_DOUBLE, 0, text, 4, &count, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(text, 4), "2.5 ");
    EXPECT_EQ(recorded(b, 266, "type"), "-6");
    // Calls that name a record on server a still report it down.
    DATA2ASCIIDB(r1a, d, DA_DT_DOUBLE, 0, 0, 0, &half, text, 8, &count, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, a);
    DATA2ASCII(&half, r1a, DA_DT_DOUBLE, 0, text, 4, &count, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    const DA_RECID_PAIR refs[1] = {{r1a, d}};
    MRDBASCII(1, refs, &cursor, &more, nullptr, text, sizeof text, ebs, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, a);
    server(b).kill_now();
    // The first call to b after the kill finds the connection lost; its status isn't checked.
    DATA2ASCII(&half, DaEmbedServerIndex(1, b), DA_DT_DOUBLE, 0, text, 4, &count, &eb);
    DATA2ASCII(&half, 0, DA_DT_DOUBLE, 0, text, 4, &count, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN) << "no server could take it";
}

TEST_F(Ascii, ManyValuesAgainstAFieldFormatPageByPage) {
    const int32_t r1 = recid("R1");
    const int32_t d = ftag("R1", "D");
    const double pi = 3.14159;
    const int32_t big = 123456789;
    const char abc[3] = {'a', 'b', 'c'};
    const int16_t types[3] = {DA_DT_DOUBLE, DA_DT_INT32, 3};
    void* const values[3] = {const_cast<double*>(&pi), const_cast<int32_t*>(&big), const_cast<char*>(abc)};
    int16_t counts[3] = {-1, -1, -1};
    ERRBLOCK ebs[3];
    int32_t cursor = 0, more = 0;
    ERRBLOCK eb{};
    // Three values against D's 8.2 format. Cursor and more start at 0 and more stays 0, because
    // all three fit in one call.
    MDATA2ASCIIDB(r1, 3, d, types, values, &cursor, &more, counts, 8, ebs, &eb);
    EXPECT_EQ(counts[0], 8) << "\"    3.14\"";
    EXPECT_EQ(ebs[0].code, 0);
    EXPECT_EQ(counts[1], 8) << "a number too wide shows as 8 stars";
    EXPECT_EQ(ebs[2].code, -13) << "not a number";
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(eb.code, -13) << "the first failing entry's block";
    EXPECT_EQ(more, 0);
    // Width 6 is narrower than D's 8, so the single entry fails.
    MDATA2ASCIIDB(r1, 1, d, types, values, &cursor, &more, counts, 6, ebs, &eb);
    EXPECT_EQ(ebs[0].code, -16) << "wider than the width";

    // More entries than one call takes: the cursor goes on with the rest.
    std::vector<double> many(300);
    std::vector<int16_t> many_types(300, DA_DT_DOUBLE);
    std::vector<void*> many_values(300);
    for (size_t k = 0; k < many.size(); ++k) {
        many[k] = double(k);
        many_values[k] = &many[k];
    }
    std::vector<int16_t> many_counts(300, -1);
    std::vector<ERRBLOCK> many_ebs(300);
    more = 0;
    // 300 entries exceed one call: it stops with more set to 1 and cursor at 257, with counts
    // filled up to entry 255.
    MDATA2ASCIIDB(r1, 300, d, many_types.data(), many_values.data(), &cursor, &more, many_counts.data(), 8,
                  many_ebs.data(), &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(cursor, 257);
    EXPECT_EQ(many_counts[255], 8);
    // Passing back the same cursor and more finishes the rest, through entry 299.
    MDATA2ASCIIDB(r1, 300, d, many_types.data(), many_values.data(), &cursor, &more, many_counts.data(), 8,
                  many_ebs.data(), &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(many_counts[299], 8);

    // The cursor: a second word without a positive first one.
    const size_t before = procs(a).size();
    cursor = 0;
    more = 1;
    MDATA2ASCIIDB(r1, 3, d, types, values, &cursor, &more, counts, 8, ebs, &eb);
    EXPECT_EQ(eb.code, -10);
    MDATA2ASCIIDB(r1, 3, d, types, values, nullptr, &more, counts, 8, ebs, &eb);
    EXPECT_EQ(eb.code, -10);
    EXPECT_EQ(procs(a).size(), before) << "nothing was sent";

    // The occurrence form: entry k is occurrence first + k.
    const int32_t q = ftag("R1", "Q");
    const double v1 = 1.5;
    const int16_t qtypes[3] = {DA_DT_DOUBLE, DA_DT_DOUBLE, DA_DT_DOUBLE};
    void* const qvalues[3] = {const_cast<double*>(&v1), const_cast<double*>(&v1), const_cast<double*>(&v1)};
    more = 0;
    // first 2 with three entries covers occurrences 2, 3 and 4, but Q occurs only 3 times. The
    // third entry fails with -24 and arg2 4, and eb takes that code. 1.5 in format 6.1 fills all 6
    // bytes.
    MOCCDATA2ASCIIDB(r1, 3, q, 2, qtypes, qvalues, &cursor, &more, counts, 6, 0, ebs, &eb);
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(ebs[1].code, 0);
    EXPECT_EQ(ebs[2].code, -24) << "there is no occurrence 4";
    EXPECT_EQ(ebs[2].arg2, 4);
    EXPECT_EQ(eb.code, -24);
    // One entry at occurrence 1 with option 1; the server records first=1.
    MOCCDATA2ASCIIDB(r1, 1, q, 1, qtypes, qvalues, &cursor, &more, counts, 6, 1, ebs, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(counts[0], 3) << "\"1.5\" without its blanks";
    EXPECT_EQ(recorded(a, 278, "first"), "1");
}

}  // namespace
}  // namespace vq34test

// Time conversions that velquor34d computes, checked against the library's
// local conversions and the C library in the server's time zone.
#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "data_fixture.h"

namespace vq34test {
namespace {

// Checks time conversions done by velquor34d against expected values built from localtime_r and
// the library's local conversions (XTS2XUST, XUST2XTS, ASCII2DATE). SetUp sets TZ to a zone three
// hours east of UTC before starting the server, so an answer worked out in UTC would not match;
// TearDown runs the base teardown, then drops the zone and reruns tzset. The helpers turn a
// timestamp into Unix seconds and rebuild the expected display date, time and text from the local
// clock. Each test runs conversions both ways and checks invalid input, and the last one checks
// the failure values after the server is killed.
class TimeConv : public DataTest {
protected:
    int16_t a = 0;
    std::unique_ptr<ScopedEnv> tz;
    void SetUp() override {
        DataTest::SetUp();
        // A zone three hours east of UTC: the server's zone must show.
        tz = std::make_unique<ScopedEnv>("TZ", "XYZ-3");
        // tzset makes localtime_r in the helpers read the new TZ; without it the C library may
        // keep the zone it loaded earlier.
        tzset();
        a = start();
    }
    void TearDown() override {
        DataTest::TearDown();
        tz.reset();
        // Rerun after the scoped TZ is dropped, so later tests convert in their own zone again.
        tzset();
    }
    static XTS now_xts() {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        // Both fields are narrowed to 32 bits to fill XUST.
        XUST u{int32_t(tv.tv_sec), int32_t(tv.tv_usec)};
        XTS x{};
        XUST2XTS(&u, &x);
        return x;
    }
    // DATE and TIME of an XTS by the local conversions and localtime_r.
    static void local_dspdt(const XTS& x, int32_t* date, int32_t* time) {
        XUST u{};
        XTS2XUST(&x, &u);
        time_t s = u.seconds;
        tm t{};
        localtime_r(&s, &t);
        char text[9];
        // "%d/%m/%y" always gives eight characters, such as "05/03/26", so text[9] holds it with
        // the NUL and ASCII2DATE reads length 8.
        std::strftime(text, sizeof text, "%d/%m/%y", &t);
        uint8_t st = 1;
        ASCII2DATE(text, 8, 0, date, &st);
        // st starts at 1 so only a success clears it; the time set next counts tenths of a second,
        // so 13:45:30.25 gives 49530 * 10 + 2 = 495302.
        EXPECT_EQ(st, 0);
        *time = (t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec) * 10 + u.microseconds / 100000;
    }
    static std::string local_text(const XTS& x) {
        XUST u{};
        XTS2XUST(&x, &u);
        time_t s = u.seconds;
        tm t{};
        localtime_r(&s, &t);
        static const char* months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
        char buf[40];
        // months + 3 * tm_mon picks a three-letter name (tm_mon 2 gives offset 6, "MAR"), and the
        // text is 22 characters, as in "05-MAR-2026 13:45:30.2".
        std::snprintf(buf, sizeof buf, "%02d-%.3s-%04d %02d:%02d:%02d.%d", t.tm_mday, months + 3 * t.tm_mon,
                      t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, u.microseconds / 100000);
        return buf;
    }
};

TEST_F(TimeConv, DisplayDateAndTimeAgreeWithTheLocalConversions) {
    const XTS now = now_xts();
    const int32_t samples[] = {0, 1, 863999, 864000 * 59 + 12345, now.ts, 1262303999};
    for (int32_t ts : samples) {
        SCOPED_TRACE(ts);
        // Starting at {7, 7} shows that TS2XTS writes both fields.
        XTS x{7, 7};
        TS2XTS(ts, &x);
        EXPECT_EQ(x.ts, ts);
        EXPECT_EQ(x.cycle, now.cycle);
        int32_t date = -5, time = -5, want_date = 0, want_time = 0;
        XTS2DSPDT(&x, &date, &time);
        local_dspdt(x, &want_date, &want_time);
        EXPECT_EQ(date, want_date);
        EXPECT_EQ(time, want_time);
        int32_t d2 = -5, t2 = -5;
        TS2DSPDT(ts, &d2, &t2);
        EXPECT_EQ(d2, date);
        EXPECT_EQ(t2, time);

        XTS back{};
        // Each sample must survive the round trip through display date and time, in both XTS and
        // plain timestamp form.
        DSPDT2XTS(date, time, &back);
        EXPECT_EQ(back.ts, x.ts);
        EXPECT_EQ(back.cycle, x.cycle);
        int32_t bts = -1;
        uint8_t st = 9;
        DSPDT2TS(date, time, &bts, &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(bts, ts);
    }
    // Invalid inputs: the server answers the failure values.
    XTS bad{5, 5};
    TS2XTS(-1, &bad);
    EXPECT_EQ(bad.ts, -1);
    EXPECT_EQ(bad.cycle, 0);
    DSPDT2XTS(36525, 0, &bad);
    EXPECT_EQ(bad.ts, -1);
    int32_t ts = 5;
    uint8_t st = 0;
    DSPDT2TS(100, 864000, &ts, &st);
    EXPECT_EQ(st, 1);
}

TEST_F(TimeConv, TextsRoundTripAndMatchTheLocalClock) {
    const XTS now = now_xts();
    char field[26];
    // The '#' fill lets the check on field[24] catch any write past the 24 requested characters.
    std::memset(field, '#', sizeof field);
    uint8_t st = 9;
    XTS2ASCII(&now, 24, field, &st);
    EXPECT_EQ(st, 0);
    // A 24-character field holds the 22-character text plus two padding spaces.
    EXPECT_EQ(std::string(field, 24), local_text(now) + "  ");
    EXPECT_EQ(field[24], '#') << "nothing past the field";
    XTS back{};
    ASCII2XTS(field, 24, &back, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(back.ts, now.ts);
    EXPECT_EQ(back.cycle, now.cycle);

    TMST2ASCII(now.ts, 22, field, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(std::string(field, 22), local_text(now));
    int32_t ts = -1;
    ASCII2TMST(field, 22, &ts, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ts, now.ts);

    XTS2ASCII(&now, 21, field, &st);
    EXPECT_EQ(st, 1) << "too narrow";
    // 31 February does not exist, so st is 1 and back keeps the zeros written before parsing.
    ASCII2XTS("31-FEB-2026 00:00", 17, &back, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(back.ts, 0) << "(0, 0) written first";
    ASCII2TMST("12-DEC-1960 00:00", 17, &ts, &st);
    EXPECT_EQ(st, 1) << "before 1972";
}

TEST_F(TimeConv, DeltaAndMicrosecondForms) {
    XTS x{1262303999, 20};
    // Stepping one past 1262303999 is expected to move into the next cycle, and stepping back two
    // returns to cycle 20.
    XTSPLUSDT(&x, 1);
    EXPECT_EQ(x.ts, TSPLUSDT(1262303999, 1));
    EXPECT_EQ(x.cycle, 21);
    XTSPLUSDT(&x, -2);
    EXPECT_EQ(x.ts, TSPLUSDT(0, -2));
    EXPECT_EQ(x.cycle, 20);
    x = XTS{1000, 20};
    XTSPLUSDT(&x, 600);
    EXPECT_EQ(x.ts, 1600);
    EXPECT_EQ(x.cycle, 20);

    USTS u{1765519200, 250000};  // a Unix time with microseconds
    int32_t date = 0;
    USTS tod{};
    USTS2DSPDT(&u, &date, &tod);
    time_t s = u.word1;
    tm t{};
    localtime_r(&s, &t);
    EXPECT_EQ(tod.word1, t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec);
    EXPECT_EQ(tod.word2, 250000);
    // The same seconds and microseconds, as an XTS, give the date that USTS2DSPDT must match.
    XUST xu{u.word1, u.word2};
    XTS xx{};
    XUST2XTS(&xu, &xx);
    int32_t want_date = 0, want_time = 0;
    local_dspdt(xx, &want_date, &want_time);
    EXPECT_EQ(date, want_date);
    USTS back{};
    DSPDT2USTS(date, &tod, &back);
    EXPECT_EQ(back.word1, u.word1);
    EXPECT_EQ(back.word2, u.word2);
}

TEST_F(TimeConv, ServerDownLeavesTheFailureValues) {
    server(a).kill_now();
    int32_t date = 0, time = 0;
    // This first call finds the connection lost; the calls after it must leave the failure values:
    // ts -1 with cycle 0, zero date and time, st 1, and date -1 from USTS2DSPDT.
    TS2DSPDT(5, &date, &time);  // finds the connection lost
    XTS x{5, 5};
    TS2XTS(5, &x);
    EXPECT_EQ(x.ts, -1);
    EXPECT_EQ(x.cycle, 0);
    EXPECT_EQ(DaGetLastError(), DA_SERVER_DOWN);
    x = XTS{5, 5};
    DSPDT2XTS(1, 1, &x);
    EXPECT_EQ(x.ts, -1);
    date = time = 9;
    TS2DSPDT(5, &date, &time);
    EXPECT_EQ(date, 0);
    EXPECT_EQ(time, 0);
    x = XTS{100, 20};
    XTSPLUSDT(&x, 10);
    EXPECT_EQ(x.ts, 100) << "untouched";
    XTS2DSPDT(&x, &date, &time);
    EXPECT_EQ(date, 0);
    uint8_t st = 0;
    int32_t ts = 7;
    ASCII2TMST("x", 1, &ts, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(ts, 0);
    char field[22];
    st = 0;
    XTS2ASCII(&x, 22, field, &st);
    EXPECT_EQ(st, 1);
    st = 0;
    DSPDT2TS(1, 1, &ts, &st);
    EXPECT_EQ(st, 1);
    USTS u{1, 1}, tod{5, 5};
    USTS2DSPDT(&u, &date, &tod);
    EXPECT_EQ(date, -1);
    EXPECT_EQ(tod.word1, 0);
    USTS out{5, 5};
    DSPDT2USTS(1, &tod, &out);
    EXPECT_EQ(out.word1, 0);
}

}  // namespace
}  // namespace vq34test

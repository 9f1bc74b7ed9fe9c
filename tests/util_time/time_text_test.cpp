// Text forms of periods, times of day, delta times and dates: accepted and
// rejected texts, exact output fields (guard bytes on both sides), short
// forms with start positions, and bad arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "time_test_support.h"
#include "velquor34_api.h"

using timetest::ExactText;
using timetest::Guarded;

namespace {

// Preset output and status values that no call here writes, so any write on a failing path shows.
constexpr int32_t kUntouched = 0x5A5A5A5A;
constexpr uint8_t kNoStatus = 0xEE;

using ParseFn = void (*)(const char*, int16_t, int32_t*, uint8_t*);

struct ParseCase {
    const char* text;
    int status;
    int32_t value;  // expected when status is 0
};

// Each text goes into an exact-size ExactText buffer, so reading past len is a sanitizer error.
// The value is compared only on status 0; otherwise it must still be kUntouched.
void check_parse(ParseFn fn, const char* name, const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name) + " \"" + c.text + "\"");
        ExactText t(c.text);
        int32_t v = kUntouched;
        uint8_t st = kNoStatus;
        fn(t.data(), t.len, &v, &st);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(v, c.status == 0 ? c.value : kUntouched);
    }
}

TEST(TimeText, PeriodParser) {
    // A period is written h:mm[:ss[.t]]. Hours may have any number of digits up to 17531, so
    // 17531:59:59.9 = 631151999 is the largest value. Minutes and seconds take exactly two digits
    // below 60, tenths exactly one digit, and no sign or blank is allowed.
    const std::vector<ParseCase> cases = {
        {"0:00", 0, 0},
        {"17531:59:59.9", 0, 631151999},
        {"0017531:00", 0, 631116000},
        {"12:34:56", 0, 12 * 36000 + 34 * 600 + 560},
        {"1:00:00.9", 0, 36009},
        {"100:05", 0, 3603000},
        {"17532:00", 1, 0},
        {"175310:00", 1, 0},
        {"1:5", 1, 0},
        {"1:60", 1, 0},
        {"1:0a", 1, 0},
        {"1:00:0", 1, 0},
        {"1:00:60", 1, 0},
        {"1:00:5a", 1, 0},
        {"1:00:00.05", 1, 0},
        {"1:00:00.", 1, 0},
        {"1:00:00.x", 1, 0},
        {"1:00:00x5", 1, 0},
        {"1:00:00:0", 1, 0},
        {" 1:00", 1, 0},
        {"1:00 ", 1, 0},
        {":00", 1, 0},
        {"1;00", 1, 0},
        {"+1:00", 1, 0},
        {"12345", 1, 0},
        {"", 1, 0},
    };
    check_parse(ASCII2PTIM, "ASCII2PTIM", cases);
    // The short name must accept and reject the same texts with the same values.
    check_parse(ASC2PTIM, "ASC2PTIM", cases);
}

TEST(TimeText, TimeOfDayParserStoresFullDayButFails) {
    check_parse(ASCII2TIME, "ASCII2TIME",
                {{"23:59:59.9", 0, 863999}, {"0:00", 0, 0}, {"x", 1, 0}, {"1:60", 1, 0}});
    ExactText t("24:00");
    int32_t v = kUntouched;
    uint8_t st = kNoStatus;
    // "24:00" gives status 1, yet v is written with 864000, one full day in tenths, so the value
    // must not be used without checking the status.
    ASCII2TIME(t.data(), t.len, &v, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(v, 864000);
}

TEST(TimeText, DeltaParser) {
    // A leading '-' or uppercase 'D' makes a delta negative, and '+' or no sign makes it positive.
    // Only one sign is allowed, and it must come first.
    const std::vector<ParseCase> cases = {
        {"-0:01", 0, -600},
        {"D0:01", 0, -600},
        {"+0:01", 0, 600},
        {"0:01", 0, 600},
        {"-17531:59:59.9", 0, -631151999},
        {"+17531:59:59.9", 0, 631151999},
        {"-", 1, 0},
        {"+", 1, 0},
        {"--0:01", 1, 0},
        {"-+0:01", 1, 0},
        {"d0:01", 1, 0},
        {" -0:01", 1, 0},
        {"-0:01 ", 1, 0},
    };
    check_parse(ASCII2DTIM, "ASCII2DTIM", cases);
    check_parse(ASC2DTIM, "ASC2DTIM", cases);
}

TEST(TimeText, ParsersRefuseBadArguments) {
    const char text[] = "1:00";
    // Each parser fails with status 1 for a zero or negative length, a null text or a null output,
    // and leaves v alone.
    for (ParseFn fn : {ASCII2PTIM, ASCII2TIME, ASCII2DTIM, ASC2PTIM, ASC2DTIM}) {
        for (int16_t len : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
            int32_t v = kUntouched;
            uint8_t st = kNoStatus;
            fn(text, len, &v, &st);
            EXPECT_EQ(st, 1) << len;
            EXPECT_EQ(v, kUntouched);
        }
        uint8_t st = kNoStatus;
        int32_t v = kUntouched;
        fn(nullptr, 4, &v, &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(v, kUntouched);
        st = kNoStatus;
        fn(text, 4, nullptr, &st);
        EXPECT_EQ(st, 1);
        fn(text, 4, &v, nullptr);  // nothing to report through: nothing happens
        EXPECT_EQ(v, kUntouched);
    }
}

struct FormatCase {
    int32_t value;
    int16_t format;
    int16_t width;
    int status;
    const char* text;  // nullptr: the field must be untouched
};

using FormatFn = void (*)(int32_t, int16_t, int16_t, char*, uint8_t*);

// Guarded presets the field to '#', so a case with a null text needs every column still '#'. The
// guard bytes catch any write outside the width.
void check_format(FormatFn fn, const char* name, const std::vector<FormatCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name) + " value " + std::to_string(c.value) + " format " +
                     std::to_string(c.format) + " width " + std::to_string(c.width));
        Guarded g(c.width);
        uint8_t st = kNoStatus;
        fn(c.value, c.format, c.width, g.field(), &st);
        EXPECT_EQ(st, c.status);
        EXPECT_TRUE(g.guards_intact());
        EXPECT_EQ(g.text(), c.text ? std::string(c.text) : std::string(static_cast<size_t>(c.width < 0 ? 0 : c.width), '#'));
    }
}

TEST(TimeText, PeriodFormatter) {
    // Format -1 gives h:mm, 0 gives h:mm:ss.t, and 1 or any other value (7 here) gives h:mm:ss,
    // with tenths cut (36059 gives 001:00:05). Hours are zero-padded to the width. If some hour
    // digits don't fit, the leading ones are dropped with status 3 (10 hours in 7 columns gives
    // "0:00:00"). If not even one fits, the status is 1 and nothing is written.
    const std::vector<FormatCase> cases = {
        {36000, 1, 8, 0, "01:00:00"},
        {360000, 1, 7, 3, "0:00:00"},
        {0, 0, 9, 0, "0:00:00.0"},
        {631151999, 0, 13, 0, "17531:59:59.9"},
        {631151999, 0, 12, 3, "7531:59:59.9"},
        {631151999, -1, 8, 0, "17531:59"},
        {36000, -1, 4, 0, "1:00"},
        {36059, 7, 9, 0, "001:00:05"},
        {2147483647, 0, 18, 0, "0000059652:19:24.7"},
        {36000, -1, 3, 1, nullptr},
        {36000, 1, 6, 1, nullptr},
        {36000, 0, 8, 1, nullptr},
        {-1, 0, 9, 1, nullptr},
        {0, 0, 0, 1, nullptr},
        {0, 0, -9, 1, nullptr},
    };
    check_format(PTIM2ASCII, "PTIM2ASCII", cases);
    check_format(PTIM2ASC, "PTIM2ASC", cases);
}

TEST(TimeText, PeriodFormatterFillsAVeryWideField) {
    Guarded g(32767);
    uint8_t st = kNoStatus;
    // 32767 is the widest int16_t field, so 12:34 is preceded by 32762 zeros.
    PTIM2ASCII(36000 * 12 + 600 * 34, -1, 32767, g.field(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(g.guards_intact());
    EXPECT_EQ(g.text(), std::string(32767 - 5, '0') + "12:34");
}

TEST(TimeText, DeltaFormatter) {
    // A delta is one sign column followed by the magnitude in width - 1 columns, formatted like a
    // period. If the hours don't fit, the whole field becomes '<' or '>' with status 0, as 10
    // hours in 8 columns shows. INT32_MIN is written through its magnitude 2147483648 as
    // 59652:19:24.8.
    const std::vector<FormatCase> cases = {
        {-360000, 1, 8, 0, "<<<<<<<<"},
        {360000, 1, 8, 0, ">>>>>>>>"},
        {-600, 0, 10, 0, "-0:01:00.0"},
        {600, -1, 6, 0, "+00:01"},
        {0, 1, 9, 0, "+00:00:00"},
        {-631151999, 0, 14, 0, "-17531:59:59.9"},
        {INT32_MIN, 0, 20, 0, "-00000059652:19:24.8"},
        {INT32_MAX, 0, 19, 0, "+0000059652:19:24.7"},
        {5, 1, 6, 1, "+#####"},  // the sign is written before the width check
        {-5, -1, 4, 1, "-###"},
        {5, 1, 1, 1, "+"},
        {5, 1, 0, 1, nullptr},
        {5, 1, -3, 1, nullptr},
    };
    check_format(DTIM2ASCII, "DTIM2ASCII", cases);
    check_format(DTIM2ASC, "DTIM2ASC", cases);
}

// The width selects the form: 10 gives hh:mm:ss.t, 8 gives hh:mm:ss and 5 gives hh:mm, and any
// other width fails. 45296 tenths is 1 h 15 min 29.6 s, and times outside 0..863999 fail.
TEST(TimeText, TimeOfDayFormatter) {
    struct Case {
        int32_t time;
        int16_t width;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {863999, 10, 0, "23:59:59.9"}, {863999, 8, 0, "23:59:59"}, {863999, 5, 0, "23:59"},
        {0, 5, 0, "00:00"},            {45296, 10, 0, "01:15:29.6"}, {863999, 9, 1, nullptr},
        {863999, 11, 1, nullptr},      {864000, 10, 1, nullptr},    {-1, 10, 1, nullptr},
        {0, 0, 1, nullptr},            {0, -10, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + " width " + std::to_string(c.width));
        Guarded g(c.width);
        uint8_t st = kNoStatus;
        TIME2ASCII(c.time, c.width, g.field(), &st);
        EXPECT_EQ(st, c.status);
        EXPECT_TRUE(g.guards_intact());
        EXPECT_EQ(g.text(), c.text ? std::string(c.text) : std::string(static_cast<size_t>(c.width < 0 ? 0 : c.width), '#'));
    }
}

TEST(TimeText, DateParser) {
    struct Case {
        const char* text;
        int16_t format;
        int status;
        int32_t date;
    };
    // A DATE counts days from 01-JAN-00, and years 00..99 give 0..36524. 29-FEB-00 is 31 + 28 =
    // 59, and 1/2/3 in format 2 is 366 + 365 + 365 + 1 = 1097. Formats 0..5 put the fields in
    // day/month/year, day-MON-year, month/day/year, MON-day-year, year/month/day and year-MON-day
    // order. Numeric fields take one or two digits, month names ignore case and may be written in
    // full, and one trailing blank is allowed.
    const Case cases[] = {
        {"29-FEB-00", 1, 0, 59},
        {"29-FEB-01", 1, 1, 0},
        {"29-feb-04", 1, 0, 1520},
        {"31/12/99", 0, 0, 36524},
        {"31/12/99 ", 0, 0, 36524},
        {"31/12/99  ", 0, 1, 0},
        {"1/2/3", 2, 0, 1097},
        {"01-jan-97", 1, 0, 35430},
        {"01-January-97", 1, 0, 35430},
        {"01-JAn-97 ", 1, 0, 35430},
        {"DEC-31-99", 3, 0, 36524},
        {"12/31/99", 2, 0, 36524},
        {"99/12/31", 4, 0, 36524},
        {"99/12/31 ", 4, 0, 36524},
        {"99-DEC-31", 5, 0, 36524},
        {"00/1/1", 4, 0, 0},
        {"01/01/00", 0, 0, 0},
        {"31-APR-99", 1, 1, 0},
        {"30-APR-99", 1, 0, 35430 + 365 * 2 + 119},  // 2099-04-30
        {"01-J A-97", 1, 1, 0},
        {"01-JA-97", 1, 1, 0},
        {"01-XYZ-97", 1, 1, 0},
        {"01-\xC4" "EC-97", 1, 1, 0},
        {"1/1/1/", 0, 1, 0},
        {"1/1/1/1", 0, 1, 0},
        {"01/13/99", 0, 1, 0},
        {"13/01/99", 2, 1, 0},
        {"00/01/99", 0, 1, 0},
        {"32/01/99", 0, 1, 0},
        {"01/01/100", 0, 1, 0},
        {"001/01/99", 0, 1, 0},
        {"01-01-99", 0, 1, 0},
        {"01/FEB/99", 0, 1, 0},
        {"01/02/99", 1, 1, 0},
        {"+1/01/99", 0, 1, 0},
        {" 1/01/99", 0, 1, 0},
        {"1//1/99", 0, 1, 0},
        {"1/1/", 0, 1, 0},
        {"01-J-", 1, 1, 0},
        {"1/1", 0, 1, 0},
        {"01/01/99", 6, 1, 0},
        {"01/01/99", -1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" format " + std::to_string(c.format));
        ExactText t(c.text);
        int32_t d = kUntouched;
        uint8_t st = kNoStatus;
        ASCII2DATE(t.data(), t.len, c.format, &d, &st);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(d, c.status == 0 ? c.date : kUntouched);
    }
    // A null text, a null output or a negative length fails with status 1.
    uint8_t st = kNoStatus;
    int32_t d = kUntouched;
    ASCII2DATE(nullptr, 8, 0, &d, &st);
    EXPECT_EQ(st, 1);
    st = kNoStatus;
    ASCII2DATE("01/01/99", 8, 0, nullptr, &st);
    EXPECT_EQ(st, 1);
    st = kNoStatus;
    ASCII2DATE("01/01/99", -8, 0, &d, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(d, kUntouched);
}

TEST(TimeText, DateFormatterEveryFormatAndWidth) {
    struct Case {
        int32_t date;
        int16_t width;
        int16_t format;
        int status;
        const char* text;
    };
    // Width 9 writes the whole date and width 6 drops the year; in the short form, formats 4 and 5
    // match 2 and 3. Slash forms end in a blank to fill the width. 1461 is 01/01/04 because 2000
    // has 366 days and 2001..2003 have 365, and 424 = 366 + 58 is 28 Feb 2001.
    const Case cases[] = {
        {0, 9, 1, 0, "01-JAN-00"},
        {59, 9, 0, 0, "29/02/00 "},
        {36524, 9, 0, 0, "31/12/99 "},
        {36524, 9, 1, 0, "31-DEC-99"},
        {36524, 9, 2, 0, "12/31/99 "},
        {36524, 9, 3, 0, "DEC-31-99"},
        {36524, 9, 4, 0, "99/12/31 "},
        {36524, 9, 5, 0, "99-DEC-31"},
        {36524, 6, 0, 0, "31/12 "},
        {36524, 6, 1, 0, "31-DEC"},
        {36524, 6, 2, 0, "12/31 "},
        {36524, 6, 3, 0, "DEC-31"},
        {36524, 6, 4, 0, "12/31 "},
        {36524, 6, 5, 0, "DEC-31"},
        {365, 9, 1, 0, "31-DEC-00"},
        {366, 9, 1, 0, "01-JAN-01"},
        {1460, 9, 0, 0, "31/12/03 "},
        {1461, 9, 0, 0, "01/01/04 "},
        {1520, 9, 3, 0, "FEB-29-04"},
        {424, 9, 5, 0, "01-FEB-28"},  // 2001-02-28
        {36525, 9, 1, 1, nullptr},
        {-1, 9, 1, 1, nullptr},
        {0, 8, 1, 1, nullptr},
        {0, 10, 1, 1, nullptr},
        {0, 7, 0, 1, nullptr},
        {0, 0, 0, 1, nullptr},
        {0, -9, 0, 1, nullptr},
        {0, 9, 6, 1, nullptr},
        {0, 9, -1, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.date) + " width " + std::to_string(c.width) + " format " +
                     std::to_string(c.format));
        Guarded g(c.width);
        uint8_t st = kNoStatus;
        DATE2ASCII(c.date, c.width, c.format, g.field(), &st);
        EXPECT_EQ(st, c.status);
        EXPECT_TRUE(g.guards_intact());
        EXPECT_EQ(g.text(), c.text ? std::string(c.text) : std::string(static_cast<size_t>(c.width < 0 ? 0 : c.width), '#'));
    }
    uint8_t st = kNoStatus;
    // A null field fails with status 1.
    DATE2ASCII(0, 9, 1, nullptr, &st);
    EXPECT_EQ(st, 1);
}

TEST(TimeText, FormattersRefuseNullField) {
    for (FormatFn fn : {PTIM2ASCII, DTIM2ASCII, PTIM2ASC, DTIM2ASC}) {
        uint8_t st = kNoStatus;
        // Each of the four formatters fails with status 1 on a null field.
        fn(600, 0, 10, nullptr, &st);
        EXPECT_EQ(st, 1);
    }
    uint8_t st = kNoStatus;
    TIME2ASCII(600, 10, nullptr, &st);
    EXPECT_EQ(st, 1);
    Guarded g(10);
    TIME2ASCII(600, 10, g.field(), nullptr);  // no status: nothing happens
    EXPECT_EQ(g.text(), "##########");
}

// Short forms: the field starts at a 1-based position of a larger buffer.
TEST(TimeText, ShortFormsWorkOnTheFieldAtThePosition) {
    {
        ExactText t("xx12:30yy");
        int32_t v = kUntouched;
        uint8_t st = kNoStatus;
        // Position 3 and length 5 select "12:30" from "xx12:30yy", giving 12 × 36000 + 30 × 600 =
        // 450000.
        ASC2TIME(t.data(), 3, 5, &v, &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(v, 450000);
    }
    {
        ExactText t("..-1:00:00.5");
        int32_t v = kUntouched;
        uint8_t st = kNoStatus;
        // The field "-1:00:00.5" is -(36000 + 5) tenths.
        ASC2DLTM(t.data(), 3, 10, &v, &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(v, -36005);
    }
    {
        ExactText t("date:29-FEB-00!");
        int32_t v = kUntouched;
        uint8_t st = kNoStatus;
        ASC2DATE(t.data(), 6, 9, 1, &v, &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(v, 59);
    }
    {
        Guarded g(12, '.');
        uint8_t st = kNoStatus;
        // Width 8 writes the time without tenths from column 3; the dots on either side stay.
        TIME2ASC(45296, 8, g.field(), 3, &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(g.text(), "..01:15:29..");
        EXPECT_TRUE(g.guards_intact());
    }
    {
        Guarded g(13, '.');
        uint8_t st = kNoStatus;
        DLTM2ASC(-600, 11, g.field(), 2, &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(g.text(), ".-00:01:00.0.");
        EXPECT_TRUE(g.guards_intact());
    }
    {
        Guarded g(11, '.');
        uint8_t st = kNoStatus;
        DATE2ASC(36524, 9, 4, g.field(), 2, &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(g.text(), ".99/12/31 .");
        EXPECT_TRUE(g.guards_intact());
    }
    {
        Guarded g(8, '.');
        uint8_t st = kNoStatus;
        DLTM2ASC(-360000, 8, g.field(), 1, &st);  // needs 10 columns with tenths: overflow marker
        EXPECT_EQ(st, 1);                          // width 7 for the magnitude: too narrow for tenths
        EXPECT_EQ(g.text(), "-.......");
    }
}

TEST(TimeText, ShortFormsRefuseAPositionBeforeTheBuffer) {
    Guarded g(16);
    // The pointer sits 8 columns into the guarded field, so a write at position 0 or below would
    // land in the '#' columns and show in the check after the loop.
    char* mid = g.field() + 8;
    for (int16_t pos : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
        SCOPED_TRACE(pos);
        uint8_t st = kNoStatus;
        TIME2ASC(600, 5, mid, pos, &st);
        EXPECT_EQ(st, 1);
        st = kNoStatus;
        DLTM2ASC(600, 10, mid, pos, &st);
        EXPECT_EQ(st, 1);
        st = kNoStatus;
        DATE2ASC(0, 6, 1, mid, pos, &st);
        EXPECT_EQ(st, 1);
        int32_t v = kUntouched;
        st = kNoStatus;
        ASC2TIME(mid, pos, 4, &v, &st);
        EXPECT_EQ(st, 1);
        st = kNoStatus;
        ASC2DLTM(mid, pos, 4, &v, &st);
        EXPECT_EQ(st, 1);
        st = kNoStatus;
        ASC2DATE(mid, pos, 8, 0, &v, &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(v, kUntouched);
    }
    // For every short form, position 0 or below fails with status 1 and writes nothing.
    EXPECT_EQ(g.text(), std::string(16, '#'));
    EXPECT_TRUE(g.guards_intact());
    uint8_t st = kNoStatus;
    // A null buffer fails even at a valid position.
    TIME2ASC(600, 5, nullptr, 1, &st);
    EXPECT_EQ(st, 1);
}

}  // namespace

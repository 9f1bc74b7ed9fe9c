// Hostile arguments for the local calls (time and numeric conversions, buffer
// helpers, record identifiers, allocator, message texts): every call answers
// with its documented status and touches nothing outside the fields given.
// These calls need no started library; the process never starts it here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sweep.h"

using namespace vq34sweep;

// Allocations too large to serve must come back as null, also under the
// address sanitizer (whose default is to stop the program instead).
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Lengths that every text-taking call must refuse with status 1: negative values down to
// INT16_MIN, and 0. For length 0 the tests pass a zero-byte field, so any read despite the length
// would fall outside the buffer.
const int16_t kLengths[] = {-1, 0, INT16_MIN, -32767};
// Starting positions for the position-taking variants. Every valid call in this file passes 1, and
// each of these lies below it, so every one must be refused.
const int16_t kPositions[] = {0, -1, INT16_MIN};

// ---- Time parsers: (text, length, out, status) ----------------------------
using Parse32 = void (*)(const char*, int16_t, int32_t*, uint8_t*);
// Each parser's name travels with its pointer, so SCOPED_TRACE can say which of the five failed.
struct Parse32Fn { const char* name; Parse32 fn; };
// All five parsers share the (text, length, output, status) signature, so one loop runs the same
// checks on each.
const Parse32Fn kTimeParsers[] = {
    {"ASCII2PTIM", ASCII2PTIM}, {"ASCII2TIME", ASCII2TIME}, {"ASCII2DTIM", ASCII2DTIM},
    {"ASC2PTIM", ASC2PTIM},     {"ASC2DTIM", ASC2DTIM},
};

// For each parser the checks are: null text, null output and null status, each bad length, the one
// sound call, then garbage and 32767-byte texts. Status 1 is expected for every refusal and 0 only
// for the sound call.
TEST(SweepLocal, TimeParsersRefuseNullAndBadLengths) {
    for (const auto& p : kTimeParsers) {
        SCOPED_TRACE(p.name);
        // The sound call below passes length 10 for this 10-character text, so the parser may read
        // exactly this field and nothing past it.
        Field text = exact("12:30:00.0");
        // Null text, null output, null status.
        int32_t out = 777;
        // 9 and 777 are sentinels that no call is expected to write, so the checks can tell a
        // written status or output from an untouched one.
        uint8_t st = 9;
        // Null text with a plausible length must give status 1, and the output must keep 777, so
        // nothing may be written on refusal.
        p.fn(nullptr, 10, &out, &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(out, 777);
        st = 9;
        p.fn(text.p(), 10, nullptr, &st);
        EXPECT_EQ(st, 1);
        // With no status pointer there is nowhere to report, so the call must simply return.
        p.fn(text.p(), 10, &out, nullptr);  // does nothing
        for (int16_t len : kLengths) {
            SCOPED_TRACE(len);
            st = 9;
            out = 777;
            // A zero-byte field stands in for the text when the length is 0, so the only memory
            // offered is empty.
            Field empty(0);
            p.fn(len == 0 ? empty.p() : text.p(), len, &out, &st);
            EXPECT_EQ(st, 1);
        }
        // A length past the text's end is the caller's; the exact field is read only.
        st = 9;
        // The only call here expected to succeed: the exact 10-byte time text with length 10 gives
        // status 0.
        p.fn(text.p(), 10, &out, &st);
        EXPECT_EQ(st, 0);
        // Garbage and a huge field of blanks.
        Field junk = exact(std::string("\xff\x80:\x01::", 6));
        st = 9;
        p.fn(junk.p(), 6, &out, &st);
        EXPECT_EQ(st, 1);
        // 32767 is the largest int16_t length. A field of only blanks, and then one of only nines,
        // must both be refused at that size.
        Field big(32767, ' ');
        st = 9;
        p.fn(big.p(), 32767, &out, &st);
        EXPECT_EQ(st, 1);
        Field digits(32767, '9');
        st = 9;
        p.fn(digits.p(), 32767, &out, &st);
        EXPECT_EQ(st, 1);
    }
}

// Format codes that both date parsers must refuse: -1, 6, 600 and the two int16 extremes. The
// null-pointer and length calls below use format 0.
TEST(SweepLocal, DateParsersRefuseBadFormatsAndPositions) {
    const int16_t formats[] = {-1, 6, 600, INT16_MIN, 32767};
    Field text = exact("01/02/03");
    for (int16_t f : formats) {
        SCOPED_TRACE(f);
        int32_t out = 777;
        uint8_t st = 9;
        ASCII2DATE(text.p(), 8, f, &out, &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(out, 777);
        st = 9;
        // ASC2DATE takes a starting position before the length: (text, position 1, length 8,
        // format, output, status).
        ASC2DATE(text.p(), 1, 8, f, &out, &st);
        EXPECT_EQ(st, 1);
    }
    int32_t out = 777;
    uint8_t st = 9;
    // Null text, then null output, then null status. The first two must report 1, and the last
    // must only return.
    ASCII2DATE(nullptr, 8, 0, &out, &st);
    EXPECT_EQ(st, 1);
    st = 9;
    ASCII2DATE(text.p(), 8, 0, nullptr, &st);
    EXPECT_EQ(st, 1);
    ASCII2DATE(text.p(), 8, 0, &out, nullptr);
    for (int16_t len : kLengths) {
        st = 9;
        ASCII2DATE(text.p(), len, 0, &out, &st);
        EXPECT_EQ(st, 1) << len;
    }
    // Each position from kPositions must be refused by all three position-taking parsers, even
    // though the text and length are sound.
    for (int16_t pos : kPositions) {
        SCOPED_TRACE(pos);
        st = 9;
        ASC2DATE(text.p(), pos, 8, 0, &out, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASC2TIME(text.p(), pos, 8, &out, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASC2DLTM(text.p(), pos, 8, &out, &st);
        EXPECT_EQ(st, 1);
    }
    st = 9;
    // Null text for ASC2TIME, null output for ASC2DLTM and null status for ASC2DATE close the
    // pointer cases.
    ASC2TIME(nullptr, 1, 8, &out, &st);
    EXPECT_EQ(st, 1);
    st = 9;
    ASC2DLTM(text.p(), 1, 8, nullptr, &st);
    EXPECT_EQ(st, 1);
    ASC2DATE(text.p(), 1, 8, 0, &out, nullptr);
}

// ---- Time formatters --------------------------------------------------------
using FmtPtim = void (*)(int32_t, int16_t, int16_t, char*, uint8_t*);
// These four formatters share the (value, format, width, field, status) signature.
struct FmtPtimFn { const char* name; FmtPtim fn; };
const FmtPtimFn kPtimFormatters[] = {
    {"PTIM2ASCII", PTIM2ASCII}, {"DTIM2ASCII", DTIM2ASCII}, {"PTIM2ASC", PTIM2ASC}, {"DTIM2ASC", DTIM2ASC}};

// The loops run 4 formatters by 5 values by 5 formats by 6 widths, 600 calls in all, each into a
// field of exactly the width given.
TEST(SweepLocal, TimeFormattersStayInsideTheirFields) {
    // Values include 0, -1, both int32 extremes and 863999, the largest value TIME2ASCII is
    // allowed to accept further down.
    const int32_t values[] = {0, -1, INT32_MIN, INT32_MAX, 863999};
    const int16_t formats[] = {0, -1, 1, INT16_MIN, INT16_MAX};
    const int16_t widths[] = {0, 1, 3, 4, 9, 20};
    for (const auto& f : kPtimFormatters)
        for (int32_t v : values)
            for (int16_t fmt : formats)
                for (int16_t w : widths) {
                    SCOPED_TRACE(std::string(f.name) + " v=" + std::to_string(v) + " fmt=" + std::to_string(fmt) +
                                 " w=" + std::to_string(w));
                    // The field is exactly w bytes, so any write past the width lands outside it.
                    // Width 0 gives a zero-byte field.
                    Field field{size_t(w)};
                    uint8_t st = 9;
                    f.fn(v, fmt, w, field.p(), &st);
                    // Only statuses 0, 1 and 3 are allowed. Only status 1 carries the "nothing
                    // written" check that follows.
                    EXPECT_TRUE(st == 0 || st == 1 || st == 3);
                    // A failing DTIM form may have put its sign into column 0 already.
                    const bool dtim = f.fn == DTIM2ASCII || f.fn == DTIM2ASC;
                    // On status 1 the field must still match its starting contents (before). For
                    // DTIM forms column 0 is excluded, so only bytes from 1 on are compared.
                    if (st == 1 && w > 0) { EXPECT_EQ(field.text().substr(dtim ? 1 : 0), field.before.substr(dtim ? 1 : 0)); }
                    // Both PTIM forms must refuse any negative value, whatever the format and
                    // width.
                    if (v < 0 && (f.fn == PTIM2ASCII || f.fn == PTIM2ASC)) { EXPECT_EQ(st, 1); }
                }
    for (const auto& f : kPtimFormatters) {
        SCOPED_TRACE(f.name);
        // Each width from bad_lengths16() must give status 1 and leave the 16-byte field
        // untouched.
        for (int16_t w : bad_lengths16()) {
            Field field(16);
            uint8_t st = 9;
            f.fn(100, 0, w, field.p(), &st);
            EXPECT_EQ(st, 1);
            EXPECT_TRUE(field.untouched());
        }
        uint8_t st = 9;
        // Null field with a sound width must report 1. Null status must leave the field as it was.
        f.fn(100, 0, 12, nullptr, &st);
        EXPECT_EQ(st, 1);
        Field field(12);
        f.fn(100, 0, 12, field.p(), nullptr);
        EXPECT_TRUE(field.untouched());
        // The widest field, 32767 bytes, must take INT32_MAX with status 0.
        Field wide(32767);
        st = 9;
        f.fn(INT32_MAX, 0, 32767, wide.p(), &st);
        EXPECT_EQ(st, 0);
    }
}

// TIME2ASCII, DATE2ASCII and DLTM2ASC each run over 6 values and 10 widths. DATE2ASCII also runs
// over 5 formats per pair.
TEST(SweepLocal, TimeAndDateFormattersRefuseBadWidthsAndPositions) {
    // 864000 and 36525 sit one past the value ranges the two formatters accept below.
    const int32_t values[] = {0, -1, INT32_MIN, INT32_MAX, 864000, 36525};
    const int16_t widths[] = {-1, 0, 4, 5, 6, 8, 9, 10, 11, INT16_MIN};
    for (int32_t v : values)
        for (int16_t w : widths) {
            SCOPED_TRACE("v=" + std::to_string(v) + " w=" + std::to_string(w));
            // For widths of 0 and below, a 4-byte field is used so the pointer is real. Only
            // refusal is allowed there anyway.
            size_t n = w > 0 ? size_t(w) : 4;
            Field a(n), b(n);
            uint8_t st = 9;
            TIME2ASCII(v, w, a.p(), &st);
            EXPECT_TRUE(st == 0 || st == 1);
            if (st == 1) { EXPECT_TRUE(a.untouched()); }
            // TIME2ASCII may succeed only for widths 5, 8 and 10 and for values 0..863999.
            // Anything else must report 1.
            if (w != 5 && w != 8 && w != 10) { EXPECT_EQ(st, 1); }
            if (v < 0 || v > 863999) { EXPECT_EQ(st, 1); }
            // Formats 0 and 5 are in the accepted range 0..5. The values 6, -1 and INT16_MIN lie
            // outside it.
            for (int16_t fmt : {int16_t(0), int16_t(5), int16_t(6), int16_t(-1), int16_t(INT16_MIN)}) {
                Field c(n);
                st = 9;
                DATE2ASCII(v, w, fmt, c.p(), &st);
                EXPECT_TRUE(st == 0 || st == 1);
                if (st == 1) { EXPECT_TRUE(c.untouched()); }
                // Success needs all of format 0..5, width 6 or 9, and value 0..36524. For example
                // v=36525, w=9, fmt=0 must still give 1.
                if (fmt < 0 || fmt > 5 || (w != 6 && w != 9) || v < 0 || v > 36524) { EXPECT_EQ(st, 1); }
            }
            st = 9;
            // DLTM2ASC at position 1 has no status rule asserted. On failure only bytes from
            // column 1 on must be unchanged, as for the DTIM forms.
            DLTM2ASC(v, w, b.p(), 1, &st);
            if (st == 1) { EXPECT_EQ(b.text().substr(1), b.before.substr(1)); }
        }
    // One 10-byte field takes all three position-taking formatters for every bad position. All
    // nine refusals together must leave it untouched.
    for (int16_t pos : kPositions) {
        SCOPED_TRACE(pos);
        Field f(10);
        uint8_t st = 9;
        TIME2ASC(0, 10, f.p(), pos, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        DLTM2ASC(0, 10, f.p(), pos, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        DATE2ASC(0, 9, 0, f.p(), pos, &st);
        EXPECT_EQ(st, 1);
        EXPECT_TRUE(f.untouched());
    }
    uint8_t st = 9;
    TIME2ASCII(0, 10, nullptr, &st);
    EXPECT_EQ(st, 1);
    st = 9;
    DATE2ASCII(0, 9, 0, nullptr, &st);
    EXPECT_EQ(st, 1);
    st = 9;
    TIME2ASC(0, 10, nullptr, 1, &st);
    EXPECT_EQ(st, 1);
    st = 9;
    DATE2ASC(0, 9, 0, nullptr, 1, &st);
    EXPECT_EQ(st, 1);
    Field f(10);
    // Null status for each of the three. None may write the field, as the untouched check after
    // them requires.
    TIME2ASC(0, 10, f.p(), 1, nullptr);
    DATE2ASC(0, 9, 0, f.p(), 1, nullptr);
    DLTM2ASC(0, 10, f.p(), 1, nullptr);
    EXPECT_TRUE(f.untouched());
}

// Every ordered pair of the 9 values, 81 in all, goes through TSPLUSDT and both delta-time calls.
TEST(SweepLocal, TimeArithmeticTakesExtremes) {
    // The pairs 1262303999/1262304000 and 631151999/631152000 straddle the limits TSPLUSDT checks.
    // -631152000 lies just past the negative limit.
    const int32_t v[] = {0, -1, INT32_MIN, INT32_MAX, 1262303999, 1262304000, 631151999, 631152000, -631152000};
    for (int32_t a : v)
        for (int32_t b : v) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
            int32_t r = TSPLUSDT(a, b);
            // TSPLUSDT must return -1 whenever a is outside 0..1262303999 or b is outside
            // -631151999..631151999. For example a=0, b=631152000 gives -1. Otherwise the result
            // must stay within 0..1262303999.
            if (a < 0 || a > 1262303999 || b > 631151999 || b < -631151999) { EXPECT_EQ(r, -1); }
            else { EXPECT_TRUE(r >= 0 && r <= 1262303999); }
            (void)CALCDELTIM(a, b);
            // CALCDELTIM and CALCDLTM must agree for every pair, extremes included.
            EXPECT_EQ(CALCDELTIM(a, b), CALCDLTM(a, b));
        }
    // XTS is built as {ts, cycle}, as the later a.ts and a.cycle show.
    XTS x{5, 18};
    // A null operand on either side gives NaN rather than a number.
    EXPECT_TRUE(std::isnan(CALCDELXTM(nullptr, &x)));
    EXPECT_TRUE(std::isnan(CALCDELXTM(&x, nullptr)));
    XTS extremes[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {-1, 0}, {0, INT32_MAX}, {1262303999, INT32_MIN}};
    for (const XTS& a : extremes) {
        // Every pair of extremes must be taken without failing. The result is not checked.
        for (const XTS& b : extremes) (void)CALCDELXTM(&a, &b);
        // The 77 sentinels show whether XTS2XUST wrote its output.
        XUST u{77, 77};
        XTS2XUST(&a, &u);
        // The output is either all zero or has non-negative microseconds. Any negative ts must
        // give the all-zero form.
        EXPECT_TRUE((u.seconds == 0 && u.microseconds == 0) || u.microseconds >= 0) << a.ts << " " << a.cycle;
        if (a.ts < 0) { EXPECT_TRUE(u.seconds == 0 && u.microseconds == 0); }
    }
    // Every mix of null input and null output for both conversion directions must just return.
    XTS2XUST(nullptr, nullptr);
    XTS2XUST(&x, nullptr);
    XUST u{1, 2};
    XTS2XUST(nullptr, &u);
    XUST2XTS(nullptr, nullptr);
    XUST2XTS(&u, nullptr);
    XUST2XTS(nullptr, &x);
    // Extremes include microseconds of exactly 1000000 and of -1, and INT32_MAX seconds.
    XUST ue[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {-1, -1}, {0, 1000000}, {INT32_MAX, 999999}};
    for (const XUST& e : ue) {
        XTS t{77, 77};
        XUST2XTS(&e, &t);
        // The converted ts is either -1 or inside 0..1262303999, the same range TSPLUSDT keeps.
        EXPECT_TRUE(t.ts == -1 || (t.ts >= 0 && t.ts <= 1262303999)) << e.seconds << " " << e.microseconds;
    }
}

// ---- Numeric ---------------------------------------------------------------
TEST(SweepLocal, IntegerParsersRefuseBadBasesLengthsAndPointers) {
    // Every base here lies outside 2..72, the range the formatters below accept, so every parser
    // must refuse each one.
    const int16_t bases[] = {0, 1, 73, -1, INT16_MIN, INT16_MAX};
    // The text has two leading blanks. Length 5 covers it exactly.
    Field text = exact("  123");
    for (int16_t b : bases) {
        SCOPED_TRACE(b);
        int32_t v = 777;
        uint32_t u = 777;
        uint8_t st = 9;
        ASCII2LONG(text.p(), 5, b, &v, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASCII2UNSL(text.p(), 5, b, &u, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASC2LONG(text.p(), 1, 5, b, &v, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASC2UNSL(text.p(), 1, 5, b, &u, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        // MASCII2DBL takes (base, length, text, output, status). With a bad base it must report 1
        // even when the output is null.
        MASCII2DBL(b, 5, text.p(), nullptr, &st);
        EXPECT_EQ(st, 1);
        double d = 7;
        st = 9;
        MASCII2DBL(b, 5, text.p(), &d, &st);
        EXPECT_EQ(st, 1);
        // After all six refusals for this base, none of the three outputs may have changed.
        EXPECT_EQ(d, 7);
        EXPECT_EQ(v, 777);
        EXPECT_EQ(u, 777u);
    }
    for (int16_t len : kLengths) {
        SCOPED_TRACE(len);
        Field empty(0);
        // For length 0 the zero-byte field is passed. Every other bad length uses the real text.
        const char* t = len == 0 ? empty.p() : text.p();
        int32_t v = 777;
        uint32_t u = 777;
        double d = 7;
        float f = 7;
        int16_t s16 = 9;
        uint8_t st = 9;
        ASCII2LONG(t, len, 10, &v, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASCII2UNSL(t, len, 10, &u, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASCII2DUBL(t, len, &d, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASCII2REAL(t, len, &f, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        MASCII2DBL(10, len, t, &d, &st);
        EXPECT_EQ(st, 1);
        // DECODEDEC and DECODDEC have no status byte. Their int16_t output becomes -1 on refusal.
        DECODEDEC(t, len, &v, &s16);
        EXPECT_EQ(s16, -1);
        s16 = 9;
        DECODDEC(t, len, &v, &s16);
        EXPECT_EQ(s16, -1);
        st = 9;
        // The position-taking forms get position 1 with each bad length, so only the length is
        // wrong.
        ASC2DUBL(text.p(), 1, len, &d, &st);
        EXPECT_EQ(st, 1);
        st = 9;
        ASC2REAL(text.p(), 1, len, &f, &st);
        EXPECT_EQ(st, 1);
        // v and d keep their sentinels although eight parsers got pointers to them.
        EXPECT_EQ(v, 777);
        EXPECT_EQ(d, 7);
    }
    // Null text and null outputs.
    int32_t v = 0;
    // These are real targets, so each row below has exactly one bad argument.
    uint32_t u = 0;
    double d = 0;
    float f = 0;
    int16_t s16 = 9;
    uint8_t st = 9;
    // `one` resets st, runs the call, and then reads s, a const reference to st, so it sees the
    // status the call just wrote.
    const auto one = [&](const char* what, const std::function<void()>& call, const uint8_t& s) {
        st = 9;
        call();
        EXPECT_EQ(s, 1) << what;
    };
    one("ASCII2LONG text", [&] { ASCII2LONG(nullptr, 3, 10, &v, &st); }, st);
    one("ASCII2LONG out", [&] { ASCII2LONG(text.p(), 5, 10, nullptr, &st); }, st);
    one("ASCII2UNSL text", [&] { ASCII2UNSL(nullptr, 3, 10, &u, &st); }, st);
    one("ASCII2UNSL out", [&] { ASCII2UNSL(text.p(), 5, 10, nullptr, &st); }, st);
    one("ASCII2DUBL text", [&] { ASCII2DUBL(nullptr, 3, &d, &st); }, st);
    one("ASCII2DUBL out", [&] { ASCII2DUBL(text.p(), 5, nullptr, &st); }, st);
    one("ASCII2REAL text", [&] { ASCII2REAL(nullptr, 3, &f, &st); }, st);
    one("ASCII2REAL out", [&] { ASCII2REAL(text.p(), 5, nullptr, &st); }, st);
    one("MASCII2DBL text", [&] { MASCII2DBL(10, 3, nullptr, &d, &st); }, st);
    one("ASC2LONG buffer", [&] { ASC2LONG(nullptr, 1, 3, 10, &v, &st); }, st);
    one("ASC2UNSL out", [&] { ASC2UNSL(text.p(), 1, 5, 10, nullptr, &st); }, st);
    one("ASC2DUBL buffer", [&] { ASC2DUBL(nullptr, 1, 3, &d, &st); }, st);
    one("ASC2REAL out", [&] { ASC2REAL(text.p(), 1, 5, nullptr, &st); }, st);
    // Each ASC2 numeric parser must refuse every bad position with status 1.
    for (int16_t pos : kPositions) {
        one("ASC2LONG pos", [&] { ASC2LONG(text.p(), pos, 5, 10, &v, &st); }, st);
        one("ASC2UNSL pos", [&] { ASC2UNSL(text.p(), pos, 5, 10, &u, &st); }, st);
        one("ASC2DUBL pos", [&] { ASC2DUBL(text.p(), pos, 5, &d, &st); }, st);
        one("ASC2REAL pos", [&] { ASC2REAL(text.p(), pos, 5, &f, &st); }, st);
    }
    // The DECODEDEC null-text and null-output cases must set -1. A null flag pointer only needs
    // the call to return.
    DECODEDEC(nullptr, 3, &v, &s16);
    EXPECT_EQ(s16, -1);
    s16 = 9;
    DECODEDEC(text.p(), 5, nullptr, &s16);
    EXPECT_EQ(s16, -1);
    DECODEDEC(text.p(), 5, &v, nullptr);
    DECODDEC(nullptr, 3, nullptr, nullptr);
    // Long texts: digits overflow, a huge exponent, a field of markers.
    const std::string longs[] = {std::string(32767, '9'), "1E" + std::string(4000, '9'), std::string(32767, '?'),
                                 "-" + std::string(32766, '0'), std::string(32767, '.')};
    // Each long text is 32767 bytes or less, so its size fits the int16_t length. "1E" plus 4000
    // nines is 4002.
    for (const std::string& s : longs) {
        Field t = exact(s);
        int16_t n = int16_t(s.size());
        st = 9;
        ASCII2LONG(t.p(), n, 10, &v, &st);
        EXPECT_TRUE(st == 0 || st == 1);
        st = 9;
        // Base 72, the top of the accepted range, is used for the unsigned and MASCII parsers.
        // Their status is not checked, only that they return.
        ASCII2UNSL(t.p(), n, 72, &u, &st);
        st = 9;
        ASCII2DUBL(t.p(), n, &d, &st);
        EXPECT_TRUE(st == 0 || st == 1);
        st = 9;
        ASCII2REAL(t.p(), n, &f, &st);
        st = 9;
        MASCII2DBL(72, n, t.p(), &d, &st);
        DECODEDEC(t.p(), n, &v, &s16);
    }
}

TEST(SweepLocal, NumericFormattersStayInsideTheirFields) {
    const int16_t widths[] = {0, 1, 2, 11, 33, 100};
    const int16_t bases[] = {2, 10, 72, 0, 1, 73, -1, INT16_MIN};
    const int32_t values[] = {0, -1, INT32_MIN, INT32_MAX};
    for (int16_t w : widths)
        for (int16_t b : bases)
            for (int32_t v : values) {
                SCOPED_TRACE("w=" + std::to_string(w) + " b=" + std::to_string(b) + " v=" + std::to_string(v));
                // a and c are exactly w bytes, so a formatter that ignored the width would write
                // past them.
                Field a{size_t(w)}, c{size_t(w)};
                uint8_t st = 9;
                LONG2ASCII(v, w, b, a.p(), &st);
                EXPECT_TRUE(st == 0 || st == 1);
                if (st == 1) { EXPECT_TRUE(a.untouched()); }
                // A base outside 2..72 must give status 1 for both formatters, which then must
                // leave their fields untouched.
                if (b < 2 || b > 72) { EXPECT_EQ(st, 1); }
                st = 9;
                UNSL2ASCII(uint32_t(v), w, b, c.p(), &st);
                if (st == 1) { EXPECT_TRUE(c.untouched()); }
                if (b < 2 || b > 72) { EXPECT_EQ(st, 1); }
            }
    // Decimal counts 0..95 may succeed. 96, the negatives and INT16_MAX must be refused.
    const int16_t ds[] = {0, 1, 31, 32, 33, 95, 96, -1, INT16_MIN, INT16_MAX};
    // The values take in zero of both signs, ±1e308, the smallest subnormal, NaN, both infinities
    // and one ordinary number.
    const double dv[] = {0.0, -0.0, 1e308, -1e308, 5e-324, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 123.456};
    for (int16_t w : widths)
        for (int16_t d : ds)
            for (double x : dv) {
                SCOPED_TRACE("w=" + std::to_string(w) + " d=" + std::to_string(d) + " x=" + std::to_string(x));
                Field a{size_t(w)}, b{size_t(w)}, c{size_t(w)}, e{size_t(w)};
                float fx = float(x);
                uint8_t st = 9;
                DUBL2ASCII(&x, w, d, a.p(), &st);
                EXPECT_TRUE(st == 0 || st == 1);
                if (st == 1) { EXPECT_TRUE(a.untouched()); }
                if (d < 0 || d > 95) { EXPECT_EQ(st, 1); }
                st = 9;
                REAL2ASCII(&fx, w, d, b.p(), &st);
                if (st == 1) { EXPECT_TRUE(b.untouched()); }
                if (d < 0 || d > 95) { EXPECT_EQ(st, 1); }
                st = 9;
                // DUBL2ASC and REAL2ASC take the value itself plus a position of 1. They are only
                // held to leaving the field untouched on failure.
                DUBL2ASC(x, w, d, c.p(), 1, &st);
                if (st == 1) { EXPECT_TRUE(c.untouched()); }
                st = 9;
                REAL2ASC(fx, w, d, e.p(), 1, &st);
                if (st == 1) { EXPECT_TRUE(e.untouched()); }
            }
    for (int16_t len : {int16_t(0), int16_t(1), int16_t(5), int16_t(64), int16_t(-1), int16_t(INT16_MIN)})
        for (int16_t b : bases)
            for (double x : dv) {
                SCOPED_TRACE("len=" + std::to_string(len) + " b=" + std::to_string(b) + " x=" + std::to_string(x));
                // Lengths of 0 and below get a zero-byte field. On success the reported written
                // count must lie within 0..len.
                Field a(len > 0 ? size_t(len) : 0), c(len > 0 ? size_t(len) : 0);
                float fx = float(x);
                int16_t written = 777;
                uint8_t st = 9;
                DBL2MASCII(&x, b, len, a.p(), &written, &st);
                EXPECT_TRUE(st == 0 || st == 1);
                if (b < 2 || b > 72 || len < 0) { EXPECT_EQ(st, 1); }
                if (st == 0) { EXPECT_TRUE(written >= 0 && written <= len); }
                st = 9;
                SGL2MASCII(&fx, b, len, c.p(), &written, &st);
                if (b < 2 || b > 72 || len < 0) { EXPECT_EQ(st, 1); }
                st = 9;
                // A null pointer for the written count must not stop DBL2MASCII. Its status is not
                // checked.
                DBL2MASCII(&x, b, len, a.p(), nullptr, &st);
            }
    // Null fields, values and widths below 0.
    uint8_t st = 9;
    // Sound values and an 8-byte field, so each row below fails for its one bad argument.
    double x = 1;
    float fx = 1;
    int16_t cnt = 9, written = 9;
    Field f(8);
    // `fails` captures st directly, so each call writes the status it checks.
    const auto fails = [&](const char* what, const std::function<void()>& call) {
        st = 9;
        call();
        EXPECT_EQ(st, 1) << what;
    };
    fails("LONG2ASCII null", [&] { LONG2ASCII(1, 8, 10, nullptr, &st); });
    fails("UNSL2ASCII null", [&] { UNSL2ASCII(1, 8, 10, nullptr, &st); });
    fails("DUBL2ASCII value", [&] { DUBL2ASCII(nullptr, 8, 2, f.p(), &st); });
    fails("DUBL2ASCII field", [&] { DUBL2ASCII(&x, 8, 2, nullptr, &st); });
    fails("REAL2ASCII value", [&] { REAL2ASCII(nullptr, 8, 2, f.p(), &st); });
    fails("DBL2MASCII value", [&] { DBL2MASCII(nullptr, 10, 8, f.p(), &written, &st); });
    fails("DBL2MASCII field", [&] { DBL2MASCII(&x, 10, 8, nullptr, &written, &st); });
    fails("SGL2MASCII value", [&] { SGL2MASCII(nullptr, 10, 8, f.p(), &written, &st); });
    fails("SGL2MASCII field", [&] { SGL2MASCII(&fx, 10, 8, nullptr, &written, &st); });
    // Each bad width goes to every formatter. The four status-free calls at the end are checked
    // only by f staying untouched.
    for (int16_t w : bad_lengths16()) {
        fails("LONG2ASCII width", [&] { LONG2ASCII(1, w, 10, f.p(), &st); });
        fails("UNSL2ASCII width", [&] { UNSL2ASCII(1, w, 10, f.p(), &st); });
        fails("DUBL2ASCII width", [&] { DUBL2ASCII(&x, w, 2, f.p(), &st); });
        fails("REAL2ASCII width", [&] { REAL2ASCII(&fx, w, 2, f.p(), &st); });
        fails("LONG2ASC width", [&] { LONG2ASC(1, w, 10, f.p(), 1, &st); });
        fails("DUBL2ASC width", [&] { DUBL2ASC(1, w, 2, f.p(), 1, &st); });
        FORMATDEC(1, w, f.p());
        FORMDEC(1, w, f.p());
        USL2MINDA(1, w, f.p(), &cnt);
        USL2MNDA(1, 1, w, f.p(), &cnt);
    }
    for (int16_t pos : kPositions) {
        fails("LONG2ASC pos", [&] { LONG2ASC(1, 8, 10, f.p(), pos, &st); });
        fails("UNSL2ASC pos", [&] { UNSL2ASC(1, 8, 10, f.p(), pos, &st); });
        fails("DUBL2ASC pos", [&] { DUBL2ASC(1, 8, 2, f.p(), pos, &st); });
        fails("REAL2ASC pos", [&] { REAL2ASC(1, 8, 2, f.p(), pos, &st); });
        USL2MNDA(1, pos, 8, f.p(), &cnt);
    }
    EXPECT_TRUE(f.untouched());
    fails("LONG2ASC null", [&] { LONG2ASC(1, 8, 10, nullptr, 1, &st); });
    fails("REAL2ASC null", [&] { REAL2ASC(1, 8, 2, nullptr, 1, &st); });
    // Null fields for the status-free formatters, and null count pointers, must just return.
    FORMATDEC(1, 8, nullptr);
    FORMDEC(INT32_MIN, 8, nullptr);
    USL2MINDA(1, 8, nullptr, &cnt);
    USL2MINDA(1, 8, f.p(), nullptr);
    USL2MNDA(1, 1, 8, nullptr, nullptr);
    // Exact fields of every width for the status-free formatters.
    for (int16_t w : {int16_t(0), int16_t(1), int16_t(10), int16_t(11)})
        for (int32_t v : {0, INT32_MIN, INT32_MAX}) {
            // Widths 0, 1, 10 and 11 bracket the 10 digits of the largest uint32_t value,
            // 4294967295.
            Field a{size_t(w)}, b{size_t(w)}, c{size_t(w)};
            FORMATDEC(v, w, a.p());
            USL2MINDA(uint32_t(v), w, b.p(), &cnt);
            // USL2MINDA must report a count of 1..10 for every width, even width 0.
            EXPECT_TRUE(cnt >= 1 && cnt <= 10);
            USL2MNDA(uint32_t(v), 1, w, c.p(), &cnt);
        }
    // Special values.
    EXPECT_EQ(DSPECTYP(nullptr), VQ34_SPEC_NAN);
    (void)RSPECTYP(nullptr);
    // Codes 4 and 255 must leave both outputs at 7. Codes 0..3 may write them. A null output must
    // be taken for every code.
    for (int code : {0, 1, 2, 3, 4, 255}) {
        DSPECGET(uint8_t(code), nullptr);
        RSPECGET(uint8_t(code), nullptr);
        double d = 7;
        float g = 7;
        DSPECGET(uint8_t(code), &d);
        RSPECGET(uint8_t(code), &g);
        if (code > 3) {
            EXPECT_EQ(d, 7);
            EXPECT_EQ(g, 7);
        }
    }
    // Called once with no check. It only has to return.
    INI_SSRN();
}

// ---- Buffers ---------------------------------------------------------------
TEST(SweepLocal, BufferHelpersDoNothingForBadCountsAndNulls) {
    // a is filled with 'a' and b with 'b'. Every bad-count row must leave both byte for byte as
    // they started.
    Field a(8, 'a'), b(8, 'b');
    int16_t cnt = 77;
    std::vector<Row> rows;
    const int16_t bad16[] = {-1, INT16_MIN};
    const int32_t bad32[] = {-1, INT32_MIN};
    for (int16_t n : bad16) {
        std::string s = " n=" + std::to_string(n);
        // n is captured by value because the rows run only after the loop, once n's scope has
        // ended. Everything else is captured by reference.
        rows.push_back({"MOVEBYTES" + s, [&, n] { MOVEBYTES(a.p(), n, b.p()); }});
        rows.push_back({"MOVBYTES" + s, [&, n] { MOVBYTES(a.p(), n, b.p()); }});
        rows.push_back({"MOVCHARS" + s, [&, n] { MOVCHARS(a.p(), 1, n, b.p(), 1); }});
        rows.push_back({"MOVCHARS pos" + s, [&, n] { MOVCHARS(a.p(), n, 4, b.p(), n); }});
        rows.push_back({"MOVETRUNC" + s, [&, n] { MOVETRUNC(a.p(), n, b.p(), n); }});
        rows.push_back({"MOVTRUNC" + s, [&, n] { MOVTRUNC(a.p(), n, 4, b.p(), n, 4); }});
        rows.push_back({"MOVTRUNC len" + s, [&, n] { MOVTRUNC(a.p(), 1, n, b.p(), 1, n); }});
        rows.push_back({"MOVESPFILL" + s, [&, n] { MOVESPFILL(a.p(), 4, b.p(), n); }});
        rows.push_back({"MOVSPFIL" + s, [&, n] { MOVSPFIL(a.p(), n, 4, b.p(), n, 4); }});
        rows.push_back({"MOVSPFIL len" + s, [&, n] { MOVSPFIL(a.p(), 1, 4, b.p(), 1, n); }});
        rows.push_back({"MOVESTRIP" + s, [&, n] { MOVESTRIP(a.p(), n, b.p(), n, &cnt); }});
        rows.push_back({"MOVSTRIP" + s, [&, n] { MOVSTRIP(a.p(), 4, b.p(), n, &cnt); }});
        rows.push_back({"FILLASCII" + s, [&, n] { FILLASCII(b.p(), n, 'x'); }});
        rows.push_back({"FILLASC" + s, [&, n] { FILLASC(b.p(), n, 4, 'x'); }});
        rows.push_back({"FILLASC count" + s, [&, n] { FILLASC(b.p(), 1, n, 'x'); }});
        rows.push_back({"FILLBUFF" + s, [&, n] { FILLBUFF(b.p(), n, 4, 'x'); }});
        rows.push_back({"FILLBUFF last" + s, [&, n] { FILLBUFF(b.p(), 5, n, 'x'); }});
        // This row ignores n. It passes first 5 and last 2, a reversed range.
        rows.push_back({"FILLBUFF reversed" + s, [&] { FILLBUFF(b.p(), 5, 2, 'x'); }});
        rows.push_back({"FILLSPAC" + s, [&, n] { FILLSPAC(b.p(), n, 4); }});
        rows.push_back({"FILLSPAC count" + s, [&, n] { FILLSPAC(b.p(), 1, n); }});
        rows.push_back({"BLANKBUFF" + s, [&, n] { BLANKBUFF(b.p(), n); }});
        rows.push_back({"BLANKBUF" + s, [&, n] { BLANKBUF(b.p(), n); }});
        // ALLBLANK is compared with itself, so only a repeatable result and a clean return are
        // required.
        rows.push_back({"ALLBLANK pos" + s, [&, n] { EXPECT_EQ(ALLBLANK(b.p(), n, 4), ALLBLANK(b.p(), n, 4)); }});
        // ALLBLANKS must answer 1 for a bad count even though b holds no blanks.
        rows.push_back({"ALLBLANKS" + s, [&, n] { EXPECT_EQ(ALLBLANKS(b.p(), n), 1); }});
        // Required answers for bad counts: COMPBYTES 0, COMPBYTE 2, COMPCHARS 1 and COMPCHAR
        // (length form) 0.
        rows.push_back({"COMPBYTES" + s, [&, n] { EXPECT_EQ(COMPBYTES(a.p(), n, b.p(), n), 0); }});
        rows.push_back({"COMPBYTE" + s, [&, n] { EXPECT_EQ(COMPBYTE(a.p(), 4, b.p(), n), 2); }});
        rows.push_back({"COMPCHARS" + s, [&, n] { EXPECT_EQ(COMPCHARS(a.p(), n, b.p(), 4), 1); }});
        rows.push_back({"COMPCHAR pos" + s, [&, n] { (void)COMPCHAR(a.p(), n, 4, b.p(), n, 4); }});
        rows.push_back({"COMPCHAR len" + s, [&, n] { EXPECT_EQ(COMPCHAR(a.p(), 1, n, b.p(), 1, n), 0); }});
        rows.push_back({"USL2MNDA" + s, [&, n] { USL2MNDA(5, 1, n, b.p(), &cnt); }});
    }
    // The word and shift calls take 32-bit counts, so they get their own negative pair.
    for (int32_t n : bad32) {
        std::string s = " n=" + std::to_string(n);
        rows.push_back({"MOVEWORDS" + s, [&, n] { MOVEWORDS(a.p(), n, b.p()); }});
        rows.push_back({"MOVEWRDS" + s, [&, n] { MOVEWRDS(a.p(), n, b.p()); }});
        rows.push_back({"SHIFTWORDS n" + s, [&, n] { SHIFTWORDS(b.p(), n, 1); }});
        rows.push_back({"SHFTWRDS n" + s, [&, n] { SHFTWRDS(b.p(), n, 1); }});
    }
    // After every row has run, a and b must still match their starting contents.
    run_rows(rows);
    EXPECT_TRUE(a.untouched());
    EXPECT_TRUE(b.untouched());

    // Null pointers with counts that would otherwise do work.
    std::vector<Row> nulls = {
        {"MOVEBYTES src", [&] { MOVEBYTES(nullptr, 4, b.p()); }},
        {"MOVEBYTES dst", [&] { MOVEBYTES(a.p(), 4, nullptr); }},
        {"MOVCHARS", [&] { MOVCHARS(nullptr, 1, 4, nullptr, 1); }},
        {"MOVEWORDS", [&] { MOVEWORDS(nullptr, 2, b.p()); }},
        {"MOVEWRDS", [&] { MOVEWRDS(a.p(), 2, nullptr); }},
        {"MOVETRUNC", [&] { MOVETRUNC(nullptr, 4, b.p(), 4); }},
        {"MOVTRUNC", [&] { MOVTRUNC(a.p(), 1, 4, nullptr, 1, 4); }},
        {"MOVESPFILL src", [&] {
             // A fresh 4-byte field, so the blanking below is seen on its own.
             Field d(4);
             // With a null source and length 4, MOVESPFILL fills all 4 destination bytes with
             // blanks.
             MOVESPFILL(nullptr, 4, d.p(), 4);  // no source: the field is blanked
             EXPECT_EQ(d.text(), "    ");
         }},
        {"MOVESPFILL dst", [&] { MOVESPFILL(a.p(), 4, nullptr, 4); }},
        {"MOVSPFIL", [&] { MOVSPFIL(nullptr, 1, 4, nullptr, 1, 4); }},
        {"MOVESTRIP", [&] { MOVESTRIP(nullptr, 4, nullptr, 4, nullptr); }},
        {"MOVESTRIP count", [&] { MOVESTRIP(a.p(), 4, nullptr, 4, &cnt); }},
        {"MOVSTRIP", [&] { MOVSTRIP(a.p(), 4, nullptr, 4, nullptr); }},
        {"FILLASCII", [&] { FILLASCII(nullptr, 4, 'x'); }},
        {"FILLASC", [&] { FILLASC(nullptr, 1, 4, 'x'); }},
        {"FILLBUFF", [&] { FILLBUFF(nullptr, 1, 4, 'x'); }},
        {"FILLSPAC", [&] { FILLSPAC(nullptr, 1, 4); }},
        {"BLANKBUFF", [&] { BLANKBUFF(nullptr, 4); }},
        {"BLANKBUF", [&] { BLANKBUF(nullptr, 4); }},
        {"ALLBLANKS", [&] { (void)ALLBLANKS(nullptr, 4); }},
        {"ALLBLANK", [&] { (void)ALLBLANK(nullptr, 1, 4); }},
        {"COMPBYTES", [&] { EXPECT_EQ(COMPBYTES(nullptr, 4, nullptr, 4), 0); }},
        {"COMPBYTE", [&] { (void)COMPBYTE(a.p(), 4, nullptr, 4); }},
        {"COMPCHARS", [&] { (void)COMPCHARS(nullptr, 4, b.p(), 4); }},
        {"COMPCHAR", [&] { (void)COMPCHAR(nullptr, 1, 4, nullptr, 1, 4); }},
        {"SHIFTWORDS", [&] { SHIFTWORDS(nullptr, 4, 1); }},
        {"SHFTWRDS", [&] { SHFTWRDS(nullptr, 4, -1); }},
        {"trim_string", [&] { trim_string(nullptr); }},
        {"OKNXTLST", [&] { (void)OKNXTLST(INT16_MIN); (void)OKNXTLST(INT16_MAX); }},
        {"COPYRIGHTMES no writer", [&] { COPYRIGHTMES(nullptr, 40, "x"); }},
        {"COPYRIGHTMES bad length", [&] { COPYRIGHTMES([](const char*) { return 0; }, -1, nullptr); }},
        {"COPYRIGHTMES min length", [&] { COPYRIGHTMES([](const char*) { return 0; }, INT16_MIN, "t"); }},
        {"COPYRIGHTMES huge title", [&] {
             // The title is 32767 bytes, passed with length INT16_MAX.
             Field title(32767, 't');
             // The writer fails (-1) for any line of 400 characters or more, so a huge title meets
             // a failing writer unless it is cut shorter.
             COPYRIGHTMES([](const char* s) { return int(std::strlen(s) < 400 ? 0 : -1); }, INT16_MAX, title.p());
         }},
        {"vq34_sleep", [&] { vq34_sleep(0); }},
        {"flush_io", [&] {
             // flush_io must return 0 both for a null stream and for stderr.
             EXPECT_EQ(flush_io(nullptr), 0);
             EXPECT_EQ(flush_io(stderr), 0);
         }},
        {"COPY_RIGHT", [&] {
             // COPY_RIGHT takes (length, title). A negative length, INT16_MIN, an exact 3-byte
             // title and length 0 must all just return.
             COPY_RIGHT(-1, nullptr);
             COPY_RIGHT(INT16_MIN, "x");
             Field title = exact("abc");
             COPY_RIGHT(3, title.p());
             COPY_RIGHT(0, title.p());
         }},
    };
    run_rows(nulls);
    EXPECT_TRUE(a.untouched());
    EXPECT_TRUE(b.untouched());

    // Shifts by up to twice the array, in an exact-size area of n + |s| words
    // (the caller owns the words the shift moves into).
    for (int32_t sh : {1, -1, 3, -3, 4, -4, 8, -8}) {
        // Four 2-byte words, each "AB", are shifted in every case.
        const int32_t n = 4;
        // The area holds n + |sh| words of 2 bytes. For sh=-3 that is 7 words, 14 bytes.
        const size_t words = size_t(n + (sh < 0 ? -sh : sh));
        Field w(words * 2, 'w');
        // For a negative shift the array starts |sh| words in, leaving room toward lower addresses
        // (byte 6 when sh=-3). For a positive shift it starts at byte 0 with room after it.
        char* arr = w.p() + (sh < 0 ? -sh * 2 : 0);
        for (int i = 0; i < n; ++i) std::memcpy(arr + 2 * i, "AB", 2);
        SHIFTWORDS(arr, n, sh);
        std::string got = w.text();
        if (sh > 0) {
            // For sh>0 the first min(sh, n) words become zero bytes and the array appears from
            // word sh. For sh=8 the area is 12 words: bytes 0..7 are zero and "ABABABAB" starts at
            // byte 16.
            EXPECT_EQ(got.substr(0, size_t(2 * std::min(sh, n))), std::string(size_t(2 * std::min(sh, n)), '\0')) << sh;
            EXPECT_EQ(got.substr(size_t(2 * sh), 2 * n), "ABABABAB") << sh;
        } else {
            // For a negative shift the four words must land at the very start of the area.
            EXPECT_EQ(got.substr(0, 2 * n), "ABABABAB") << sh;
        }
        Field w2(words * 2, 'w');
        char* arr2 = w2.p() + (sh < 0 ? -sh * 2 : 0);
        for (int i = 0; i < n; ++i) std::memcpy(arr2 + 2 * i, "AB", 2);
        SHFTWRDS(arr2, n, sh);
        // SHFTWRDS must produce the same bytes as SHIFTWORDS, over the whole area.
        EXPECT_EQ(w2.text(), got);
    }
    // A long stretch of blanks for trim_string and a huge field comparison.
    std::string blanks(1000, ' ');
    // A string of 1000 blanks is trimmed in place to the empty string.
    trim_string(blanks.data());
    EXPECT_STREQ(blanks.c_str(), "");
    Field big(32767, ' ');
    EXPECT_EQ(ALLBLANKS(big.p(), 32767), 1);
    // Comparing against a length of 0 gives 0, even with 32767 bytes on the other side.
    EXPECT_EQ(COMPCHARS(big.p(), 32767, a.p(), 0), 0);
}

// ---- Record identifiers, last error, message texts, allocator ---------------
TEST(SweepLocal, IdentifierHelpersAndAllocatorTakeExtremes) {
    // Each identifier is checked with five server indexes.
    for (int32_t id : {0, -1, INT32_MIN, INT32_MAX, 0x7FE00000}) {
        // The index read from any identifier lies within 0..DA_MAX_SERVER_INDEX.
        EXPECT_GE(DaGetServerIndex(id), 0);
        EXPECT_LE(DaGetServerIndex(id), DA_MAX_SERVER_INDEX);
        // DaGetRecordId strips the index, so reading it back gives 0.
        EXPECT_EQ(DaGetServerIndex(DaGetRecordId(id)), 0);
        for (int16_t ix : {int16_t(0), int16_t(-1), int16_t(INT16_MIN), int16_t(INT16_MAX), int16_t(1024)}) {
            int32_t e = DaEmbedServerIndex(id, ix);
            // Only the low 10 bits of ix are kept. 1024 and INT16_MIN give 0, while -1 and
            // INT16_MAX give 1023.
            EXPECT_EQ(DaGetServerIndex(e), ix & 0x3FF);
        }
    }
    // Requests too large to serve must return null. The sanitizer option at the top makes this
    // hold under the address sanitizer too.
    EXPECT_EQ(DaMalloc(SIZE_MAX), nullptr);
    EXPECT_EQ(DaCalloc(SIZE_MAX, 2), nullptr);
    // 2 × (SIZE_MAX/2 + 1) wraps to 0 in size_t, so DaCalloc must catch the overflow rather than
    // hand back a small block.
    EXPECT_EQ(DaCalloc(2, SIZE_MAX / 2 + 1), nullptr);
    void* p = DaMalloc(16);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 16);
    // A failed DaRealloc must leave p allocated. The write at byte 15 and the DaFree below depend
    // on that.
    EXPECT_EQ(DaRealloc(p, SIZE_MAX), nullptr);
    static_cast<char*>(p)[15] = 2;  // still ours
    DaFree(p);
    // Whatever DaMalloc(0) returns must be accepted by DaFree.
    void* z = DaMalloc(0);
    DaFree(z);
    void* q = DaRealloc(nullptr, 8);
    EXPECT_NE(q, nullptr);
    // Memory from DaRealloc(nullptr, 8) is released through DB34FREE. Both free calls must also
    // take null.
    DB34FREE(q);
    DaFree(nullptr);
    DB34FREE(nullptr);
    // DaSetLastError returns 1 and stores the value as given, INT32_MIN included. Resetting to 0
    // leaves no error behind.
    EXPECT_EQ(DaSetLastError(INT32_MIN), 1);
    EXPECT_EQ(DaGetLastError(), INT32_MIN);
    DaSetLastError(0);
}

// ERRMESS must fit any code and any arguments into a 78-byte field.
TEST(SweepLocal, ErrmessTakesAnyCodeIntoAnExactField) {
    // Every library code, the server codes that carry a record, and extremes;
    // with arguments that would be out of range for any "%d".
    std::vector<int16_t> codes = {0, 1, -1, -3, -4, -21, -999, -1062, -1999, -2000, -2999, -3000, INT16_MIN, INT16_MAX};
// Each entry of VQ34_DA_STATUS_TABLE adds its code to the list.
#define VQ34_SWEEP_CODE(name, code, text) codes.push_back(int16_t(code));
    VQ34_DA_STATUS_TABLE(VQ34_SWEEP_CODE)
#undef VQ34_SWEEP_CODE
    const int32_t args[] = {0, -1, INT32_MIN, INT32_MAX, 1024, 65535};
    for (int16_t c : codes)
        for (int32_t a : args) {
            SCOPED_TRACE("code=" + std::to_string(c) + " arg=" + std::to_string(a));
            ERRBLOCK eb{c, a, a};
            // 78 bytes: up to 77 characters plus a terminator. The checks require len to be 0..77
            // and text[len] to be the terminator.
            Field text(78);
            int16_t len = 777;
            ERRMESS(&eb, text.p(), &len);
            EXPECT_GE(len, 0);
            EXPECT_LE(len, 77);
            EXPECT_EQ(text.p()[len], '\0');
            // ERRMESS must not alter the code in the block it reads.
            EXPECT_EQ(eb.code, c);
        }
    ERRBLOCK eb{-1001, 5, 0};
    Field text(78);
    int16_t len = 777;
    // Every mix of null block, null text and null length must just return.
    ERRMESS(nullptr, text.p(), &len);
    ERRMESS(&eb, nullptr, &len);
    ERRMESS(&eb, text.p(), nullptr);
    ERRMESS(nullptr, nullptr, nullptr);
}

}  // namespace

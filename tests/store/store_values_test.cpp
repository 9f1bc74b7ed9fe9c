// Values of the record store: conversions between every kind of field and
// the asked data type (range errors included), status words and times,
// occurrences, and the list forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "store/store.h"

using namespace vq34::store;

namespace {

// Checks the record store's value layer against a definition with one field of each kind, loaded
// into a fresh Store with a fixed clock for every test. The conversion test writes a value of one
// data type to a field of record 10, reads it back as another, and compares the status codes and
// the members show() prints. The other tests cover status words and change times, text-size
// limits, errors that name the record, field and occurrence, list calls that stop at the first
// failure, and reading, writing, inserting and deleting occurrences in area R, which F_REP and
// F_REPT share.
const char* kDb = R"(
definition AllDef id=5
    field F_SHORT  short
    field F_LONG   long
    field F_FLOAT  float
    field F_DOUBLE double
    field F_TS     ts
    field F_XTS    xts
    field F_XUST   xust
    field F_RECID  recid
    field F_RECFT  recft
    field F_CHAR   char(6)
    field F_TEXT   text(10)
    field F_DST    double+st
    field F_REP    long  occurs=5 area=R
    field F_REPT   char(4)    area=R
end
record A AllDef id=10
end
record B AllDef id=11
end
)";

// 1 January 2026 00:00:00 UTC.
constexpr int64_t kNow = 1767225600LL * 1000000;

// gtest builds a new fixture for each test, so every test starts from the loaded text with no
// values written, and unwritten fields read as zero; the list and occurrence tests rely on this.
struct StoreFixture : ::testing::Test {
    Store s;
    void SetUp() override {
        std::string err;
        // A failed load prints err and, being fatal in SetUp, keeps the test body from running.
        ASSERT_TRUE(s.load_text(kDb, "all.db", &err)) << err;
        // kNow is in microseconds (seconds times 1000000) and is returned on every call, so change
        // times read back are fixed, 631584000 in cycle 31 below.
        s.set_clock([] { return kNow; });
    }
    // The tag is the field part of a Ref and the field argument of the occurrence calls.
    int32_t tag(const char* n) { return s.find_field_tag(n); }
};

// Each builder sets only the type code and the members that code uses, matching the cases of
// show(); every other member keeps Value's default.
Value I(int16_t t, int32_t i) { Value v; v.type = t; v.i = i; return v; }
Value D(int16_t t, double d) { Value v; v.type = t; v.d = d; return v; }
// F always uses type -5, the one type whose value show() takes from f.
Value F(float f) { Value v; v.type = -5; v.f = f; return v; }
Value T(int16_t t, int32_t a, int32_t b) { Value v; v.type = t; v.t[0] = a; v.t[1] = b; return v; }
Value S(int16_t t, const char* s) { Value v; v.type = t; v.text = s; return v; }
// R puts a record id in i and a field tag in ft, the pair type -2 carries.
Value R(int16_t t, int32_t id, int32_t ft) { Value v; v.type = t; v.i = id; v.ft = ft; return v; }

// The members of a value that its type uses, as text.
std::string show(const Value& v) {
    char b[128];
    // Types are grouped by the members they use; %.9g and %.17g print a float or double with
    // enough digits to round-trip, which is why 0.1 stored through F_FLOAT shows as
    // 0.10000000149011612. Any code not listed, every positive one included, prints as quoted
    // text.
    switch (v.type) {
    case -1: std::snprintf(b, sizeof b, "id %d", v.i); return b;
    case -2: std::snprintf(b, sizeof b, "id %d ft %d", v.i, v.ft); return b;
    case -3: case -4: case -7: return std::to_string(v.i);
    case -5: std::snprintf(b, sizeof b, "%.9g", double(v.f)); return b;
    case -6: std::snprintf(b, sizeof b, "%.17g", v.d); return b;
    case -8: case -17: std::snprintf(b, sizeof b, "%d,%d", v.t[0], v.t[1]); return b;
    case -12: std::snprintf(b, sizeof b, "%.17g w %d,%d", v.d, v.w[0], v.w[1]); return b;
    case -16: case -21:
        std::snprintf(b, sizeof b, "%.17g w %d,%d t %d,%d", v.d, v.w[0], v.w[1], v.t[0], v.t[1]);
        return b;
    default: return "'" + v.text + "'";
    }
}

// One row of the conversion table: a value written to the named field of record 10, then the type
// to read it back as and what that read must give.
struct Case {
    const char* field;
    Value w;          // written
    int16_t wcode;    // status of the write
    int16_t rtype;    // type read back (0: no read)
    int16_t rcode;    // status of the read
    const char* got;  // show() of the value read
};

// Numbers going to integer types round half away from zero: 3.75 gives 4, -2.5 gives -3 and float
// 2.5 gives 3. Out-of-range values and NaN give kValueRange instead, e.g. 40000 as type -3 and 3e9
// as -4, while -32768 and 2147483647 are accepted at the edges.
TEST_F(StoreFixture, ConversionsBetweenTypes) {
    // long_tag is the field part of the R() rows; 0x7777 names no field and gives kNoField.
    const int32_t long_tag = tag("F_LONG");
    // Writing the text "b f_long" must read back as record 11 with F_LONG's tag, so names are
    // matched without regard to case.
    const std::string recft = "id 11 ft " + std::to_string(long_tag);
    // Numbers in text may have blanks around them but must not be empty or hold other characters.
    // A read into a positive type n gives text padded to n: -12345 fits 6 but 1234567 does not,
    // and a double too long for the width takes exponent form, 123456789.0 becoming '1e+08 '. Text
    // longer than char(6) is refused unless the excess is blanks, and a read into width 2 cuts
    // 'WXYZ' to 'WX'.
    const Case cases[] = {
        // numbers between numbers: rounding, range checks
        {"F_DOUBLE", D(-6, 3.75), 0, -3, 0, "4"},
        {"F_DOUBLE", D(-6, -2.5), 0, -4, 0, "-3"},
        {"F_DOUBLE", D(-6, 40000.0), 0, -3, kValueRange, ""},
        {"F_DOUBLE", D(-6, 1e39), 0, -5, kValueRange, ""},
        {"F_DOUBLE", D(-6, 3e9), 0, -4, kValueRange, ""},
        {"F_DOUBLE", D(-6, NAN), 0, -4, kValueRange, ""},
        {"F_SHORT", I(-4, 40000), kValueRange, 0, 0, ""},
        {"F_SHORT", I(-4, -32768), 0, -6, 0, "-32768"},
        {"F_SHORT", I(-3, 77), 0, -5, 0, "77"},
        {"F_LONG", D(-6, 2147483648.0), kValueRange, 0, 0, ""},
        {"F_LONG", D(-6, 2147483647.0), 0, -4, 0, "2147483647"},
        {"F_LONG", I(-4, 70000), 0, -3, kValueRange, ""},
        {"F_FLOAT", D(-6, 1e39), kValueRange, 0, 0, ""},
        {"F_FLOAT", D(-6, 0.1), 0, -6, 0, "0.10000000149011612"},
        {"F_FLOAT", F(2.5f), 0, -4, 0, "3"},
        // numbers and text
        {"F_LONG", S(8, "  42    "), 0, -4, 0, "42"},
        {"F_LONG", S(8, "4x"), kBadText, 0, 0, ""},
        {"F_LONG", S(8, "        "), kBadText, 0, 0, ""},
        {"F_LONG", I(-4, 1234567), 0, 6, kValueRange, ""},
        {"F_LONG", I(-4, -12345), 0, 6, 0, "'-12345'"},
        {"F_DOUBLE", D(-6, 1234.5), 0, 6, 0, "'1234.5'"},
        {"F_DOUBLE", D(-6, 123456789.0), 0, 6, 0, "'1e+08 '"},
        {"F_CHAR", D(-6, 1.5), 0, -6, 0, "1.5"},
        {"F_CHAR", D(-6, 0.1), 0, 6, 0, "'0.1   '"},
        {"F_CHAR", S(10, "ABCDEFG"), kValueRange, 0, 0, ""},
        {"F_CHAR", S(10, "ABC       "), 0, 6, 0, "'ABC   '"},
        {"F_CHAR", S(4, "WXYZ"), 0, 2, 0, "'WX'"},
        {"F_CHAR", S(6, "12E3"), 0, -3, 0, "12000"},
        {"F_CHAR", S(6, "99999"), 0, -3, kValueRange, ""},
        {"F_CHAR", S(6, "ABC"), 0, -4, kBadText, ""},
        {"F_TEXT", S(-22, "hello"), 0, 8, 0, "'hello   '"},
        {"F_TEXT", S(-22, "hello world"), kValueRange, 0, 0, ""},
        // times
        {"F_XTS", T(-8, 0, 18), 0, -17, 0, "63072000,0"},
        {"F_XTS", T(-17, 63072000, 500000), 0, -8, 0, "5,18"},
        {"F_XTS", T(-8, 1262304000, 18), kValueRange, 0, 0, ""},
        {"F_XTS", T(-8, -1, 0), 0, -17, 0, "0,0"},
        {"F_XUST", T(-17, 100, 0), 0, -8, kValueRange, ""},
        {"F_XUST", T(-17, 100, 1000000), kValueRange, 0, 0, ""},
        {"F_XUST", T(-17, 1767225600, 250000), 0, 30, 0, "'01-JAN-2026 00:00:00.250000   '"},
        {"F_XTS", S(22, "12-dec-2026 06:00"), 0, 22, 0, "'12-DEC-2026 06:00:00.0'"},
        {"F_XTS", S(22, "12-DEC-2026 25:00"), kBadText, 0, 0, ""},
        {"F_XTS", S(22, "12-DEC-2026 06:00"), 0, 11, kValueRange, ""},
        {"F_XTS", I(-4, 5), kTypeMismatch, 0, 0, ""},
        {"F_LONG", I(-4, 5), 0, -8, kTypeMismatch, ""},
        {"F_TS", I(-7, 100), 0, -7, 0, "100"},
        {"F_TS", I(-7, 100), 0, -4, 0, "100"},
        {"F_XTS", T(-8, 600, 30), 0, -7, 0, "600"},
        // record pointers
        {"F_RECID", I(-1, 11), 0, -2, 0, "id 11 ft 0"},
        {"F_RECID", I(-1, 11), 0, 6, 0, "'B     '"},
        {"F_RECID", I(-1, 0), 0, -1, 0, "id 0"},
        {"F_RECID", I(-1, 999), kNoTarget, 0, 0, ""},
        {"F_RECID", I(-1, -5), kValueRange, 0, 0, ""},
        {"F_RECID", I(-4, 11), kTypeMismatch, 0, 0, ""},
        {"F_RECID", S(3, "A  "), 0, -1, 0, "id 10"},
        {"F_RECID", S(4, "NONE"), kNameNotFound, 0, 0, ""},
        {"F_RECID", I(-1, 11), 0, -4, kTypeMismatch, ""},
        {"F_RECFT", R(-2, 11, long_tag), 0, 4, kValueRange, ""},
        {"F_RECFT", S(20, "b f_long"), 0, -2, 0, recft.c_str()},
        {"F_RECFT", R(-2, 11, 0x7777), kNoField, 0, 0, ""},
        {"F_RECFT", R(-2, 11, long_tag), 0, -1, 0, "id 11"},
        {"F_RECFT", R(-2, 11, long_tag), 0, 12, 0, "'B F_LONG    '"},
        {"F_RECFT", I(-1, 10), 0, -2, 0, "id 10 ft 0"},
        // data-type codes
        {"F_LONG", I(0, 1), kBadType, 0, 0, ""},
        {"F_LONG", I(-4, 1), 0, 601, kBadType, ""},
        {"F_LONG", I(-25, 1), kBadType, 0, 0, ""},
    };
    // Rows run in order on the same record, so each read sees the value its own row just wrote; a
    // row whose write fails has rtype 0 because a read would see an earlier row's value.
    for (const Case& c : cases) {
        // The trace names the row in any failure message, as the loop keeps no row index.
        SCOPED_TRACE(std::string(c.field) + " written as " + std::to_string(c.w.type) + " (" + show(c.w) +
                     "), read as " + std::to_string(c.rtype));
        // Time rows: T(-8, 0, 18) read as -17 gives 63072000,0, and T(-17, 63072000, 500000) read
        // as -8 gives 5,18. A negative first part reads back as 0,0, a -17 second part of 1000000
        // is refused, and F_XUST read as type 30 gives 30 characters with microseconds. Date text
        // is upper-cased and completed to seconds, and an hour of 25 is kBadText.
        ERRBLOCK e = s.write({10, tag(c.field)}, c.w);
        EXPECT_EQ(e.code, c.wcode);
        // Rows with rtype 0 check only the write; the type-code rows show 0 and -25 refused on
        // write and 601 refused on read, each with kBadType.
        if (c.rtype == 0) continue;
        Value r;
        r.type = c.rtype;
        // 100 is the text size of the read, wide enough for every text row. Record-pointer rows:
        // id 0 is accepted, 999 gives kNoTarget and -5 gives kValueRange; the name 'A  ' is looked
        // up to id 10, and a text read gives the record's name, or 'B F_LONG' for a
        // record-and-field value, which does not fit width 4.
        e = s.read({10, tag(c.field)}, r, 100);
        EXPECT_EQ(e.code, c.rcode);
        // The value is compared only after a successful read; in error rows got is empty and
        // unused.
        if (c.rcode == 0) {
            EXPECT_EQ(show(r), c.got);
        }
    }
}

// The refused write of 99999 must leave 12 in place, so a failed conversion never partly
// overwrites a field.
TEST_F(StoreFixture, FailedWriteKeepsTheOldValue) {
    ASSERT_EQ(s.write({10, tag("F_SHORT")}, I(-3, 12)).code, 0);
    EXPECT_EQ(s.write({10, tag("F_SHORT")}, I(-4, 99999)).code, kValueRange);
    Value r;
    r.type = -3;
    ASSERT_EQ(s.read({10, tag("F_SHORT")}, r).code, 0);
    EXPECT_EQ(r.i, 12);
}

TEST_F(StoreFixture, StatusWordsAndTimesTravelWithTheValue) {
    // Type -12 carries a double and two status words; F_DST is defined double+st, so it keeps
    // them.
    Value w = D(-12, 2.0);
    w.w[0] = 7;
    w.w[1] = 8;
    ASSERT_EQ(s.write({10, tag("F_DST")}, w).code, 0);
    Value r;
    // Reading as -16 adds the change time in t, taken from the fixture's clock since the written
    // value had none.
    r.type = -16;
    ASSERT_EQ(s.read({10, tag("F_DST")}, r).code, 0);
    // The time of the change is the clock's: 1 January 2026 is 731 days into
    // cycle 31 (which starts in 2024).
    EXPECT_EQ(show(r), "2 w 7,8 t 631584000,31");
    // A plain write keeps the status words.
    ASSERT_EQ(s.write({10, tag("F_DST")}, D(-6, 3.0)).code, 0);
    // Value{} clears every member so nothing from the previous read shows up in the next show().
    r = Value{};
    r.type = -12;
    ASSERT_EQ(s.read({10, tag("F_DST")}, r).code, 0);
    EXPECT_EQ(show(r), "3 w 7,8");
    // A value with a time gives the time of the change; read back as XUST.
    Value wt = D(-16, 4.0);
    wt.t[0] = 100;  // 10 s into cycle 18
    wt.t[1] = 18;
    // F_DOUBLE has no status words in its definition, so the -21 read gives w 0,0; 100 in cycle 18
    // reads back as 63072010,0, that is 63072000 plus 10 s.
    ASSERT_EQ(s.write({10, tag("F_DOUBLE")}, wt).code, 0);
    r = Value{};
    r.type = -21;
    ASSERT_EQ(s.read({10, tag("F_DOUBLE")}, r).code, 0);
    EXPECT_EQ(show(r), "4 w 0,0 t 63072010,0");
    // A time part that is not a valid time is refused.
    wt.t[0] = 1262304000;
    // With 731 days giving 631584000, t[0] counts tenths of a second; 1262304000 is 1461 days of
    // them, refused here as in the F_XTS table row.
    EXPECT_EQ(s.write({10, tag("F_DOUBLE")}, wt).code, kValueRange);
}

TEST_F(StoreFixture, VariableTextIsBoundedByTheTextSize) {
    ASSERT_EQ(s.write({10, tag("F_TEXT")}, S(-22, "hello")).code, 0);
    Value r;
    r.type = -22;
    // The size argument bounds text reads: size 3 cuts 'hello' to 'hel' for -22, and -24 with size
    // 0 gives kTextSize.
    ASSERT_EQ(s.read({10, tag("F_TEXT")}, r, 3).code, 0);
    EXPECT_EQ(r.text, "hel");
    r = Value{};
    r.type = -24;
    EXPECT_EQ(s.read({10, tag("F_TEXT")}, r, 0).code, kTextSize);
    // A number that does not fit the text size is an error, not a cut number.
    ASSERT_EQ(s.write({10, tag("F_LONG")}, I(-4, 123456)).code, 0);
    r = Value{};
    r.type = -22;
    // 123456 has six digits against a size of 4, hence kValueRange.
    EXPECT_EQ(s.read({10, tag("F_LONG")}, r, 4).code, kValueRange);
}

TEST_F(StoreFixture, UnknownRecordFieldAndOccurrenceCarryTheRecord) {
    Value r;
    r.type = -4;
    // arg1 holds the record id, and arg2 the field tag or the occurrence number.
    ERRBLOCK e = s.read({77, tag("F_LONG")}, r);
    EXPECT_EQ(e.code, kNoRecord);
    EXPECT_EQ(e.arg1, 77);
    e = s.read({10, 0x5555}, r);
    EXPECT_EQ(e.code, kNoField);
    EXPECT_EQ(e.arg1, 10);
    EXPECT_EQ(e.arg2, 0x5555);
    // ft_make joins F_REP's field part with occurrence 6; a fresh record has 5 occurrences, so
    // arg2 names 6.
    e = s.read({10, ft_make(ft_field(tag("F_REP")), 6)}, r);
    EXPECT_EQ(e.code, kOccRange);
    EXPECT_EQ(e.arg1, 10);
    EXPECT_EQ(e.arg2, 6);
    // An occurrence on a field outside a repeat area.
    e = s.read({10, ft_make(ft_field(tag("F_LONG")), 2)}, r);
    EXPECT_EQ(e.code, kOccRange);
    // A definition record has no value fields.
    e = s.read({5, tag("F_LONG")}, r);
    EXPECT_EQ(e.code, kNoField);
}

TEST_F(StoreFixture, ListsStopAtTheFirstFailure) {
    // Record 12 does not exist, so the third write fails; done counts the 2 pairs written before
    // it, and the fourth pair is never tried.
    std::vector<Ref> refs = {{10, tag("F_LONG")}, {11, tag("F_DOUBLE")}, {12, tag("F_LONG")}, {10, tag("F_SHORT")}};
    std::vector<Value> vals = {I(-4, 5), D(-6, 6.5), I(-4, 7), I(-3, 8)};
    int16_t done = -1;
    ERRBLOCK e = s.write_list(refs, vals, &done);
    EXPECT_EQ(e.code, kNoRecord);
    EXPECT_EQ(e.arg1, 12);
    EXPECT_EQ(done, 2);
    std::vector<Value> out(4);
    // Each output slot asks for the type its value was written with.
    for (size_t k = 0; k < 4; ++k) out[k].type = vals[k].type;
    // With the third ref on record 11 the whole list reads; its F_LONG and record 10's F_SHORT
    // were never written and read as 0.
    refs[2].recid = 11;
    e = s.read_list(refs, out, {}, &done);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(out[0].i, 5);
    EXPECT_EQ(out[1].d, 6.5);
    EXPECT_EQ(out[2].i, 0);
    EXPECT_EQ(out[3].i, 0);
}

TEST_F(StoreFixture, OccurrenceReadsAndWrites) {
    const int32_t rep = tag("F_REP");
    int16_t done = -1;
    // Writes occurrences 2, 3 and 4 of F_REP; occurrence 1 stays unwritten and reads as 0.
    ASSERT_EQ(s.write_occs(10, rep, 2, {I(-4, 20), I(-4, 30), I(-4, 40)}, &done).code, 0);
    EXPECT_EQ(done, 3);
    std::vector<Value> out;
    // Occurrences 1 to 5 are read as -4 into out, with out[k] holding occurrence 1+k.
    ASSERT_EQ(s.read_occs(10, rep, 1, 5, -3, 0, out, &done).code, 0);
    ASSERT_EQ(done, 5);
    EXPECT_EQ(out[0].i, 0);
    EXPECT_EQ(out[1].i, 20);
    EXPECT_EQ(out[3].i, 40);
    // Past the count: what exists is read, then the missing occurrence is named.
    ERRBLOCK e = s.read_occs(10, rep, 4, 7, -4, 0, out, &done);
    EXPECT_EQ(e.code, kOccRange);
    EXPECT_EQ(e.arg2, 6);
    EXPECT_EQ(done, 2);
    // A write past the count writes nothing.
    e = s.write_occs(10, rep, 4, {I(-4, 1), I(-4, 2), I(-4, 3)}, &done);
    EXPECT_EQ(e.code, kOccRange);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(s.read_occs(10, rep, 4, 4, -4, 0, out, &done).code, 0);
    EXPECT_EQ(out[0].i, 40);
    // Bad ranges.
    EXPECT_EQ(s.read_occs(10, rep, 0, 2, -4, 0, out, &done).code, kArgRange);
    EXPECT_EQ(s.read_occs(10, rep, 3, 2, -4, 0, out, &done).code, kArgRange);
    // A field outside a repeat area has the one occurrence.
    ASSERT_EQ(s.read_occs(10, tag("F_LONG"), 1, 1, -4, 0, out, &done).code, 0);
    EXPECT_EQ(s.read_occs(10, tag("F_LONG"), 1, 2, -4, 0, out, &done).code, kOccRange);
}

TEST_F(StoreFixture, PerOccurrenceStatus) {
    const int32_t rep = tag("F_REP");
    int16_t done = 0;
    std::vector<ERRBLOCK> ebs;
    // Each occurrence gets its own status: 99999999 is written as occurrence 5, occurrence 6
    // fails, the overall code is the failure's, and done counts the 2 successes.
    ERRBLOCK e = s.write_occs_each(10, rep, 4, {I(-4, 1), I(-4, 99999999), I(-4, 3)}, ebs, &done);
    // Occurrences 4 and 5 are written; 6 is past the count.
    EXPECT_EQ(e.code, kOccRange);
    ASSERT_EQ(ebs.size(), 3u);
    EXPECT_EQ(ebs[0].code, 0);
    EXPECT_EQ(ebs[1].code, 0);
    EXPECT_EQ(ebs[2].code, kOccRange);
    EXPECT_EQ(done, 2);
    std::vector<Value> out;
    // Each occurrence is read with its own type: 4 as -4 and 5 as -3, which cannot hold 99999999.
    e = s.read_occs_each(10, rep, 4, 5, {-4, -3}, 0, {}, out, ebs, &done);
    EXPECT_EQ(e.code, kValueRange);
    EXPECT_EQ(ebs[0].code, 0);
    EXPECT_EQ(out[0].i, 1);
    EXPECT_EQ(ebs[1].code, kValueRange);
    // The failed slot still gets the requested type, with i left at 0.
    EXPECT_EQ(out[1].type, -3);
    EXPECT_EQ(out[1].i, 0);
}

TEST_F(StoreFixture, SeveralFieldsOverOneRange) {
    const int32_t rep = tag("F_REP"), rept = tag("F_REPT");
    int16_t done = 0, failed = -1;
    // values[k] lists the occurrences of fields[k] from occurrence 1; done counts occurrences and
    // failed stays 0 when every field is written.
    ASSERT_EQ(s.write_occs_multi(10, {rep, rept}, 1, {{I(-4, 1), I(-4, 2)}, {S(4, "ab"), S(4, "cd")}}, &done, &failed)
                  .code,
              0);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(failed, 0);
    std::vector<std::vector<Value>> out;
    // out[k] holds field k's occurrences: F_REPT read at width 4 pads 'cd' to 'cd  ', and F_REP
    // read as -6 gives 1.0.
    ASSERT_EQ(s.read_occs_multi(10, {rept, rep}, {4, -6}, {}, 1, 2, out, &done, &failed).code, 0);
    EXPECT_EQ(out[0][1].text, "cd  ");
    EXPECT_EQ(out[1][0].d, 1.0);
    // A bad second field writes nothing at all.
    ERRBLOCK e = s.write_occs_multi(10, {rep, 0x6666}, 1, {{I(-4, 9)}, {I(-4, 9)}}, &done, &failed);
    EXPECT_EQ(e.code, kNoField);
    EXPECT_EQ(failed, 2);
    ASSERT_EQ(s.read_occs_multi(10, {rep}, {-4}, {}, 1, 1, out, &done, &failed).code, 0);
    EXPECT_EQ(out[0][0].i, 1);
}

TEST_F(StoreFixture, InsertAndDeleteOccurrencesShiftTheWholeArea) {
    const int32_t rep = tag("F_REP"), rept = tag("F_REPT");
    int16_t done = 0;
    ASSERT_EQ(s.write_occs(10, rep, 1, {I(-4, 1), I(-4, 2), I(-4, 3), I(-4, 4), I(-4, 5)}, &done).code, 0);
    // Occurrence 2 of F_REPT lies in the same area R as the five F_REP values.
    ASSERT_EQ(s.write_occs(10, rept, 2, {S(4, "two")}, &done).code, 0);
    int16_t out3[3];
    // Insert one occurrence before 2 with values for both fields.
    ASSERT_EQ(s.insert_occs(10, rep, 2, 1, {0, rept}, {I(-4, 15), S(4, "new")}, out3).code, 0);
    // out3[1] is the new count, 6 here and 2 after the insert into the empty area; out3[0] and
    // out3[2] are both 2 for the one occurrence inserted at 2. With 0 in the field list, 15 lands
    // in F_REP, the field the call names.
    EXPECT_EQ(out3[0], 2);
    EXPECT_EQ(out3[1], 6);
    EXPECT_EQ(out3[2], 2);
    std::vector<Value> out;
    ASSERT_EQ(s.read_occs(10, rep, 1, 6, -4, 0, out, &done).code, 0);
    std::string seq;
    for (const Value& v : out) seq += std::to_string(v.i) + " ";
    // Old occurrences 2..5 moved to 3..6, so the count now exceeds occurs=5: each record keeps its
    // own count.
    EXPECT_EQ(seq, "1 15 2 3 4 5 ");
    ASSERT_EQ(s.read_occs(10, rept, 2, 3, 4, 0, out, &done).code, 0);
    // 'two' moved from occurrence 2 to 3 along with F_REP, as the insert shifts every field of
    // area R.
    EXPECT_EQ(out[0].text, "new ");
    EXPECT_EQ(out[1].text, "two ");
    // An insert whose value fails leaves the record unchanged.
    EXPECT_EQ(s.insert_occs(10, rep, 1, 1, {0}, {S(4, "zz")}, out3).code, kBadText);
    int n = 0;
    ASSERT_EQ(s.occurrence_count(10, rep, &n).code, 0);
    EXPECT_EQ(n, 6);
    // Delete 1..2, then everything; the area may be empty and grow again.
    ASSERT_EQ(s.delete_occs(10, rept, 1, 2, &done).code, 0);
    EXPECT_EQ(done, 2);
    ASSERT_EQ(s.read_occs(10, rep, 1, 1, -4, 0, out, &done).code, 0);
    EXPECT_EQ(out[0].i, 2);
    // Only 4 occurrences remain, so 3..5 is out of range and nothing is deleted; 1..4 then empties
    // the area.
    EXPECT_EQ(s.delete_occs(10, rep, 3, 5, &done).code, kOccRange);
    ASSERT_EQ(s.delete_occs(10, rep, 1, 4, &done).code, 0);
    ASSERT_EQ(s.occurrence_count(10, rep, &n).code, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s.read_occs(10, rep, 1, 1, -4, 0, out, &done).code, kOccRange);
    // Inserting 2 occurrences at 0 into the empty area, with no values, gives a count of 2.
    ASSERT_EQ(s.insert_occs(10, rep, 0, 2, {}, {}, out3).code, 0);
    EXPECT_EQ(out3[1], 2);
    // Other records keep their own count; plain fields cannot be repeated.
    ASSERT_EQ(s.occurrence_count(11, rep, &n).code, 0);
    // Record 11 was never changed and still has 5.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(s.insert_occs(10, tag("F_LONG"), 0, 1, {}, {}, out3).code, kNotRepeated);
    EXPECT_EQ(s.delete_occs(10, tag("F_LONG"), 1, 1, &done).code, kNotRepeated);
}

}  // namespace

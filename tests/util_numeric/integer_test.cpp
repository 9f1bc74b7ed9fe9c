// Integer text fields: parsing and formatting in bases 2..72, markers, bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "guarded_field.h"
#include "velquor34_api.h"

using vq34test::GuardedField;

namespace {

// The value every output starts with, so an unwritten result is visible.
constexpr int32_t kUntouched = 77;

struct LongCase {
    const char* text;
    int base;
    int status;
    int32_t value;  // expected value (kUntouched when the output must not change)
};

const LongCase kLongCases[] = {
    {"  -12", 10, 0, -12},
    {"12 ", 10, 1, kUntouched},
    {"1 2", 10, 1, kUntouched},
    {"   ", 10, 1, kUntouched},
    {"-", 10, 1, kUntouched},
    {"  +", 10, 1, kUntouched},
    {"+7", 10, 0, 7},
    {"- 7", 10, 1, kUntouched},
    {"0", 10, 0, 0},
    {"2147483647", 10, 0, INT32_MAX},
    {"2147483648", 10, 1, kUntouched},
    {"99999999999", 10, 1, kUntouched},
    {"-2147483647", 10, 0, -INT32_MAX},
    {"-2147483648", 10, 1, kUntouched},
    {"???", 10, 0, INT32_MIN},
    {"?", 2, 0, INT32_MIN},
    {"?1", 10, 1, INT32_MIN},  // stored before the rest is examined
    {"ff", 16, 0, 255},
    {"FF", 16, 0, 255},
    {"7FFFFFFF", 16, 0, INT32_MAX},
    {"80000000", 16, 1, kUntouched},
    {":", 16, 1, kUntouched},  // between '9' and 'A'
    {"@", 72, 1, kUntouched},
    {"G", 16, 1, kUntouched},
    {"101", 2, 0, 5},
    {"2", 2, 1, kUntouched},
    {"z", 36, 0, 35},
    {"Z", 37, 0, 35},
    {"z", 37, 1, kUntouched},  // lower case is its own digit (67) above base 36
    {"a", 72, 0, 42},
    {"[", 72, 0, 36},
    {"`", 72, 0, 41},
    {"~", 72, 0, 71},
    {"~", 71, 1, kUntouched},
    {"\x7f", 72, 1, kUntouched},
    {"\xc3", 72, 1, kUntouched},
    {"10", 72, 0, 72},
    {"1\t", 10, 1, kUntouched},
    {"1", 1, 1, kUntouched},
    {"1", 73, 1, kUntouched},
    {"1", 0, 1, kUntouched},
    {"1", -10, 1, kUntouched},
};

TEST(Ascii2Long, Table) {
    for (const auto& c : kLongCases) {
        int32_t v = kUntouched;
        uint8_t st = 9;
        // The length is given explicitly, so the parser reads exactly strlen(text) bytes.
        ASCII2LONG(c.text, static_cast<int16_t>(std::strlen(c.text)), static_cast<int16_t>(c.base), &v, &st);
        EXPECT_EQ(st, c.status) << '"' << c.text << "\" base " << c.base;
        EXPECT_EQ(v, c.value) << '"' << c.text << "\" base " << c.base;
    }
}

TEST(Ascii2Long, BadArgumentsNeverCrash) {
    int32_t v = kUntouched;
    uint8_t st = 9;
    // A zero or negative length is rejected before the text is read.
    for (int16_t len : {0, -1, -32768}) {
        ASCII2LONG("12", len, 10, &v, &st);
        EXPECT_EQ(st, 1);
    }
    ASCII2LONG(nullptr, 3, 10, &v, &st);
    EXPECT_EQ(st, 1);
    ASCII2LONG("12", 2, 10, nullptr, &st);
    EXPECT_EQ(st, 1);
    ASCII2LONG("12", 2, 10, &v, nullptr);  // no status to report: still no crash
    EXPECT_EQ(v, 12);
    // Positions are 1-based. Position 3 starts at index 2, which is "42".
    ASC2LONG("xx42", 0, 2, 10, &v, &st);  // position before the buffer
    EXPECT_EQ(st, 1);
    ASC2LONG("xx42", 3, 2, 10, &v, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v, 42);
}

// Unlike the signed parser, no blanks, signs or '?' marker are accepted. Up to 32 binary ones and
// leading zeros are allowed. "~~~~~" in base 72 is 72^5 - 1 = 1934917631.
TEST(Ascii2Unsl, Table) {
    struct {
        const char* text;
        int base;
        int status;
        uint32_t value;
    } cases[] = {
        {"4294967295", 10, 0, 4294967295u}, {"4294967296", 10, 1, 5}, {"FFFFFFFF", 16, 0, 0xFFFFFFFFu},
        {"ffffffff", 16, 0, 0xFFFFFFFFu},   {"100000000", 16, 1, 5},  {" 1", 10, 1, 5},
        {"1 ", 10, 1, 5},                   {"-1", 10, 1, 5},         {"+1", 10, 1, 5},
        {"?", 10, 1, 5},                    {"0000000000000007", 10, 0, 7},
        {"11111111111111111111111111111111", 2, 0, 0xFFFFFFFFu},
        {"111111111111111111111111111111111", 2, 1, 5},
        {"~~~~~", 72, 0, 1934917631u},     {"1", 73, 1, 5},
    };
    for (const auto& c : cases) {
        uint32_t v = 5;
        uint8_t st = 9;
        ASCII2UNSL(c.text, static_cast<int16_t>(std::strlen(c.text)), static_cast<int16_t>(c.base), &v, &st);
        EXPECT_EQ(st, c.status) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    uint32_t v = 5;
    uint8_t st = 9;
    // Starting at 1-based position 3 and reading two characters gives "77" in base 8, which is 63.
    ASC2UNSL("..77", 3, 2, 8, &v, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v, 077u);
}

// Because the value is int64_t, one table type can hold both signed and unsigned test values.
struct FormatCase {
    int64_t value;
    int width;
    int base;
    const char* text;
};

// Numbers are right-aligned with spaces, and '-' takes a column. A value too wide for the field
// fills it with '>' when positive or '<' when negative, so -1 in width 1 gives "<". INT32_MIN
// writes '?' in every column.
TEST(Long2Ascii, Table) {
    const FormatCase cases[] = {
        {-5, 3, 10, " -5"},
        {-123, 3, 10, "<<<"},
        {1000, 3, 10, ">>>"},
        {INT32_MIN, 4, 10, "????"},
        {INT32_MIN, 1, 10, "?"},
        {255, 4, 16, "  FF"},
        {0, 1, 10, "0"},
        {0, 3, 10, "  0"},
        {-1, 1, 10, "<"},
        {-1, 2, 10, "-1"},
        {9, 1, 10, "9"},
        {10, 1, 10, ">"},
        {INT32_MAX, 10, 10, "2147483647"},
        {INT32_MAX, 9, 10, ">>>>>>>>>"},
        {-INT32_MAX, 11, 10, "-2147483647"},
        {-INT32_MAX, 10, 10, "<<<<<<<<<<"},
        {5, 3, 2, "101"},
        {8, 3, 2, ">>>"},
        {-4, 4, 2, "-100"},
        {71, 1, 72, "~"},
        {42, 2, 72, " a"},
        {72, 2, 72, "10"},
        {72, 1, 72, ">"},
        {INT32_MAX, 32, 2, " 1111111111111111111111111111111"},
    };
    for (const auto& c : cases) {
        // A column the writer leaves alone reads '#', as the rejected cases below show.
        GuardedField f(c.width);
        uint8_t st = 9;
        LONG2ASCII(static_cast<int32_t>(c.value), static_cast<int16_t>(c.width), static_cast<int16_t>(c.base), f.data(),
                   &st);
        EXPECT_EQ(st, 0) << c.value;
        EXPECT_EQ(f.text(), c.text) << c.value << " width " << c.width << " base " << c.base;
        // Checked after each call, so no write may land outside the field.
        EXPECT_TRUE(f.guards_intact());
    }
}

TEST(Long2Ascii, BadArgumentsLeaveTheFieldAlone) {
    struct {
        int width, base;
    } bad[] = {{0, 10}, {-1, 10}, {-32768, 10}, {4, 1}, {4, 73}, {4, 0}};
    for (auto b : bad) {
        GuardedField f(4);
        uint8_t st = 9;
        LONG2ASCII(12, static_cast<int16_t>(b.width), static_cast<int16_t>(b.base), f.data(), &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(f.text(), "####");
        UNSL2ASCII(12, static_cast<int16_t>(b.width), static_cast<int16_t>(b.base), f.data(), &st);
        EXPECT_EQ(st, 1);
        EXPECT_EQ(f.text(), "####");
        EXPECT_TRUE(f.guards_intact());
    }
    uint8_t st = 9;
    LONG2ASCII(12, 4, 10, nullptr, &st);
    EXPECT_EQ(st, 1);
    GuardedField f(6);
    // Position 0 is rejected. Position 3 writes four columns from index 2 of the six-column field.
    LONG2ASC(12, 4, 10, f.data(), 0, &st);
    EXPECT_EQ(st, 1);
    LONG2ASC(-12, 4, 10, f.data(), 3, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(f.text(), "## -12");
}

// The unsigned writer pads with '0' instead of spaces, and overflow fills the field with '>'.
TEST(Unsl2Ascii, Table) {
    const FormatCase cases[] = {
        {7, 3, 10, "007"},       {0, 1, 10, "0"},         {4294967295u, 10, 10, "4294967295"},
        {4294967295u, 9, 10, ">>>>>>>>>"}, {255, 2, 16, "FF"}, {256, 2, 16, ">>"},
        {1, 4, 2, "0001"},       {71, 2, 72, "0~"},       {4294967295u, 32, 2, "11111111111111111111111111111111"},
    };
    for (const auto& c : cases) {
        GuardedField f(c.width);
        uint8_t st = 9;
        UNSL2ASCII(static_cast<uint32_t>(c.value), static_cast<int16_t>(c.width), static_cast<int16_t>(c.base),
                   f.data(), &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(f.text(), c.text) << c.value;
        EXPECT_TRUE(f.guards_intact());
    }
    GuardedField f(5);
    uint8_t st = 9;
    // Position 4 is index 3, and width 2 writes "03" after three untouched columns.
    UNSL2ASC(3, 2, 10, f.data(), 4, &st);
    EXPECT_EQ(f.text(), "###03");
}

// The writer puts down only as many digits as the value needs, left-aligned. The count is the full
// digit count even when the digits exceed maxwidth: 12345 with maxwidth 3 writes ">>>" yet counts
// 5. With maxwidth zero or below nothing is written, but the count is still reported.
TEST(Usl2Minda, WritesOnlyTheColumnsNeeded) {
    struct {
        uint32_t value;
        int maxwidth;
        const char* text;  // the whole 8-column field afterwards
        int count;
    } cases[] = {
        {12345, 3, ">>>#####", 5}, {12345, 8, "12345###", 5}, {0, 4, "0#######", 1},
        {4294967295u, 8, ">>>>>>>>", 10}, {9, 0, "########", 1}, {9, -3, "########", 1},
    };
    for (const auto& c : cases) {
        GuardedField f(8);
        int16_t count = -99;
        USL2MINDA(c.value, static_cast<int16_t>(c.maxwidth), f.data(), &count);
        EXPECT_EQ(f.text(), c.text) << c.value;
        EXPECT_EQ(count, c.count);
        EXPECT_TRUE(f.guards_intact());
    }
    GuardedField f(8);
    int16_t count = -99;
    // Position 3 places "42" at index 2, within a maximum of 5 columns.
    USL2MNDA(42, 3, 5, f.data(), &count);
    EXPECT_EQ(f.text(), "##42####");
    EXPECT_EQ(count, 2);
    // With a null field only the count is produced.
    USL2MINDA(42, 5, nullptr, &count);  // null field: count only
    EXPECT_EQ(count, 2);
}

TEST(DecimalShorthands, FormatAndDecode) {
    GuardedField f(5);
    // These shorthands format in base 10 with spaces and '>' overflow like LONG2ASCII, but they
    // have no status output.
    FORMATDEC(-42, 5, f.data());
    EXPECT_EQ(f.text(), "  -42");
    FORMDEC(123456, 5, f.data());
    EXPECT_EQ(f.text(), ">>>>>");
    FORMATDEC(1, 0, f.data());  // bad width: untouched
    EXPECT_EQ(f.text(), ">>>>>");
    EXPECT_TRUE(f.guards_intact());

    int32_t v = 0;
    // The decimal decoders report through an int16_t status: 0 for success and -1 for failure. The
    // value is left unchanged on failure.
    int16_t st = 9;
    DECODEDEC(" -17", 4, &v, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v, -17);
    DECODDEC("1x", 2, &v, &st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(v, -17);
    // "ff" fails because these decoders always use base 10.
    DECODDEC("ff", 2, &v, &st);  // always base 10
    EXPECT_EQ(st, -1);
}

}  // namespace

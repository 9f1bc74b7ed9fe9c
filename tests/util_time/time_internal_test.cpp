// Internal time conversions that other subsystems call directly: the
// delta-time parser of configuration lines and the in-place XTS/XUST
// conversions of value buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "util/timeconv.h"

namespace {

TEST(TimeInternal, DeltaTextOfConfigurationLines) {
    struct Case {
        const char* text;
        int16_t len;
        int result;
        int32_t value;
    };
    const Case cases[] = {
        {"1:00", 4, 0, 36000},
        {"-1:00", 5, 0, -36000},
        {"D5:30", 5, 0, -198000},
        {"+12:00:00.0", 11, 0, 432000},
        {"1:00xyz", 4, 0, 36000},  // only `len` characters are read
        {"1:00", 3, 1, 0},
        {"one hour", 8, 1, 0},
        {"", 0, 1, 0},
    };
    // Values are tenths of seconds, so "D5:30" reads as -(5 × 36000 + 30 × 600) = -198000 and 'D'
    // acts as a minus sign. On failure the call returns 1 and leaves the preset 99.
    for (const auto& c : cases) {
        int32_t v = 99;
        EXPECT_EQ(vq34::util_ascii_to_dtim(c.text, c.len, &v), c.result) << c.text;
        EXPECT_EQ(v, c.result == 0 ? c.value : 99) << c.text;
    }
    // A null text with a null output returns 1.
    EXPECT_EQ(vq34::util_ascii_to_dtim(nullptr, 4, nullptr), 1);
}

TEST(TimeInternal, InPlaceConversionOfUnalignedValues) {
    alignas(8) unsigned char buf[11];
    std::memset(buf, 0xCC, sizeof buf);
    const XTS x{123456789, 19};
    // The XTS is copied to offset 1 so the conversions work on an unaligned address. ts 123456789
    // in cycle 19 gives 63072000 + 126230400 + 12345678 seconds, and its last tenth, 9, becomes
    // 900000 microseconds.
    std::memcpy(buf + 1, &x, sizeof x);
    vq34::util_xts_to_xust_bytes(buf + 1);
    XUST u;
    std::memcpy(&u, buf + 1, sizeof u);
    EXPECT_EQ(u.seconds, 63072000 + 126230400 + 12345678);
    EXPECT_EQ(u.microseconds, 900000);
    vq34::util_xust_to_xts_bytes(buf + 1);
    XTS back;
    std::memcpy(&back, buf + 1, sizeof back);
    EXPECT_EQ(back.ts, x.ts);
    EXPECT_EQ(back.cycle, x.cycle);
    // The 0xCC bytes around the record must survive both in-place rewrites.
    EXPECT_EQ(buf[0], 0xCC);
    EXPECT_EQ(buf[9], 0xCC);
    EXPECT_EQ(buf[10], 0xCC);
}

TEST(TimeInternal, RecordConversionsMayShareStorage) {
    union {
        XTS x;
        XUST u;
    } v;
    v.x = XTS{15, 18};
    // Input and output share storage through the union. ts 15 is 1.5 s past the start of cycle 18,
    // which gives 63072001 s and 500000 µs.
    vq34::util_xts_to_xust(&v.x, &v.u);
    EXPECT_EQ(v.u.seconds, 63072001);
    EXPECT_EQ(v.u.microseconds, 500000);
    vq34::util_xust_to_xts(&v.u, &v.x);
    EXPECT_EQ(v.x.ts, 15);
    EXPECT_EQ(v.x.cycle, 18);
}

}  // namespace

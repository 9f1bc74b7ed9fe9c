// Arithmetic on timestamps: TS within the four-year cycle, extended XTS and
// Unix XUST times.
#include <cstdint>
#include <cstring>

#include "util/timeconv.h"

namespace vq34 {

int32_t util_ts_plus_dt(int32_t ts, int32_t dt) {
    if (dt < -kMaxDelta || dt > kMaxDelta || ts < 0 || ts >= kTenthsPerCycle) return -1;
    int32_t s = ts + dt;  // within -631,151,999 .. 1,893,455,998: no overflow
    if (s < 0)
        s += kTenthsPerCycle;
    else if (s >= kTenthsPerCycle)
        s -= kTenthsPerCycle;
    return s;
}

int32_t util_calc_deltim(int32_t a, int32_t b) {
    // Widened so that any pair of inputs is well defined; for timestamps of
    // one cycle the result is the 32-bit one.
    int64_t d = int64_t{a} - b;
    if (d < 0) d += kTenthsPerCycle;
    if (d >= kHalfCycle) d -= kTenthsPerCycle;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(d)));
}

double util_calc_delxtm(const XTS* a, const XTS* b) {
    const int64_t dts = int64_t{a->ts} - b->ts;
    const int64_t dcycle = int64_t{a->cycle} - b->cycle;
    return static_cast<double>(dts) + static_cast<double>(dcycle) * static_cast<double>(kTenthsPerCycle);
}

void util_xts_to_xust(const XTS* xts, XUST* xust) {
    const int32_t ts = xts->ts;
    const int32_t cycle = xts->cycle;
    if (ts < 0) {
        xust->seconds = 0;
        xust->microseconds = 0;
        return;
    }
    const int64_t seconds = (int64_t{cycle} - 18) * kSecondsPerCycle + ts / 10 + kCycle18UnixSeconds;
    if (seconds < INT32_MIN || seconds > INT32_MAX) {
        // Not representable as a 32-bit Unix time.
        xust->seconds = 0;
        xust->microseconds = 0;
        return;
    }
    xust->seconds = static_cast<int32_t>(seconds);
    xust->microseconds = (ts % 10) * 100000;
}

void util_xust_to_xts(const XUST* xust, XTS* xts) {
    int64_t seconds = xust->seconds;
    int64_t micros = xust->microseconds;
    if (micros < 0 || micros >= 1000000) {
        // Carry whole seconds (rounding towards the past).
        int64_t carry = micros / 1000000;
        micros -= carry * 1000000;
        if (micros < 0) {
            micros += 1000000;
            --carry;
        }
        seconds += carry;
    }
    const int64_t v = seconds - kCycle18UnixSeconds;
    if (v < 0 || v > INT32_MAX) {
        xts->ts = -1;
        xts->cycle = 0;
        return;
    }
    const int32_t ts = static_cast<int32_t>((v % kSecondsPerCycle) * 10 + micros / 100000);
    const int32_t cycle = static_cast<int32_t>(v / kSecondsPerCycle + 18);
    xts->ts = ts;
    xts->cycle = cycle;
}

void util_xts_to_xust_bytes(void* value) {
    XTS in;
    std::memcpy(&in, value, sizeof in);
    XUST out;
    util_xts_to_xust(&in, &out);
    std::memcpy(value, &out, sizeof out);
}

void util_xust_to_xts_bytes(void* value) {
    XUST in;
    std::memcpy(&in, value, sizeof in);
    XTS out;
    util_xust_to_xts(&in, &out);
    std::memcpy(value, &out, sizeof out);
}

}  // namespace vq34

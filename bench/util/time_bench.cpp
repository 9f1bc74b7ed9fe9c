// Time conversions next to their nearest C library equivalents. Each pair
// works through the same rotating set of inputs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "velquor34_api.h"

namespace {

// Inputs are picked with i & (kInputs - 1), which wraps the counter only because kInputs is a
// power of two: i = 1025 reads entry 1.
constexpr size_t kInputs = 1024;  // power of two

template <typename T, typename Gen>
std::vector<T> make_inputs(Gen gen) {
    std::vector<T> v;
    v.reserve(kInputs);
    // A fixed seed gives every run and every generator the same sequence, so results can be
    // compared between runs.
    std::mt19937 rng(99);
    for (size_t i = 0; i < kInputs; ++i) v.push_back(gen(rng));
    return v;
}

const std::vector<int32_t>& periods() {
    // Static locals are built on the first call, which each benchmark makes before its timed loop,
    // so building the inputs is not measured.
    static const auto v = make_inputs<int32_t>([](std::mt19937& r) {
        // Periods run from 0 to 863999. period_texts reads them as tenths of a second, so the
        // range covers 24 hours.
        return static_cast<int32_t>(r() % 864000u);
    });
    return v;
}

const std::vector<int32_t>& dates() {
    // Day numbers run from 0 to 36524. The gmtime partner turns each into seconds by multiplying
    // by 86400.
    static const auto v = make_inputs<int32_t>([](std::mt19937& r) { return static_cast<int32_t>(r() % 36525u); });
    return v;
}

const std::vector<int32_t>& unix_seconds() {
    static const auto v = make_inputs<int32_t>([](std::mt19937& r) {
        // Seconds run from 63072000 up to, but not including, 2147483647, so every value is
        // positive and fits an int32_t.
        return static_cast<int32_t>(63072000u + r() % (2147483647u - 63072000u));
    });
    return v;
}

// HH:MM:SS.T texts of the periods.
const std::vector<std::string>& period_texts() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> out;
        for (int32_t p : periods()) {
            char buf[32];
            // Hours are tenths / 36000, minutes tenths / 600 % 60, seconds tenths / 10 % 60, and
            // the last digit is the tenth: 456789 gives 12:41:18.9.
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%d", p / 36000, p / 600 % 60, p / 10 % 60, p % 10);
            out.emplace_back(buf);
        }
        return out;
    }();
    return v;
}

// DD-MMM-YY texts of the dates.
const std::vector<std::string>& date_texts() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> out;
        for (int32_t d : dates()) {
            char buf[9];
            uint8_t st;
            // The date texts come from DATE2ASCII itself, so BM_ASCII2DATE parses the library's
            // own output. The 9 bytes carry no terminator, hence the explicit length in
            // emplace_back.
            DATE2ASCII(d, 9, 1, buf, &st);
            out.emplace_back(buf, 9);
        }
        return out;
    }();
    return v;
}

// ---- period / time-of-day text -> value ----------------------------------------

void BM_ASCII2PTIM(benchmark::State& state) {
    const auto& in = period_texts();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& s = in[i++ & (kInputs - 1)];
        int32_t v;
        uint8_t st;
        ASCII2PTIM(s.data(), static_cast<int16_t>(s.size()), &v, &st);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(st);
    }
}
BENCHMARK(BM_ASCII2PTIM);

void BM_libc_strtol_hms(benchmark::State& state) {
    const auto& in = period_texts();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& s = in[i++ & (kInputs - 1)];
        char* end;
        // Each strtol stops at a separator, and end + 1 steps over it. The parts are recombined
        // with the weights period_texts used, which gives back the original period.
        long h = std::strtol(s.c_str(), &end, 10);
        long m = std::strtol(end + 1, &end, 10);
        long sec = std::strtol(end + 1, &end, 10);
        long t = std::strtol(end + 1, &end, 10);
        int32_t v = static_cast<int32_t>(h * 36000 + m * 600 + sec * 10 + t);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_libc_strtol_hms);

// ---- value -> period / time-of-day text ------------------------------------------

void BM_TIME2ASCII(benchmark::State& state) {
    const auto& in = periods();
    size_t i = 0;
    char field[10];
    for (auto _ : state) {
        uint8_t st;
        // A 10-byte field, the same length as the HH:MM:SS.T texts built above.
        TIME2ASCII(in[i++ & (kInputs - 1)], 10, field, &st);
        benchmark::DoNotOptimize(field);
        benchmark::DoNotOptimize(st);
    }
}
BENCHMARK(BM_TIME2ASCII);

void BM_libc_snprintf_hms(benchmark::State& state) {
    const auto& in = periods();
    size_t i = 0;
    char field[32];
    for (auto _ : state) {
        const int32_t p = in[i++ & (kInputs - 1)];
        std::snprintf(field, sizeof field, "%02d:%02d:%02d.%d", p / 36000, p / 600 % 60, p / 10 % 60, p % 10);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(BM_libc_snprintf_hms);

void BM_libc_strftime_hms(benchmark::State& state) {
    const auto& in = periods();
    size_t i = 0;
    char field[32];
    for (auto _ : state) {
        const int32_t p = in[i++ & (kInputs - 1)];
        std::tm tm{};
        // strftime has no field for tenths, so this partner drops them and writes only HH:MM:SS.
        tm.tm_hour = p / 36000;
        tm.tm_min = p / 600 % 60;
        tm.tm_sec = p / 10 % 60;
        std::strftime(field, sizeof field, "%H:%M:%S", &tm);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(BM_libc_strftime_hms);

void BM_DTIM2ASCII(benchmark::State& state) {
    const auto& in = periods();
    size_t i = 0;
    char field[12];
    for (auto _ : state) {
        const int32_t p = in[i & (kInputs - 1)];
        uint8_t st;
        // The index uses i before the increment and the sign uses the same i, so even steps pass
        // the period and odd steps its negation.
        DTIM2ASCII((i++ & 1) ? -p : p, 0, 12, field, &st);
        benchmark::DoNotOptimize(field);
        benchmark::DoNotOptimize(st);
    }
}
BENCHMARK(BM_DTIM2ASCII);

void BM_libc_snprintf_signed_hms(benchmark::State& state) {
    const auto& in = periods();
    size_t i = 0;
    char field[32];
    for (auto _ : state) {
        const int32_t p = in[i & (kInputs - 1)];
        // Same sign rule as BM_DTIM2ASCII, with a sign character and three-digit hours.
        std::snprintf(field, sizeof field, "%c%03d:%02d:%02d.%d", (i++ & 1) ? '-' : '+', p / 36000, p / 600 % 60,
                      p / 10 % 60, p % 10);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(BM_libc_snprintf_signed_hms);

// ---- dates ------------------------------------------------------------------------

void BM_DATE2ASCII(benchmark::State& state) {
    const auto& in = dates();
    size_t i = 0;
    char field[9];
    for (auto _ : state) {
        uint8_t st;
        DATE2ASCII(in[i++ & (kInputs - 1)], 9, 1, field, &st);
        benchmark::DoNotOptimize(field);
        benchmark::DoNotOptimize(st);
    }
}
BENCHMARK(BM_DATE2ASCII);

// Day number to calendar (gmtime_r) and text (strftime).
void BM_libc_gmtime_strftime_date(benchmark::State& state) {
    const auto& in = dates();
    size_t i = 0;
    char field[32];
    for (auto _ : state) {
        // Each day number becomes that many days of 86400 seconds after a fixed base. gmtime_r and
        // strftime then build the same DD-MMM-YY shape.
        const time_t t = 946684800 + static_cast<time_t>(in[i++ & (kInputs - 1)]) * 86400;
        std::tm tm;
        gmtime_r(&t, &tm);
        std::strftime(field, sizeof field, "%d-%b-%y", &tm);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(BM_libc_gmtime_strftime_date);

void BM_ASCII2DATE(benchmark::State& state) {
    const auto& in = date_texts();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& s = in[i++ & (kInputs - 1)];
        int32_t d;
        uint8_t st;
        // The length 9 is passed explicitly because the stored texts hold exactly nine characters
        // with no terminator.
        ASCII2DATE(s.data(), 9, 1, &d, &st);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(st);
    }
}
BENCHMARK(BM_ASCII2DATE);

// Text to calendar (strptime) and day number (timegm).
void BM_libc_strptime_timegm_date(benchmark::State& state) {
    const auto& in = date_texts();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& s = in[i++ & (kInputs - 1)];
        std::tm tm{};
        // c_str gives strptime a terminated copy. tm is zeroed first, so any fields strptime
        // leaves alone reach timegm as zero.
        strptime(s.c_str(), "%d-%b-%y", &tm);
        const time_t t = timegm(&tm);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_libc_strptime_timegm_date);

// ---- timestamps ------------------------------------------------------------------

void BM_XUST2XTS(benchmark::State& state) {
    const auto& in = unix_seconds();
    size_t i = 0;
    for (auto _ : state) {
        // Microseconds are fixed at 500000; only the seconds vary.
        const XUST u{in[i++ & (kInputs - 1)], 500000};
        XTS x;
        XUST2XTS(&u, &x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_XUST2XTS);

// Unix time to calendar fields.
void BM_libc_gmtime_r(benchmark::State& state) {
    const auto& in = unix_seconds();
    size_t i = 0;
    for (auto _ : state) {
        const time_t t = in[i++ & (kInputs - 1)];
        std::tm tm;
        gmtime_r(&t, &tm);
        benchmark::DoNotOptimize(tm);
    }
}
BENCHMARK(BM_libc_gmtime_r);

void BM_XTS2XUST(benchmark::State& state) {
    const auto& in = unix_seconds();
    size_t i = 0;
    for (auto _ : state) {
        const int32_t s = in[i++ & (kInputs - 1)];
        // ts stays below 1262304000, the bound at which history_export moves into the next cycle.
        // The low four bits give a cycle from 18 to 33.
        const XTS x{s % 1262304000, 18 + (s & 15)};
        XUST u;
        XTS2XUST(&x, &u);
        benchmark::DoNotOptimize(u);
    }
}
BENCHMARK(BM_XTS2XUST);

// Calendar fields to Unix time.
void BM_libc_timegm(benchmark::State& state) {
    const auto& in = unix_seconds();
    size_t i = 0;
    for (auto _ : state) {
        const int32_t s = in[i++ & (kInputs - 1)];
        std::tm tm{};
        // Years 72 to 135 come from the low six bits. Up to 86399 seconds are set on day 1, and
        // timegm normalises them into hours and minutes.
        tm.tm_year = 72 + (s & 63);
        tm.tm_mday = 1;
        tm.tm_sec = s % 86400;
        const time_t t = timegm(&tm);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_libc_timegm);

void BM_TSPLUSDT_CALCDELTIM(benchmark::State& state) {
    const auto& in = unix_seconds();
    size_t i = 0;
    for (auto _ : state) {
        const int32_t s = in[i++ & (kInputs - 1)];
        // The delta spans -8388608 to 8388607, so about half the moves go backwards. CALCDELTIM is
        // then called on the moved time and the original time.
        const int32_t moved = TSPLUSDT(s % 1262304000, (s & 0xFFFFFF) - 0x800000);
        benchmark::DoNotOptimize(moved);
        benchmark::DoNotOptimize(CALCDELTIM(moved, s % 1262304000));
    }
}
BENCHMARK(BM_TSPLUSDT_CALCDELTIM);

// Moving a calendar time by a delta: normalise with timegm, difference with difftime.
void BM_libc_timegm_difftime(benchmark::State& state) {
    const auto& in = unix_seconds();
    size_t i = 0;
    for (auto _ : state) {
        const int32_t s = in[i++ & (kInputs - 1)];
        std::tm tm{};
        tm.tm_year = 72;
        tm.tm_mday = 1;
        // The same delta, divided by 10, is added as seconds onto day 1 of 1972 for timegm to
        // normalise. difftime then takes the difference from s.
        tm.tm_sec = s % 126230400 + ((s & 0xFFFFFF) - 0x800000) / 10;
        const time_t t = timegm(&tm);
        benchmark::DoNotOptimize(difftime(t, s));
    }
}
BENCHMARK(BM_libc_timegm_difftime);

}  // namespace

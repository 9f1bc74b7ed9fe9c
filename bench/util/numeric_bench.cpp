// Numeric text conversions next to their nearest C library equivalents.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velquor34_api.h"

namespace {

// Inputs are picked with i & 7, which cycles the counter through all eight without a bounds check.
// The set includes negatives and the largest int32_t.
const int32_t kInts[8] = {0, 7, -42, 12345, -987654, 2147483647, -31, 100000};
const double kDoubles[8] = {0.0, 3.14159, -2.5e-3, 12345.678, 1e10 / 3, -7.0, 0.1, 99.999};

void Long2Ascii(benchmark::State& s) {
    // Exactly the 11-character field. The snprintf partner needs 12 bytes because snprintf writes
    // a terminating null after its 11-wide output. The widest input, 2147483647, takes 10
    // characters.
    char f[11];
    uint8_t st;
    size_t i = 0;
    for (auto _ : s) {
        LONG2ASCII(kInts[i++ & 7], 11, 10, f, &st);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Long2Ascii);

void Snprintf_d(benchmark::State& s) {
    char f[12];
    size_t i = 0;
    for (auto _ : s) {
        std::snprintf(f, sizeof f, "%11d", kInts[i++ & 7]);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Snprintf_d);

void Unsl2AsciiHex(benchmark::State& s) {
    char f[8];
    uint8_t st;
    size_t i = 0;
    for (auto _ : s) {
        // Negative inputs are cast to uint32_t, so -42 becomes FFFFFFD6 and fills all 8 hex
        // digits. The %08X partner needs a 9th byte for its null.
        UNSL2ASCII(static_cast<uint32_t>(kInts[i++ & 7]), 8, 16, f, &st);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Unsl2AsciiHex);

void Snprintf_08X(benchmark::State& s) {
    char f[9];
    size_t i = 0;
    for (auto _ : s) {
        std::snprintf(f, sizeof f, "%08X", static_cast<unsigned>(kInts[i++ & 7]));
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Snprintf_08X);

// The texts are right-aligned with leading blanks, except the 10-digit one. Each length is taken
// with strlen at call time.
const char* const kIntTexts[4] = {"       42", "  -123456", "2147483647", "        0"};

void Ascii2Long(benchmark::State& s) {
    int32_t v;
    uint8_t st;
    size_t i = 0;
    for (auto _ : s) {
        const char* t = kIntTexts[i++ & 3];
        ASCII2LONG(t, static_cast<int16_t>(std::strlen(t)), 10, &v, &st);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(Ascii2Long);

void Strtol(benchmark::State& s) {
    size_t i = 0;
    for (auto _ : s) {
        const char* t = kIntTexts[i++ & 3];
        // The strlen result is kept alive only so that this partner pays the same length scan the
        // library call needs.
        benchmark::DoNotOptimize(std::strlen(t));
        long v = std::strtol(t, nullptr, 10);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(Strtol);

// Float texts with a leading blank run, a negative value in capital-E exponent form, and plain
// decimals. They are shared by the double and float parsers and by their strtod and strtof
// partners.
const char* const kFloatTexts[4] = {"   3.14159", "-2.5E-3", "12345.678", "0.1"};

void Ascii2Dubl(benchmark::State& s) {
    double v;
    uint8_t st;
    size_t i = 0;
    for (auto _ : s) {
        const char* t = kFloatTexts[i++ & 3];
        ASCII2DUBL(t, static_cast<int16_t>(std::strlen(t)), &v, &st);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(Ascii2Dubl);

void Strtod(benchmark::State& s) {
    size_t i = 0;
    for (auto _ : s) {
        const char* t = kFloatTexts[i++ & 3];
        benchmark::DoNotOptimize(std::strlen(t));
        double v = std::strtod(t, nullptr);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(Strtod);

void Ascii2Real(benchmark::State& s) {
    float v;
    uint8_t st;
    size_t i = 0;
    for (auto _ : s) {
        const char* t = kFloatTexts[i++ & 3];
        ASCII2REAL(t, static_cast<int16_t>(std::strlen(t)), &v, &st);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(Ascii2Real);

void Strtof(benchmark::State& s) {
    size_t i = 0;
    for (auto _ : s) {
        const char* t = kFloatTexts[i++ & 3];
        benchmark::DoNotOptimize(std::strlen(t));
        float v = std::strtof(t, nullptr);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(Strtof);

void Dubl2AsciiFixed(benchmark::State& s) {
    char f[16];
    uint8_t st;
    size_t i = 0;
    for (auto _ : s) {
        DUBL2ASCII(&kDoubles[i++ & 7], 16, 9, f, &st);  // 5 decimals
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Dubl2AsciiFixed);

void Snprintf_f(benchmark::State& s) {
    // 17 bytes: the 16-wide output plus snprintf's null.
    char f[17];
    size_t i = 0;
    for (auto _ : s) {
        std::snprintf(f, sizeof f, "%16.5f", kDoubles[i++ & 7]);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Snprintf_f);

void Dubl2AsciiE(benchmark::State& s) {
    char f[14];
    uint8_t st;
    size_t i = 0;
    for (auto _ : s) {
        DUBL2ASCII(&kDoubles[i++ & 7], 14, 38, f, &st);  // 6 digits
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Dubl2AsciiE);

void Snprintf_e(benchmark::State& s) {
    // %.5E writes at most 12 characters for these inputs, as for -2.50000E-03, so 16 bytes leave
    // room for the null.
    char f[16];
    size_t i = 0;
    for (auto _ : s) {
        std::snprintf(f, sizeof f, "%.5E", kDoubles[i++ & 7]);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Snprintf_e);

void Dbl2Mascii(benchmark::State& s) {
    char f[40];
    int16_t n;
    uint8_t st;
    size_t i = 0;
    for (auto _ : s) {
        // The benchmark argument, 10, 16 or 72, is passed straight through as the second argument.
        // The field is 40 bytes, and n receives an output count.
        DBL2MASCII(&kDoubles[i++ & 7], static_cast<int16_t>(s.range(0)), 40, f, &n, &st);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Dbl2Mascii)->Arg(10)->Arg(16)->Arg(72);

void Snprintf_17g(benchmark::State& s) {
    char f[40];
    size_t i = 0;
    for (auto _ : s) {
        // %.17g prints enough significant digits to round-trip a double, the usual text form for
        // full precision.
        std::snprintf(f, sizeof f, "%.17g", kDoubles[i++ & 7]);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(Snprintf_17g);

void Mascii2Dbl(benchmark::State& s) {
    double v;
    uint8_t st;
    // Static, so the text table is built once. Each length again comes from strlen.
    static const char* const texts[4] = {"314159>1", "-25<2", "12345678>5", "1<0"};
    size_t i = 0;
    for (auto _ : s) {
        const char* t = texts[i++ & 3];
        MASCII2DBL(10, static_cast<int16_t>(std::strlen(t)), t, &v, &st);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(Mascii2Dbl);

}  // namespace

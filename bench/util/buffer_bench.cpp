// Buffer helpers next to their nearest C library equivalents, on 8- and
// 80-byte fields.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstring>
#include <strings.h>

#include "velquor34_api.h"

namespace {

// Two 128-byte buffers shared by all benchmarks here. The 8- and 80-byte arguments stay inside
// them, and the benchmarks that blank g_a rely on later ones calling init again.
char g_a[128], g_b[128];

// Fills both buffers with blanks, then puts the same letter at every even position from 0 to 118
// (i = 28 gives 'c'), so the two buffers are equal over any length used here.
void init() {
    std::memset(g_a, ' ', sizeof g_a);
    std::memset(g_b, ' ', sizeof g_b);
    for (int i = 0; i < 120; i += 2) g_a[i] = g_b[i] = static_cast<char>('a' + i % 26);
}

void MoveBytes(benchmark::State& s) {
    const auto n = static_cast<int16_t>(s.range(0));
    for (auto _ : s) {
        MOVEBYTES(g_a, n, g_b);
        // ClobberMemory makes the written bytes count as observed, so the copy is not dropped from
        // the loop.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MoveBytes)->Arg(8)->Arg(80);

void Memmove(benchmark::State& s) {
    const auto n = static_cast<size_t>(s.range(0));
    for (auto _ : s) {
        std::memmove(g_b, g_a, n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Memmove)->Arg(8)->Arg(80);

void CompBytes(benchmark::State& s) {
    init();
    const auto n = static_cast<int16_t>(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(COMPBYTES(g_a, n, g_b, n));
}
BENCHMARK(CompBytes)->Arg(8)->Arg(80);

void Memcmp(benchmark::State& s) {
    init();
    const auto n = static_cast<size_t>(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(std::memcmp(g_a, g_b, n));
}
BENCHMARK(Memcmp)->Arg(8)->Arg(80);

void CompChars(benchmark::State& s) {
    init();
    const auto n = static_cast<int16_t>(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(COMPCHARS(g_a, n, g_b, n));
}
BENCHMARK(CompChars)->Arg(8)->Arg(80);

void Strncasecmp(benchmark::State& s) {
    init();
    const auto n = static_cast<size_t>(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(strncasecmp(g_a, g_b, n));
}
BENCHMARK(Strncasecmp)->Arg(8)->Arg(80);

void AllBlanks(benchmark::State& s) {
    // g_a is reset to all blanks, the same input the Strspn partner scans.
    std::memset(g_a, ' ', sizeof g_a);
    const auto n = static_cast<int16_t>(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(ALLBLANKS(g_a, n));
}
BENCHMARK(AllBlanks)->Arg(8)->Arg(80);

void Strspn(benchmark::State& s) {
    std::memset(g_a, ' ', sizeof g_a);
    // A terminator at 127 bounds strspn, which scans the whole blank run whatever n is. Its
    // result, 127, is then compared with n, so this partner does more work than the field length
    // suggests.
    g_a[127] = '\0';
    const auto n = static_cast<size_t>(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(std::strspn(g_a, " ") >= n);
}
BENCHMARK(Strspn)->Arg(8)->Arg(80);

void FillAscii(benchmark::State& s) {
    const auto n = static_cast<int16_t>(s.range(0));
    for (auto _ : s) {
        FILLASCII(g_b, n, '*');
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FillAscii)->Arg(8)->Arg(80);

void Memset(benchmark::State& s) {
    const auto n = static_cast<size_t>(s.range(0));
    for (auto _ : s) {
        std::memset(g_b, '*', n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Memset)->Arg(8)->Arg(80);

void MoveStrip(benchmark::State& s) {
    init();
    const auto n = static_cast<int16_t>(s.range(0));
    int16_t count;
    for (auto _ : s) {
        MOVESTRIP(g_a, n, g_b, n, &count);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MoveStrip)->Arg(8)->Arg(80);

// The same with the C library's toupper, character by character.
void ToupperCopyLoop(benchmark::State& s) {
    init();
    const auto n = static_cast<int>(s.range(0));
    for (auto _ : s) {
        int k = 0;
        // With init's pattern only even positions hold letters, so n = 8 copies 4 characters and n
        // = 80 copies 40, packing them at the front of g_b.
        for (int i = 0; i < n; ++i)
            if (g_a[i] != ' ') g_b[k++] = static_cast<char>(std::toupper(static_cast<unsigned char>(g_a[i])));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ToupperCopyLoop)->Arg(8)->Arg(80);

void ShiftWords(benchmark::State& s) {
    // Static, so the words start at zero and keep whatever the previous iterations left in them.
    static int16_t w[64];
    for (auto _ : s) {
        SHIFTWORDS(w, 40, 8);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ShiftWords);

void MemmoveMemset(benchmark::State& s) {
    static int16_t w[64];
    for (auto _ : s) {
        // The partner moves 80 bytes, that is 40 int16_t words, up by 8 words, then zeroes the
        // first 16 bytes, which are the 8 words left behind.
        std::memmove(w + 8, w, 80);
        std::memset(w, 0, 16);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemmoveMemset);

}  // namespace

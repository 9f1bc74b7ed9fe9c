// Random texts through every parser (fixed seed, bounded count): never a
// crash, never a write outside the output, a clean status, and agreement with
// a simple reference where one exists.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "velquor34_api.h"

namespace {

// A 64-bit linear congruential generator. next() returns the top 31 bits of the state (s >> 33),
// so a fixed seed replays the same texts on every run and any failing input can be reproduced.
struct Rng {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
};

// The length is 0..13. For each character the first draw decides the kind: one time in eight it is
// a raw byte 0..255, which may be a NUL, a high byte or a '?', and otherwise it comes from the
// alphabet. Each character therefore uses two draws.
std::string random_text(Rng& r, const char* alphabet) {
    const size_t n = r.next() % 14;
    const size_t k = std::strlen(alphabet);
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (r.next() % 8 == 0) ? static_cast<char>(r.next() & 0xFF) : alphabet[r.next() % k];
    return s;
}

// Reference for base-10 ASCII2LONG (texts without '?').
bool ref_long(const std::string& s, int32_t* out) {
    // Leading blanks are skipped but the last character is always kept. An all-blank text like "
    // " then stops on its final space, which the digit loop rejects.
    size_t i = 0;
    while (i + 1 < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) return false;
    bool neg = false;
    // A sign must be followed by something, so "-" alone fails. "- 7" fails later because a space
    // is not a digit.
    if (s[i] == '+' || s[i] == '-') {
        if (i + 1 == s.size()) return false;
        neg = s[i] == '-';
        ++i;
    }
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // The check runs after every digit, so the int64 never overflows. The limit 2147483647
        // applies to both signs, so "-2147483648" is refused as well.
        if (v > 2147483647) return false;
    }
    *out = static_cast<int32_t>(neg ? -v : v);
    return true;
}

TEST(ParserFuzz, Ascii2LongMatchesReference) {
    Rng r{42};
    for (int i = 0; i < 20000; ++i) {
        std::string s = random_text(r, " +-0123456789");
        // Raw random bytes can produce '?', which the reference does not model.
        if (s.find('?') != std::string::npos) continue;
        // The sentinel must survive every rejected text, proving the parser leaves its output
        // alone on failure.
        int32_t v = 0x5A5A5A5A;
        // The value 9 is neither status, so a call that never writes the status fails the check.
        uint8_t st = 9;
        ASCII2LONG(s.data(), static_cast<int16_t>(s.size()), 10, &v, &st);
        int32_t want = 0;
        const bool ok = ref_long(s, &want);
        ASSERT_EQ(st, ok ? 0 : 1) << '"' << s << '"';
        ASSERT_EQ(v, ok ? want : 0x5A5A5A5A) << '"' << s << '"';
    }
}

TEST(ParserFuzz, Ascii2DublAgreesWithStrtod) {
    Rng r{7};
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s = random_text(r, " +-.0123456789eE?");
        double v = 777.0;
        uint8_t st = 9;
        ASCII2DUBL(s.data(), static_cast<int16_t>(s.size()), &v, &st);
        // Only statuses 0 and 1 are allowed.
        ASSERT_TRUE(st == 0 || st == 1);
        if (st == 1) {
            ASSERT_EQ(v, 777.0) << '"' << s << '"';
            continue;
        }
        ++accepted;
        // Plain numbers (no exponent, no special) read as strtod reads them.
        if (s.find_first_of("eE?") != std::string::npos) continue;
        size_t b = s.find_first_not_of(' ');
        // Blank texts and a lone sign are skipped before strtod is consulted.
        if (b == std::string::npos || (s.size() - b == 1 && (s[b] == '+' || s[b] == '-'))) continue;
        if (s.find_first_not_of("+-", b) == std::string::npos) continue;  // repeated sign: an infinity
        errno = 0;
        char* end = nullptr;
        double want = std::strtod(s.c_str() + b, &end);
        // strtod must consume everything after the blanks, so the accepted text had no trailing
        // junk.
        ASSERT_EQ(static_cast<size_t>(end - s.c_str()), s.size()) << '"' << s << '"';
        // Comparing bit patterns makes -0.0 and 0.0 count as different values.
        ASSERT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(want)) << '"' << s << '"';
    }
    // This guards against a parser that passes by rejecting everything.
    EXPECT_GT(accepted, 100);
}

TEST(ParserFuzz, OtherParsersStayInBounds) {
    Rng r{99};
    for (int i = 0; i < 20000; ++i) {
        std::string s = random_text(r, "0123456789AZaz<>-@?~ ");
        const auto len = static_cast<int16_t>(s.size());
        // Unsigned arithmetic wraps 0..3 minus 4 to large values, and the int16 cast turns them
        // into -4..-1. Bases therefore range from -4 to 75, covering invalid bases on both sides
        // of 2..72.
        const auto base = static_cast<int16_t>(r.next() % 80 - 4);
        // The text lives in a heap block of its own size: any read past it is
        // caught by AddressSanitizer.
        char* text = len ? static_cast<char*>(std::malloc(s.size())) : nullptr;
        if (text) std::memcpy(text, s.data(), s.size());
        uint8_t st = 9;
        uint32_t u = 5;
        ASCII2UNSL(text, len, base, &u, &st);
        ASSERT_TRUE(st == 0 || st == 1);
        double d = 777;
        MASCII2DBL(base, len, text, &d, &st);
        ASSERT_TRUE(st == 0 || st == 1);
        if (st == 1) {
            ASSERT_EQ(d, 777.0);
        }
        float f = 5;
        ASCII2REAL(text, len, &f, &st);
        ASSERT_TRUE(st == 0 || st == 1);
        int32_t l = 5;
        ASCII2LONG(text, len, base, &l, &st);
        ASSERT_TRUE(st == 0 || st == 1);
        std::free(text);
    }
}

}  // namespace

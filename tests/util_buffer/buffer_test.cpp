// Fixed-field moves, fills, blank tests, comparisons and word shifts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "guarded_field.h"
#include "velquor34_api.h"

using vq34test::GuardedField;

namespace {

// Passes each string's data and size as a pointer and length pair, the form every routine here
// takes, so no terminating NUL is read.
uint8_t compbytes(const std::string& a, const std::string& b) {
    return COMPBYTES(a.data(), static_cast<int16_t>(a.size()), b.data(), static_cast<int16_t>(b.size()));
}
// Same pointer and length wrapper for the comparison that skips blanks and ignores case.
uint8_t compchars(const std::string& a, const std::string& b) {
    return COMPCHARS(a.data(), static_cast<int16_t>(a.size()), b.data(), static_cast<int16_t>(b.size()));
}

TEST(Compare, Bytes) {
    // Results are 0 for equal, 1 when the first field sorts lower and 2 when it sorts higher. The
    // table expects trailing blanks to count for nothing ("ABC" equals "ABC  ") and bytes to
    // compare as signed chars, so 0x80 and 0xFF fall below 'A'. A field that extends the other's
    // non-blank text is the greater one, even when the extra byte is a tab ("AB\t" is above "AB").
    struct {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"ABC", "ABC  ", 0}, {"ABC", "ABD", 1},  {"ABCD", "ABC ", 2}, {"", "", 0},         {"", "   ", 0},
        {"  ", "", 0},       {"A", "", 2},       {"", "A", 1},       {"abc", "ABC", 2},    {"AB\t", "AB", 2},
        {"\x80", "A", 1},    {"A", "\xff", 2},   {"AB", "AB", 0},    {"A B", "AB", 1},
        // Long fields: the difference far inside, in every byte lane.
        {"0123456789abcdefghijklmnopqrstuvwxyz", "0123456789abcdefghijklmnopqrstuvwxyZ", 2},
        {"0123456789abcdefghijklmnopqrst", "0123456789abcdefghijklmnopqrsu", 1},
        {"0123456789abcdef\x90", "0123456789abcdef\x10", 1},
        {"0123456789abcdefghij        ", "0123456789abcdefghij", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compbytes(c.a, c.b), c.want) << '"' << c.a << "\" vs \"" << c.b << '"';
        // COMPBYTE takes the same arguments as COMPBYTES; here its lengths come from strlen, so no
        // table string may hold an embedded NUL.
        EXPECT_EQ(COMPBYTE(c.a, static_cast<int16_t>(std::strlen(c.a)), c.b, static_cast<int16_t>(std::strlen(c.b))),
                  c.want);
    }
    // Moves a single difference across every offset of a 24-byte field, so a comparison that works
    // on several bytes at a time must still find it wherever it falls; swapping the operands must
    // turn 1 into 2.
    for (int lane = 0; lane < 24; ++lane) {
        std::string a(24, 'x'), b(24, 'x');
        b[static_cast<size_t>(lane)] = 'y';
        EXPECT_EQ(compbytes(a, b), 1) << lane;
        EXPECT_EQ(compbytes(b, a), 2) << lane;
    }
    // A null pointer with a positive length compares as an empty field, which equals blanks; a
    // negative length also reads as empty, so "A" with -3 equals "".
    EXPECT_EQ(COMPBYTES(nullptr, 5, "   ", 3), 0);
    EXPECT_EQ(COMPBYTES("A", -3, "", 0), 0);
}

TEST(Compare, CharsIgnoreBlanksAndCase) {
    // COMPCHARS drops blanks anywhere in a field, not only at its end, and folds lower case to
    // upper before comparing. Other whitespace is compared as a byte: "A\tB" is below "AB" because
    // 0x09 is below 'B'.
    struct {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"a b c", "ABC", 0}, {"abc", "ABD", 1}, {"", "   ", 0},  {"ABC", "a  b", 2}, {"  x", "X  ", 0},
        {"[", "a", 2},  // '[' (0x5B) is above 'A' once 'a' is folded
        {"ab", "abc", 1},   {"A\tB", "AB", 1}, {"Zz", "zZ", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compchars(c.a, c.b), c.want) << '"' << c.a << "\" vs \"" << c.b << '"';
        // COMPCHAR adds a 1-based start column for each field, so starting both fields at column 1
        // makes it the same call as COMPCHARS.
        EXPECT_EQ(COMPCHAR(c.a, 1, static_cast<int16_t>(std::strlen(c.a)), c.b, 1, static_cast<int16_t>(std::strlen(c.b))),
                  c.want);
    }
    // Start column 3 with length 3 takes "abc" out of "xxabc".
    EXPECT_EQ(COMPCHAR("xxabc", 3, 3, "ABC", 1, 3), 0);
    EXPECT_EQ(COMPCHARS(nullptr, 4, "  ", 2), 0);
    // National characters: identical bytes compare equal whatever the locale,
    // and more than 600 of them are no problem.
    std::string n1(1500, '\xe9'), n2 = n1;
    n1 = "Ab" + n1;
    n2 = "aB" + n2 + "   ";
    EXPECT_EQ(compchars(n1, n2), 0);
    EXPECT_EQ(compchars(n1 + "x", n2), 2);
}

TEST(Blanks, AllBlanks) {
    EXPECT_EQ(ALLBLANKS("", 0), 1);
    EXPECT_EQ(ALLBLANKS(nullptr, 0), 1);
    EXPECT_EQ(ALLBLANKS("\t", 1), 0);
    EXPECT_EQ(ALLBLANKS("   ", 3), 1);
    // Only the given length is scanned: the 'x' in the fourth byte counts only when the length is
    // 4.
    EXPECT_EQ(ALLBLANKS("   x", 3), 1);
    EXPECT_EQ(ALLBLANKS("   x", 4), 0);
    // A negative length counts as an empty field, which is all blanks, while null with a positive
    // length gives 0.
    EXPECT_EQ(ALLBLANKS("x", -1), 1);
    EXPECT_EQ(ALLBLANKS(nullptr, 4), 0);
    std::string s(40, ' ');
    EXPECT_EQ(ALLBLANKS(s.data(), 40), 1);
    // A NUL at any one of the 40 positions must spoil the result, so the scan may neither stop at
    // a NUL nor skip positions.
    for (size_t i = 0; i < s.size(); ++i) {
        std::string t = s;
        t[i] = '\0';
        EXPECT_EQ(ALLBLANKS(t.data(), 40), 0) << i;
    }
    // ALLBLANK takes a 1-based start column and a count: columns 3 and 4 of "xx  " are blank,
    // columns 1 and 2 are not, and start column 0 gives 0.
    EXPECT_EQ(ALLBLANK("xx  ", 3, 2), 1);
    EXPECT_EQ(ALLBLANK("xx  ", 0, 2), 0);
    EXPECT_EQ(ALLBLANK("xx  ", 1, 2), 0);
}

TEST(Fill, FillsExactlyTheColumns) {
    GuardedField f(8, '.');
    // FILLBUFF fills the 1-based columns first through last inclusive, here columns 3 to 5.
    FILLBUFF(f.data(), 3, 5, '*');
    EXPECT_EQ(f.text(), "..***...");
    FILLBUFF(f.data(), 5, 3, '#');  // last before first: nothing
    FILLBUFF(f.data(), 0, 2, '#');  // first position before the buffer: nothing
    EXPECT_EQ(f.text(), "..***...");
    // FILLASCII fills a count of bytes from column 1; FILLASC fills a count from a 1-based start,
    // here columns 7 and 8.
    FILLASCII(f.data(), 2, 'A');
    FILLASC(f.data(), 7, 2, 'B');
    EXPECT_EQ(f.text(), "AA***.BB");
    // FILLSPAC blanks 3 columns starting at column 2, turning "AA***.BB" into "A   *.BB".
    FILLSPAC(f.data(), 2, 3);
    EXPECT_EQ(f.text(), "A   *.BB");
    // BLANKBUFF and BLANKBUF each blank a count of bytes from the pointer they get, here column 1
    // and column 8.
    BLANKBUFF(f.data(), 1);
    BLANKBUF(f.data() + 7, 1);
    EXPECT_EQ(f.text(), "    *.B ");
    // Zero or negative counts, a start before column 1 and null buffers must each write nothing,
    // as the unchanged text after them shows.
    FILLASCII(f.data(), 0, 'Z');
    FILLASCII(f.data(), -4, 'Z');
    FILLASC(f.data(), -1, 2, 'Z');
    FILLSPAC(f.data(), 0, 2);
    FILLASCII(nullptr, 4, 'Z');
    BLANKBUFF(nullptr, 4);
    EXPECT_EQ(f.text(), "    *.B ");
    EXPECT_TRUE(f.guards_intact());
}

TEST(Move, BytesWordsTruncFill) {
    GuardedField f(6, '.');
    // A zero or negative byte count copies nothing.
    MOVEBYTES("abc", 3, f.data());
    MOVBYTES("xyz", 0, f.data());
    MOVBYTES("xyz", -2, f.data());
    EXPECT_EQ(f.text(), "abc...");
    // MOVCHARS takes a 1-based source start, a count and a 1-based destination column: "12" goes
    // to columns 5 and 6.
    MOVCHARS("0123", 2, 2, f.data(), 5);
    EXPECT_EQ(f.text(), "abc.12");
    // Source start 0 leaves the field as it was.
    MOVCHARS("0123", 0, 2, f.data(), 1);
    EXPECT_EQ(f.text(), "abc.12");
    // Overlap in both directions.
    MOVEBYTES(f.data(), 4, f.data() + 2);
    EXPECT_EQ(f.text(), "ababc.");
    // Moving five bytes one place left over "ababc." gives "babc." and leaves the last '.'
    // untouched.
    MOVEBYTES(f.data() + 1, 5, f.data());
    EXPECT_EQ(f.text(), "babc..");
    EXPECT_TRUE(f.guards_intact());

    uint16_t w[4] = {1, 2, 3, 4};
    uint16_t d[4] = {9, 9, 9, 9};
    // MOVEWORDS counts 16-bit words, not bytes: 3 words fill d[0] to d[2] and d[3] keeps 9.
    MOVEWORDS(w, 3, d);
    EXPECT_EQ(d[2], 3);
    EXPECT_EQ(d[3], 9);
    // With the source one word ahead of the destination, {1,2,3,4} becomes {2,3,4,4}.
    MOVEWRDS(w + 1, 3, w);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[2], 4);
    MOVEWORDS(w, -1, d);

    GuardedField t(5, '.');
    // MOVETRUNC copies at most the destination length and writes nothing past the source length,
    // so "xy" leaves "cde" in place.
    MOVETRUNC("abcdefg", 7, t.data(), 5);
    EXPECT_EQ(t.text(), "abcde");
    MOVETRUNC("xy", 2, t.data(), 5);
    EXPECT_EQ(t.text(), "xycde");
    // MOVTRUNC takes 1-based starts on both sides: "QRS" from column 3, cut to the 2 destination
    // columns starting at column 4.
    MOVTRUNC("..QRS", 3, 3, t.data(), 4, 2);
    EXPECT_EQ(t.text(), "xycQR");
    // MOVESPFILL pads the rest of the destination with blanks; an empty source blanks the whole
    // field and a longer source is cut.
    MOVESPFILL("abc", 3, t.data(), 5);
    EXPECT_EQ(t.text(), "abc  ");
    MOVESPFILL("abc", 0, t.data(), 5);
    EXPECT_EQ(t.text(), "     ");
    MOVESPFILL("abcdefgh", 8, t.data(), 5);
    EXPECT_EQ(t.text(), "abcde");
    // A negative source length counts as empty: the 3 destination columns are blanked and "de"
    // beyond them stays.
    MOVESPFILL("abc", -7, t.data(), 3);
    EXPECT_EQ(t.text(), "   de");
    // Source column 2 and one byte ("Z") go into 4 destination columns starting at column 2,
    // padded with blanks.
    MOVSPFIL("-Z", 2, 1, t.data(), 2, 4);
    EXPECT_EQ(t.text(), " Z   ");
    MOVESPFILL("abc", 3, t.data(), -1);
    MOVESPFILL("abc", 3, nullptr, 5);
    EXPECT_TRUE(t.guards_intact());
}

// Reference: the result as if the source had been copied away first.
void strip_reference(const std::string& src, std::string& dst, int dlen, int16_t* count) {
    // Counts every non-blank byte, even past dlen, so *count may exceed the destination size; only
    // the first dlen non-blanks are stored, with a to z raised to A to Z by subtracting 32.
    int n = 0;
    for (char c : src) {
        if (c == ' ') continue;
        if (n < dlen) dst[static_cast<size_t>(n)] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        ++n;
    }
    *count = static_cast<int16_t>(n);
}

TEST(Move, Strip) {
    GuardedField f(2, '.');
    int16_t count = -1;
    // Seven bytes hold four non-blanks; only "AB" fits, but count still reports 4.
    MOVESTRIP("a b c d", 7, f.data(), 2, &count);
    EXPECT_EQ(f.text(), "AB");
    EXPECT_EQ(count, 4);
    GuardedField g(6, '.');
    // Columns after the stripped text keep their old contents rather than being blank-filled.
    MOVSTRIP(" x1 ", 4, g.data(), 6, &count);
    EXPECT_EQ(g.text(), "X1....");
    EXPECT_EQ(count, 2);
    // A zero destination length or a null destination still reports the full count.
    MOVESTRIP("abc", 3, g.data(), 0, &count);
    EXPECT_EQ(count, 3);
    MOVESTRIP("abc", 3, nullptr, 5, &count);
    EXPECT_EQ(count, 3);
    // A negative source length gives count 0 and writes nothing.
    MOVESTRIP("abc", -3, g.data(), 5, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(g.text(), "X1....");
    EXPECT_TRUE(f.guards_intact() && g.guards_intact());
}

TEST(Move, StripWithOverlapInEveryDirection) {
    uint64_t seed = 2024;
    for (int iter = 0; iter < 3000; ++iter) {
        // Fixed seed and a 64-bit linear congruential step keep the 3000 cases reproducible.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // slen comes from the top 6 bits (1 to 64), dlen from 6 lower bits (0 to 63) and delta
        // from -20 to 20. With base 70 the destination stays between offsets 50 and 153 of the 200
        // bytes.
        const int slen = static_cast<int>(seed >> 58) + 1;  // 1..64
        const int dlen = static_cast<int>((seed >> 50) & 63);
        const int delta = static_cast<int>((seed >> 40) % 41) - 20;
        std::vector<char> mem(200, '.');
        const int base = 70;
        for (int i = 0; i < slen; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // Top 4 bits below 6 make a blank (6 chances in 16); otherwise a lowercase letter, so
            // upper-casing is always exercised.
            mem[static_cast<size_t>(base + i)] = (seed >> 60) < 6 ? ' ' : static_cast<char>('a' + (seed >> 40) % 26);
        }
        // The expected image is built from a copy of the source taken before any write, then the
        // whole 200-byte buffer is compared, so both the overlap result and every byte outside the
        // destination are checked.
        std::vector<char> want = mem;
        std::string src(mem.begin() + base, mem.begin() + base + slen);
        std::string out(want.begin() + base + delta, want.begin() + base + delta + dlen);
        int16_t want_count = 0;
        strip_reference(src, out, dlen, &want_count);
        std::copy(out.begin(), out.end(), want.begin() + base + delta);
        int16_t count = -1;
        MOVESTRIP(mem.data() + base, static_cast<int16_t>(slen), mem.data() + base + delta, static_cast<int16_t>(dlen),
                  &count);
        ASSERT_EQ(count, want_count) << "src \"" << src << "\" delta " << delta << " dlen " << dlen;
        ASSERT_EQ(std::string(mem.begin(), mem.end()), std::string(want.begin(), want.end()))
            << "src \"" << src << "\" delta " << delta << " dlen " << dlen;
    }
}

TEST(Shift, Words) {
    int16_t w[4] = {1, 2, 3, 4};
    // A positive shift moves the words toward higher addresses and zeroes the words vacated at the
    // start; the moved words land beyond the count, so count 3 with shift 1 also writes w[3].
    SHIFTWORDS(w, 3, 1);
    EXPECT_EQ(std::vector<int16_t>(w, w + 4), (std::vector<int16_t>{0, 1, 2, 3}));
    int16_t v[4] = {1, 2, 3, 4};
    // A negative shift moves toward lower addresses: the three words at v+1 go to v[0] to v[2] and
    // v[3] is zeroed.
    SHFTWRDS(v + 1, 3, -1);
    EXPECT_EQ(std::vector<int16_t>(v, v + 4), (std::vector<int16_t>{2, 3, 4, 0}));
    int16_t x[6] = {1, 2, 3, 4, 5, 6};
    SHIFTWORDS(x, 2, 4);  // shift beyond the count: the gap is zeroed as well
    EXPECT_EQ(std::vector<int16_t>(x, x + 6), (std::vector<int16_t>{0, 0, 0, 0, 1, 2}));
    int16_t y[6] = {1, 2, 3, 4, 5, 6};
    // Shifting 2 words left by 4 zeroes all four words they leave behind.
    SHIFTWORDS(y + 4, 2, -4);
    EXPECT_EQ(std::vector<int16_t>(y, y + 6), (std::vector<int16_t>{5, 6, 0, 0, 0, 0}));
    int16_t z[3] = {1, 2, 3};
    // A zero shift, a negative count and a null pointer each leave the data alone.
    SHIFTWORDS(z, 3, 0);
    SHIFTWORDS(z, -1, 1);
    SHIFTWORDS(nullptr, 3, 1);
    EXPECT_EQ(std::vector<int16_t>(z, z + 3), (std::vector<int16_t>{1, 2, 3}));
}

}  // namespace

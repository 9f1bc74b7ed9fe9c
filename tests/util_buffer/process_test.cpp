// trim_string, flush_io, sleep, OKNXTLST, COPYRIGHTMES.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "velquor34_api.h"

namespace {

TEST(TrimString, Table) {
    // trim_string removes leading and trailing whitespace of all six C kinds (blank, tab, newline,
    // vertical tab, form feed, carriage return); inner blanks and a byte above 0x7F stay.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  x\t", "x"}, {"", ""}, {"   ", ""}, {"\n\v\f\r x y \t\n", "x y"}, {"abc", "abc"}, {"a  ", "a"},
        {"  a", "a"},   {"\xe9 ", "\xe9"},
    };
    for (const auto& c : cases) {
        // trim_string works in place on a NUL-terminated string, so each case is copied into a
        // writable buffer large enough for the longest input.
        char buf[64];
        std::strcpy(buf, c.in);
        trim_string(buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
    // A null string must simply return.
    trim_string(nullptr);
}

TEST(FlushIo, StreamAndStandardHandles) {
    // A null stream gives 0; for a real stream, the data written before flush_io must read back
    // after rewind.
    EXPECT_EQ(flush_io(nullptr), 0);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    EXPECT_EQ(flush_io(f), 0);
    char buf[8] = {};
    std::rewind(f);
    EXPECT_EQ(std::fread(buf, 1, 5, f), 5u);
    EXPECT_STREQ(buf, "hello");
    std::fclose(f);
}

TEST(Sleep, SuspendsForWholeSeconds) {
    auto t0 = std::chrono::steady_clock::now();
    // A zero-second sleep must return at once, under half a second; a one-second sleep must take
    // at least about a second.
    vq34_sleep(0);
    auto t1 = std::chrono::steady_clock::now();
    EXPECT_LT(t1 - t0, std::chrono::milliseconds(500));
    vq34_sleep(1);
    auto t2 = std::chrono::steady_clock::now();
    EXPECT_GE(t2 - t1, std::chrono::milliseconds(990));
}

TEST(Oknxtlst, ContinuationStatuses) {
    // OKNXTLST is nonzero for exactly these ten negative statuses; every other value from -40 to
    // 5, and -32768, gives 0.
    const int yes[] = {-1, -2, -3, -4, -9, -10, -13, -14, -18, -19};
    for (int s = -40; s <= 5; ++s) {
        bool want = false;
        for (int y : yes) want |= y == s;
        EXPECT_EQ(OKNXTLST(static_cast<int16_t>(s)) != 0, want) << s;
    }
    EXPECT_EQ(OKNXTLST(-32768), 0);
}

std::vector<std::string> g_pieces;
int collect(const char* text) {
    g_pieces.emplace_back(text);
    return 0;
}

TEST(CopyrightMes, TitleBlockAndLegend) {
    g_pieces.clear();
    COPYRIGHTMES(collect, 10, "MY PROGRAM and more");  // only 10 characters are the title
    ASSERT_GE(g_pieces.size(), 5u);
    // Expected pieces: three newlines, the title indented by 32 blanks, an underline with '-'
    // under each title letter and a blank under each title blank, then a line holding the product
    // name and ending in a newline.
    EXPECT_EQ(g_pieces[0], "\n\n\n");
    EXPECT_EQ(g_pieces[1], std::string(32, ' ') + "MY PROGRAM");
    EXPECT_EQ(g_pieces[2], std::string(32, ' ') + "-- -------");
    const std::string& second = g_pieces[3];
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), '\n');
    EXPECT_NE(second.find("VELQUOR34"), std::string::npos);
    // Later pieces must hold no unfilled "YYYY", and at least one must contain a "-20" run
    // followed by a digit.
    bool year = false;
    for (size_t i = 4; i < g_pieces.size(); ++i) {
        EXPECT_EQ(g_pieces[i].find("YYYY"), std::string::npos);
        for (size_t k = 0; k + 4 <= g_pieces[i].size(); ++k)
            year |= g_pieces[i].compare(k, 3, "-20") == 0 && std::isdigit(static_cast<unsigned char>(g_pieces[i][k + 4]));
    }
    EXPECT_TRUE(year);

    g_pieces.clear();
    COPYRIGHTMES(collect, -1, "ignored");  // no title: the product name
    ASSERT_GE(g_pieces.size(), 4u);
    const std::string title = g_pieces[1].substr(g_pieces[1].find_first_not_of(' '));
    EXPECT_EQ(title.rfind("VELQUOR34", 0), 0u);
    // The underline must be exactly as wide as the title line.
    EXPECT_EQ(g_pieces[1].size(), g_pieces[2].size());
    EXPECT_EQ(g_pieces[3].find("VELQUOR34"), std::string::npos);  // the version part only

    g_pieces.clear();
    // A 4000-byte title must still give a title line of at most 300 characters.
    std::string huge(4000, 'T');
    COPYRIGHTMES(collect, static_cast<int16_t>(huge.size()), huge.data());
    ASSERT_GE(g_pieces.size(), 2u);
    EXPECT_LE(g_pieces[1].size(), 300u);
    // A null callback is passed only to see the call return.
    COPYRIGHTMES(nullptr, 3, "abc");
}

}  // namespace

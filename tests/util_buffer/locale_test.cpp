// COMPCHARS with national characters compares them case-insensitively in the
// user's locale (here C.UTF-8), without changing the process's own locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "velquor34_api.h"

namespace {

TEST(CompcharsNational, UserLocaleWithoutTouchingTheProcessLocale) {
    locale_t probe = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0)) GTEST_SKIP() << "no C.UTF-8 locale";
    freelocale(probe);
    setenv("LC_ALL", "C.UTF-8", 1);  // read once, at the first national comparison
    const char* before = std::setlocale(LC_ALL, nullptr);
    std::string saved = before ? before : "";

    const char* a = "\xc3\xa9t\xc3\xa9";  // "été"
    const char* b = "\xc3\x89 T \xc3\x89";  // "É T É"
    EXPECT_EQ(COMPCHARS(a, static_cast<int16_t>(std::strlen(a)), b, static_cast<int16_t>(std::strlen(b))), 0);
    const char* c = "\xc3\xa8";  // "è" (U+00E8) orders below "é" (U+00E9)
    EXPECT_EQ(COMPCHARS(c, 2, a, 2), 1);
    EXPECT_EQ(COMPCHARS(a, 2, c, 2), 2);
    EXPECT_EQ(COMPCHARS(a, 2, "E", 1), 2);
    // A byte that is no character of the encoding stands for itself.
    EXPECT_EQ(COMPCHARS("\xff", 1, "\xff", 1), 0);
    EXPECT_NE(COMPCHARS("\xfe", 1, "\xff", 1), 0);

    const char* after = std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(saved, after ? after : "");
}

}  // namespace

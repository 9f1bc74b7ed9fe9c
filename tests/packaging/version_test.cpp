// The version macros of the header and the version the library reports.
#include <gtest/gtest.h>

#include <string>

#include "velquor34_api.h"

TEST(Version, LibraryReportsTheVersionOfItsHeaders) {
    ASSERT_NE(vq34_version(), nullptr);
    EXPECT_STREQ(vq34_version(), VELQUOR34_VERSION_STRING);
    // The dotted string is rebuilt from the three parts, so major 1, minor 2, patch 3 must print
    // exactly as "1.2.3".
    const std::string parts = std::to_string(VELQUOR34_VERSION_MAJOR) + "." + std::to_string(VELQUOR34_VERSION_MINOR) +
                              "." + std::to_string(VELQUOR34_VERSION_PATCH);
    EXPECT_EQ(parts, VELQUOR34_VERSION_STRING);
    // Two decimal digits each for minor and patch: version 1.2.3 packs to 10203.
    EXPECT_EQ(VELQUOR34_VERSION_NUMBER,
              VELQUOR34_VERSION_MAJOR * 10000 + VELQUOR34_VERSION_MINOR * 100 + VELQUOR34_VERSION_PATCH);
}

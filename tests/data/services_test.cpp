// Database services against velquor34d.
#include <string>

#include "data_fixture.h"

namespace vq34test {
namespace {

using Services = DataTest;

// print_test reaches the current (else default) server with both numbers
// and the text; without a server, or without a text, nothing is sent.
TEST_F(Services, PrintTestSendsNumbersAndText) {
    EXPECT_EQ(print_test(1, 2, "before any server"), 0);
    int16_t a = start();
    EXPECT_EQ(print_test(7, 4000000000u, "tank farm ok"), 1);
    EXPECT_EQ(recorded(a, 291, "a"), "7");
    EXPECT_EQ(recorded(a, 291, "b"), "4000000000");
    EXPECT_EQ(recorded(a, 291, "text"), "tank%20farm%20ok");

    EXPECT_EQ(print_test(1, 1, nullptr), 0);
    const std::string too_long(64 * 1024 + 1, 'x');
    EXPECT_EQ(print_test(1, 1, too_long.c_str()), 0);
    EXPECT_EQ(recorded(a, 291, "a"), "7");  // neither was sent
}

}  // namespace
}  // namespace vq34test

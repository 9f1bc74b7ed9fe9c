// Last error and ERRMESS texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "../servers/table_fixture.h"
#include "base/messages.h"
#include "servers/server.h"

using vq34test::put_server;

namespace {

// The 78-byte buffer is pre-filled with 'x', so a missing terminator shows up as a length
// mismatch. The reported length must be at most 77 and equal the terminated text's length.
std::string errmess(int16_t code, int32_t arg1 = 0, int32_t arg2 = 0, int16_t* len_out = nullptr) {
    ERRBLOCK eb{code, arg1, arg2};
    char text[78];
    std::memset(text, 'x', sizeof text);
    int16_t len = -1;
    ERRMESS(&eb, text, &len);
    EXPECT_LE(len, 77);
    EXPECT_EQ(static_cast<size_t>(len), strnlen(text, sizeof text)) << code;
    if (len_out) *len_out = len;
    return std::string(text, strnlen(text, sizeof text));
}

// The last error is per thread: a new thread reads 0. It is set back to 0 so later tests start
// clean.
TEST(LastError, PerThread) {
    EXPECT_EQ(DaSetLastError(-1234), 1);
    int32_t other = 1;
    std::thread([&] { other = DaGetLastError(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(DaGetLastError(), -1234);
    DaSetLastError(0);
}

class Errmess : public vq34test::TableTest {};

// For -1000, arg1 selects the RPC text and a non-zero arg2 appends SYSERR in hex. The cut case
// runs 59 + 19 = 78 characters, so the final full stop is lost at 77. With no entry, -1002 names
// the bare index.
TEST_F(Errmess, LibraryTexts) {
    struct Case {
        int16_t code;
        int32_t arg1, arg2;
        const char* text;
    } cases[] = {
        {-1001, 7, 0, "Invalid ServerIndex 7 was specified."},
        {-1003, 2, 9, "ServerIndex mismatch in data. ServerIndexes 2 and 9."},
        {-1009, 0, 0, "Memory Allocation Error."},
        {-1011, 1, 1023, "Invalid Server Index. Min = 1, Max = 1023"},
        {-1012, 4, 0, "Server Index 4 already used."},
        {-1015, 3, 0, "Alias is Already Used by Server 3."},
        {-1026, 0, 0, "KSE is not running or no user is logon into KSE"},
        {-1061, 0, 0, "Function GetRPCDatabaseACL failed to allocate memory"},
        {-1000, 5, 0x2746, "RPC timeout occurred while waiting for the service to reply. SYSERR=0x2746."},
        {-1000, 25, 0, "RPC error code 25."},
        {-1000, 0, 0, "RPC was successful!"},
        {-1000, 17, 0, "RPC specified transport protocol is unknown."},
        // 59 + 19 characters: cut at 77.
        {-1000, 3, -1, "RPC transport error occurred while sending service request. SYSERR=0xFFFFFFFF"},
        {-1002, 7, 0, "Server Index 7  is down."},
    };
    for (const Case& c : cases) EXPECT_EQ(errmess(c.code, c.arg1, c.arg2), c.text) << c.code;
}

TEST_F(Errmess, EveryTableRowHasItsText) {
// The macro checks every table row except the RPC and server-down codes, whose texts are built
// from arguments, and any row with a format placeholder. The expected text is cut to the same 77
// characters.
#define ROW(name, code, text)                                                      \
    if ((code) != DA_RPC_ERROR && (code) != DA_SERVER_DOWN && !strchr(text, '%')) { \
        EXPECT_EQ(errmess(code), std::string(text).substr(0, 77)) << #name;        \
    }
    VQ34_DA_STATUS_TABLE(ROW)
#undef ROW
}

// With an entry, -1002 names its group and its host cut at the first dot, and an alias wins over
// the host. Only arg1's low 16 bits select the entry. An 80-character host fills the text to
// exactly 77.
TEST_F(Errmess, ServerDownNamesTheServer) {
    put_server(3, DA_STATE_NOT_CONNECTED, "plant-a.example.com", 10014);
    put_server(4, DA_STATE_NOT_CONNECTED, "plant-b.example.com", 5, "TANKS.EAST");
    put_server(5, DA_STATE_NOT_CONNECTED, std::string(80, 'h').c_str(), 1);
    EXPECT_EQ(errmess(-1002, 3), "Group 10014 on plant-a  is down.");
    EXPECT_EQ(errmess(-1002, 4), "Group 5 on TANKS  is down.") << "the alias wins over the host";
    EXPECT_EQ(errmess(-1002, 0x70000 | 3), "Group 10014 on plant-a  is down.") << "low 16 bits";
    int16_t len = 0;
    std::string long_name = errmess(-1002, 5, 0, &len);
    EXPECT_EQ(len, 77);
    EXPECT_EQ(long_name, ("Group 1 on " + std::string(80, 'h')).substr(0, 77));
}

// Codes outside the library's own texts are asked of the current server; with none, the text is
// empty and the length is 0. A record-carrying code still gets its arg1 stripped to the bare
// record, 55.
TEST_F(Errmess, OtherCodesAskTheServerAndGiveNothingWithoutOne) {
    int16_t len = -1;
    EXPECT_EQ(errmess(-1062, 0, 0, &len), "");
    EXPECT_EQ(len, 0);
    EXPECT_EQ(errmess(-2001, 0, 0, &len), "") << "history-administration texts are not in yet";
    EXPECT_EQ(len, 0);
    EXPECT_EQ(errmess(-10, 0, 0, &len), "");
    EXPECT_EQ(len, 0);
    // A record-carrying code gives its record identifier back without the index.
    put_server(3, DA_STATE_NOT_CONNECTED);
    ERRBLOCK eb{-4, DaEmbedServerIndex(55, 3), 0};
    char text[78];
    EXPECT_EQ(ERRMESS(&eb, text, &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(eb.arg1, 55);
}

// A null block gives 0 and length 0. A null text buffer or a null length pointer is refused with
// 0.
TEST_F(Errmess, NullArguments) {
    char text[78] = "keep";
    int16_t len = 5;
    EXPECT_EQ(ERRMESS(nullptr, text, &len), 0);
    EXPECT_EQ(len, 0);
    ERRBLOCK eb{-1001, 1, 0};
    EXPECT_EQ(ERRMESS(&eb, nullptr, &len), 0);
    EXPECT_EQ(ERRMESS(&eb, text, nullptr), 0);
}

}  // namespace

// Record identifier bits and the call frame: acquire, finish, remote-call
// step, status check and the list rule, driven on table entries that have
// no network connection.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "../servers/table_fixture.h"
#include "frame/frame.h"
#include "servers/server.h"
#include "servers/table_internal.h"

using namespace vq34;
using vq34test::put_server;

namespace {

// The cases show the identifier layout: bits 21 to 30 hold the server index (0 to 1023), and every
// other bit, the sign bit included, belongs to the record number. For example, 0x7FE00000 has
// exactly those ten bits set, so it gives index 1023 and record 0. The value -1 gives index 1023
// and record 0x801FFFFF, which is the sign bit plus the low 21 bits.
TEST(RecordId, BitArithmetic) {
    struct Case {
        int32_t id;
        int32_t index;
        int32_t record;
    } cases[] = {
        {0, 0, 0},
        {0x7FE00000, 1023, 0},
        {0x7FFFFFFF, 1023, 0x1FFFFF},
        {(5 << 21) | 1234, 5, 1234},
        {-1, 1023, static_cast<int32_t>(0x801FFFFFu)},
        {static_cast<int32_t>(0x80000001u), 0, static_cast<int32_t>(0x80000001u)},
    };
    // Each case is checked in both directions. The identifier is streamed into the failure text so
    // a failing row names itself.
    for (const Case& c : cases) {
        EXPECT_EQ(DaGetServerIndex(c.id), c.index) << c.id;
        EXPECT_EQ(DaGetRecordId(c.id), c.record) << c.id;
    }
    // The index is masked to its low 10 bits first. 1024 is 1 followed by ten zero bits, so it
    // embeds as index 0 and leaves the plain 77.
    EXPECT_EQ(DaEmbedServerIndex(77, 1024), 77);                    // only the low 10 bits count
    EXPECT_EQ(DaEmbedServerIndex(77, 1025), (1 << 21) | 77);
    // The old index bits are cleared before the new ones are set. Index 9 on record 77 becomes
    // index 3, not 9 OR 3.
    EXPECT_EQ(DaEmbedServerIndex((9 << 21) | 77, 3), (3 << 21) | 77);  // replaces the old index
    // Only bits 21 to 30 are cleared, so the sign bit and the low 21 bits of -1 survive as
    // 0x801FFFFF.
    EXPECT_EQ(DaEmbedServerIndex(-1, 0), static_cast<int32_t>(0x801FFFFFu));  // sign kept
    // The round trip: whatever record is used, the embedded index reads back unchanged.
    EXPECT_EQ(DaGetServerIndex(DaEmbedServerIndex(12345, 1023)), 1023);
}

class FrameTest : public vq34test::TableTest {};

// With no entries there is no default, so an identifier without an index resolves to index 0.
// frame_enter fails, writes that 0 into arg1 and leaves arg2 alone. The acquire step, the default
// node and the current node all report that nothing is there.
TEST_F(FrameTest, EmptyTableGivesInvalidIndexWithZero) {
    // The detail words start non-zero so the test can tell which of them frame_enter overwrites.
    ERRBLOCK eb{1, 55, 66};
    int32_t recid = 0;
    int16_t index = -1;
    EXPECT_FALSE(frame_enter(&recid, &eb, &index));
    EXPECT_EQ(eb.code, DA_INVALID_SERVER_INDEX);
    EXPECT_EQ(eb.arg1, 0);
    EXPECT_EQ(eb.arg2, 66);
    EXPECT_EQ(DaAcquireServer(nullptr), kAcquireNoServer);
    EXPECT_EQ(GET_DEFAULT_NODE(), 0);
    EXPECT_EQ(GET_CURRENT_NODE(), 0);
}

// Only a CONNECTED entry lets the call go. CONNECTING, NOT_CONNECTED and CONNECTION_LOST all give
// DA_SERVER_DOWN. An index with no entry gives DA_INVALID_SERVER_INDEX, whether it lies between
// occupied slots, above them or below them.
TEST_F(FrameTest, AcquireByStateAndIndex) {
    put_server(3, DA_STATE_CONNECTED);
    put_server(4, DA_STATE_CONNECTING);
    put_server(5, DA_STATE_NOT_CONNECTED);
    put_server(6, DA_STATE_CONNECTION_LOST);
    put_server(9, DA_STATE_CONNECTED);
    struct Case {
        int16_t index;
        bool go;
        int16_t code;
    } cases[] = {
        {3, true, 0}, {4, false, DA_SERVER_DOWN}, {5, false, DA_SERVER_DOWN}, {6, false, DA_SERVER_DOWN},
        {7, false, DA_INVALID_SERVER_INDEX},   // inside the bounds, no entry
        {10, false, DA_INVALID_SERVER_INDEX},  // above the highest
        {1, false, DA_INVALID_SERVER_INDEX},   // below the lowest
        {9, true, 0},
    };
    for (const Case& c : cases) {
        // These sentinel values reveal exactly which words of the block the acquire step writes on
        // each path.
        ERRBLOCK eb{-99, 1111, 2222};
        // The server is chosen from the index bits of the identifier, so each case embeds its own
        // index into record 4321.
        int32_t recid = DaEmbedServerIndex(4321, c.index);
        int16_t index = 0;
        EXPECT_EQ(frame_enter(&recid, &eb, &index), c.go) << c.index;
        EXPECT_EQ(eb.code, c.code) << c.index;
        // The index out-parameter receives the looked-up index on failure as well as on success.
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(eb.arg2, 2222) << "arg2 is never written by the acquire step";
        // On success the identifier is rewritten in place to the bare record number, and the
        // chosen entry becomes this thread's current node.
        if (c.go) {
            EXPECT_EQ(recid, 4321) << "server index stripped";
            EXPECT_EQ(eb.arg1, 1111) << "success leaves the detail words alone";
            EXPECT_EQ(GET_CURRENT_NODE(), c.index);
        } else {
            // On failure arg1 names the index that was refused.
            EXPECT_EQ(eb.arg1, c.index);
        }
    }
}

// Record 600 carries index 0, so it goes to the default server. With no default chosen, that is
// the lowest index present, 2 rather than 8.
TEST_F(FrameTest, IndexZeroAndNegativeIdsUseTheDefaultServer) {
    put_server(2, DA_STATE_CONNECTED);
    put_server(8, DA_STATE_CONNECTED);
    EXPECT_EQ(GET_DEFAULT_NODE(), 2) << "no default chosen: the lowest index";
    ERRBLOCK eb{};
    int32_t recid = 600;
    int16_t index = 0;
    ASSERT_TRUE(frame_enter(&recid, &eb, &index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(GET_CURRENT_NODE(), 2);

    // Once 8 is the default, a negative identifier is also routed there, but its bits are not
    // stripped.
    ASSERT_EQ(DaSetDefaultServer(8, nullptr), 1);
    int32_t negative = -5;
    ASSERT_TRUE(frame_enter(&negative, &eb, &index));
    EXPECT_EQ(negative, -5) << "a negative identifier is not a record number: left as it is";
    EXPECT_EQ(index, 8);
    // A null identifier is allowed and goes to the default, while a null error block makes
    // frame_enter fail.
    EXPECT_TRUE(frame_enter(nullptr, &eb, &index)) << "no identifier: the default server";
    EXPECT_FALSE(frame_enter(&recid, nullptr, &index)) << "no error block: refused";
}

// The stored version carries kVersionFlagBit. DaAcquireServerVersion hands back 11 with the flag
// masked off, and the Raw variant hands back the stored word unchanged.
TEST_F(FrameTest, VersionVariants) {
    DaServer* s = put_server(1, DA_STATE_CONNECTED);
    s->protocol_version.store(kVersionFlagBit | 11);
    int32_t recid = DaEmbedServerIndex(5, 1);
    uint32_t v = 0;
    EXPECT_EQ(DaAcquireServerVersion(&recid, &v), kAcquireGo);
    EXPECT_EQ(v, 11u);
    // The index is embedded again because the previous successful acquire stripped it from recid.
    recid = DaEmbedServerIndex(5, 1);
    EXPECT_EQ(DaAcquireServerVersionRaw(&recid, &v), kAcquireGo);
    EXPECT_EQ(v, kVersionFlagBit | 11);
    ERRBLOCK eb{};
    v = 0;
    recid = 0;
    // frame_enter's fourth argument receives the version with the flag removed. Record 0 resolves
    // to the default, which is the only entry, 1.
    EXPECT_TRUE(frame_enter(&recid, &eb, nullptr, &v));
    EXPECT_EQ(v, 11u);
}

// With no current server, DaFinishCall returns 1 and leaves arg1 as it was.
TEST_F(FrameTest, FinishCopiesLastErrorAndEmbedsRecordCarryingCodes) {
    ERRBLOCK eb{-4, 77, 5};
    EXPECT_EQ(DaFinishCall(&eb), 1) << "no current server";
    EXPECT_EQ(eb.arg1, 77);

    put_server(12, DA_STATE_CONNECTED);
    int32_t recid = DaEmbedServerIndex(1, 12);
    ASSERT_TRUE(frame_enter(&recid, &eb, nullptr));
    // For every code from -60 to 0, with last error 0, the finish step returns 0 and keeps code
    // and arg2. It embeds the current index into arg1 only for the listed codes. For -4, arg1 300
    // becomes DaEmbedServerIndex(300, 12), which is (12 << 21) | 300.
    const int carrying[] = {-4, -6, -7, -24, -25, -26, -28, -30, -31, -32, -34, -35, -46, -48};
    for (int code = -60; code <= 0; ++code) {
        bool expect = std::find(std::begin(carrying), std::end(carrying), code) != std::end(carrying);
        EXPECT_EQ(is_record_carrying_code(code), expect) << code;
        ERRBLOCK b{static_cast<int16_t>(code), 300, 9};
        EXPECT_EQ(DaFinishCall(&b), 0);
        EXPECT_EQ(b.code, code);
        EXPECT_EQ(b.arg1, expect ? DaEmbedServerIndex(300, 12) : 300) << code;
        EXPECT_EQ(b.arg2, 9);
    }
    // Once the thread's last error is non-zero, the finish step returns 1 and overwrites the whole
    // block. Here that means code -1023 and both detail words 0.
    DaSetLastError(-1023);
    ERRBLOCK b{0, 1, 2};
    EXPECT_EQ(DaFinishCall(&b), 1);
    EXPECT_EQ(b.code, -1023);
    EXPECT_EQ(b.arg1, 0);
    EXPECT_EQ(b.arg2, 0);
    // A null block is accepted and still yields 1.
    EXPECT_EQ(DaFinishCall(nullptr), 1);
}

// frame_enter first makes server 1 current, so DaClearError has a server whose three status fields
// it zeroes along with the thread's last error.
TEST_F(FrameTest, ClearErrorResetsThreadAndServer) {
    DaServer* s = put_server(1, DA_STATE_CONNECTED);
    int32_t recid = 0;
    ERRBLOCK eb{};
    ASSERT_TRUE(frame_enter(&recid, &eb, nullptr));
    s->last_da_status = -1000;
    s->last_rpc_status = 5;
    s->last_syserr = 104;
    DaSetLastError(-1000);
    DaClearError();
    EXPECT_EQ(DaGetLastError(), 0);
    EXPECT_EQ(s->last_da_status.load(), 0);
    EXPECT_EQ(s->last_rpc_status.load(), 0);
    EXPECT_EQ(s->last_syserr.load(), 0);
}

// Can another thread take the entry's call lock right now?
bool lock_is_free(DaServer* s) {
    // The probe runs in a fresh thread, so a lock held by the test thread shows as taken. When the
    // probe does get the lock it releases it at once, so probing changes nothing.
    bool free_now = false;
    std::thread([&] {
        free_now = s->call_lock.try_lock();
        if (free_now) s->call_lock.unlock();
    }).join();
    return free_now;
}

// DaBeginRemoteCall zeroes the result buffer (pre-filled with 0xAB to make that visible), adds one
// reference, takes the call lock, records an owner and counts one activity. There is no client
// handle because the entry has no connection. DaEndRemoteCall gives back the reference and the
// lock.
TEST_F(FrameTest, RemoteCallStepHoldsLockAndReference) {
    DaServer* s = put_server(2, DA_STATE_CONNECTED);
    int32_t recid = DaEmbedServerIndex(1, 2);
    ERRBLOCK eb{};
    ASSERT_TRUE(frame_enter(&recid, &eb, nullptr));
    // The baseline is taken after frame_enter, so only the remote-call step's own reference is
    // measured.
    const int32_t refs = s->refcount.load();
    unsigned char result[16];
    std::memset(result, 0xAB, sizeof result);
    DaBeginRemoteCall(0, result, sizeof result);
    for (unsigned char c : result) EXPECT_EQ(c, 0);
    EXPECT_EQ(s->refcount.load(), refs + 1);
    EXPECT_NE(s->lock_owner.load(), 0u);
    EXPECT_FALSE(lock_is_free(s));
    EXPECT_EQ(DaGetClientHandle(), nullptr);
    EXPECT_EQ(s->activity.load(), 1);
    DaEndRemoteCall(0);
    EXPECT_EQ(s->refcount.load(), refs);
    EXPECT_EQ(s->lock_owner.load(), 0u);
    EXPECT_TRUE(lock_is_free(s));
}

// Each case starts from a reset library with a fresh server 3. After a reported failure, mode 1 of
// DaCheckCallStatus returns -1, fills the result with 0xFF, and releases both lock and reference.
// Status 10 maps to DA_NOT_SUPPORTED_BY_SERVER and keeps the connection; statuses 4 and 5 map to
// DA_RPC_ERROR and mark the connection lost.
TEST_F(FrameTest, FailedCallStatuses) {
    struct Case {
        int status;
        int32_t last_error;
        int16_t state_after;
    } cases[] = {
        {10, DA_NOT_SUPPORTED_BY_SERVER, DA_STATE_CONNECTED},
        {5, DA_RPC_ERROR, DA_STATE_CONNECTION_LOST},
        {4, DA_RPC_ERROR, DA_STATE_CONNECTION_LOST},
    };
    for (const Case& c : cases) {
        vq34test::reset_library_state();
        DaServer* s = put_server(3, DA_STATE_CONNECTED);
        int32_t recid = DaEmbedServerIndex(1, 3);
        ERRBLOCK eb{};
        ASSERT_TRUE(frame_enter(&recid, &eb, nullptr));
        const int32_t refs = s->refcount.load();
        unsigned char result[8];
        DaBeginRemoteCall(0, result, sizeof result);
        // errno is set before the report because the report saves it. The finish step later hands
        // it back in arg2.
        errno = 104;
        DaReportRpcFailure(nullptr, "r_test_V1");
        EXPECT_EQ(DaGetLastError(), DA_RPC_ERROR);
        EXPECT_EQ(s->failures.load(), 1);
        EXPECT_EQ(DaCheckCallStatus(1, c.status, result, sizeof result), -1);
        for (unsigned char b : result) EXPECT_EQ(b, 0xFF);
        EXPECT_EQ(DaGetLastError(), c.last_error) << c.status;
        EXPECT_EQ(s->state.load(), c.state_after) << c.status;
        EXPECT_TRUE(lock_is_free(s));
        EXPECT_EQ(s->refcount.load(), refs);
        // With no client there is no RPC status to copy, so arg1 is 0, while the code is the
        // mapped last error.
        ERRBLOCK out{0, 0, 0};
        EXPECT_EQ(DaFinishCall(&out), 1);
        EXPECT_EQ(out.code, c.last_error);
        EXPECT_EQ(out.arg1, 0) << "no client: RPC status 0";
        EXPECT_EQ(out.arg2, 104) << "no client: the C library's error number";
    }
}

// The default is 1 and the call goes to 5. After DaEndRemoteCall the default is current again, yet
// the finish step still embeds 5 into a record-carrying arg1, so it uses the server actually
// called rather than the current one.
TEST_F(FrameTest, FinishReportsTheCalledServerAfterDefaultBecomesCurrentAgain) {
    put_server(1, DA_STATE_CONNECTED);
    put_server(5, DA_STATE_CONNECTED);
    ASSERT_EQ(DaSetDefaultServer(1, nullptr), 1);
    int32_t recid = DaEmbedServerIndex(40, 5);
    ERRBLOCK eb{};
    ASSERT_TRUE(frame_enter(&recid, &eb, nullptr));
    DaBeginRemoteCall(0, nullptr, 0);
    DaEndRemoteCall(0);
    EXPECT_EQ(GET_CURRENT_NODE(), 1) << "the default server is made current again";
    ERRBLOCK b{-4, 40, 0};
    EXPECT_EQ(DaFinishCall(&b), 0);
    EXPECT_EQ(b.arg1, DaEmbedServerIndex(40, 5)) << "the record came from server 5";
}

// In mode 0, status 4 returns 0, meaning retry, and the lock stays held between attempts. The 21st
// check returns non-zero, releases lock and reference, and leaves the state alone. The bound of
// 100 only stops a runaway loop.
TEST_F(FrameTest, RetryCounterOfStartupCalls) {
    DaServer* s = put_server(1, DA_STATE_CONNECTED);
    int32_t recid = 0;
    ERRBLOCK eb{};
    ASSERT_TRUE(frame_enter(&recid, &eb, nullptr));
    const int32_t refs = s->refcount.load();
    int result = 0;
    DaBeginRemoteCall(0, &result, sizeof result);
    int retries = 0;
    while (DaCheckCallStatus(0, 4, &result, sizeof result) == 0) {
        ++retries;
        ASSERT_FALSE(lock_is_free(s)) << "the lock is kept between retries";
        ASSERT_LT(retries, 100);
    }
    EXPECT_EQ(retries, 20);
    EXPECT_TRUE(lock_is_free(s));
    EXPECT_EQ(s->refcount.load(), refs);
    EXPECT_EQ(s->state.load(), DA_STATE_CONNECTED) << "mode 0 leaves the state to the connection code";
    // The counter starts again from zero.
    DaBeginRemoteCall(0, &result, sizeof result);
    EXPECT_EQ(DaCheckCallStatus(0, 4, &result, sizeof result), 0);
    EXPECT_EQ(DaCheckCallStatus(1, 4, &result, sizeof result), -1);
    EXPECT_TRUE(lock_is_free(s));
}

// Ending without a begin, checking with a null buffer and reporting with neither client nor server
// are all tolerated; the check still returns -1.
TEST_F(FrameTest, EndingWithoutBeginningIsHarmless) {
    DaEndRemoteCall(0);
    EXPECT_EQ(DaCheckCallStatus(1, 5, nullptr, 0), -1);
    DaReportRpcFailure(nullptr, nullptr);  // neither client nor server: nothing
    EXPECT_EQ(DaGetClientHandle(), nullptr);
}

// Only entry 4 is down, and 2 is the lowest index and so the default. A count of 0 and a null list
// are both refused with DA_ARGUMENT_OUT_OF_RANGE.
TEST_F(FrameTest, ListRule) {
    put_server(2, DA_STATE_CONNECTED);
    put_server(3, DA_STATE_CONNECTED);
    put_server(4, DA_STATE_NOT_CONNECTED);
    int16_t index = 0;
    ERRBLOCK eb{};
    int32_t one[1] = {1};
    EXPECT_FALSE(frame_list_enter(one, 0, &eb, &index));
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);
    EXPECT_FALSE(frame_list_enter(nullptr, 3, &eb, &index));
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);

    // Mixed servers: -1003, the list untouched.
    int32_t mixed[] = {DaEmbedServerIndex(10, 3), -1, DaEmbedServerIndex(11, 2), 12};
    // The list is snapshotted to prove that a refused list comes back unchanged.
    const std::vector<int32_t> before(std::begin(mixed), std::end(mixed));
    // The negative element is skipped, and 12 carries index 0, which means the default 2. The
    // first two differing indexes are therefore 3 and 2, and they land in arg1 and arg2.
    EXPECT_FALSE(frame_list_enter(mixed, 4, &eb, &index));
    EXPECT_EQ(eb.code, DA_SERVER_INDEX_MISMATCH);
    EXPECT_EQ(eb.arg1, 3);
    EXPECT_EQ(eb.arg2, 2);
    EXPECT_EQ(std::vector<int32_t>(std::begin(mixed), std::end(mixed)), before);

    // Index 0 counts as the default server (2, the lowest).
    int32_t same[] = {DaEmbedServerIndex(10, 2), 0, -7, 11};
    // Index 0 counts as default 2, so all indexes agree. Positive elements are stripped to bare
    // records, while 0 and -7 stay as they are.
    ASSERT_TRUE(frame_list_enter(same, 4, &eb, &index));
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(same[0], 10);
    EXPECT_EQ(same[2], -7);
    EXPECT_EQ(same[3], 11);
    // Restoring embeds the list's index into every positive element, including 11, which came in
    // with index 0. Zero and negative elements are left untouched.
    frame_list_restore(same, 4, index);
    EXPECT_EQ(same[0], DaEmbedServerIndex(10, 2));
    EXPECT_EQ(same[1], 0);
    EXPECT_EQ(same[2], -7);
    EXPECT_EQ(same[3], DaEmbedServerIndex(11, 2));

    // A list on a server that is down: -1002, the list untouched.
    int32_t down[] = {DaEmbedServerIndex(10, 4)};
    // A list whose index names a down entry is refused with that index in arg1, and the list is
    // left as given.
    EXPECT_FALSE(frame_list_enter(down, 1, &eb, &index));
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, 4);
    EXPECT_EQ(down[0], DaEmbedServerIndex(10, 4));
}

}  // namespace

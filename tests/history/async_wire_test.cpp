// Wire records of the asynchronous reads: an answer decodes into entries the
// receiver owns (freed by async_entry_release), and a sender cannot make the
// receiver allocate beyond what its own entry announces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <rpc/xdr.h>

#include <cstring>
#include <vector>

#include "proto/history_async.h"

using namespace vq34;

namespace {

std::vector<char> encode_answer(CbDataAnswerArgs& a) {
    std::vector<char> buf(1 << 16);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_ENCODE);
    EXPECT_TRUE(xdr_CbDataAnswerArgs(&x, &a));
    buf.resize(xdr_getpos(&x));
    xdr_destroy(&x);
    return buf;
}

bool decode_answer(std::vector<char>& buf, CbDataAnswerArgs* a) {
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_DECODE);
    const bool ok = xdr_CbDataAnswerArgs(&x, a);
    xdr_destroy(&x);
    return ok;
}

void free_answer(CbDataAnswerArgs* a) {
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    x.x_op = XDR_FREE;
    xdr_CbDataAnswerArgs(&x, a);
}

// One entry: record 100, two double values of one field.
struct Sample {
    int32_t ftag = 7;
    int16_t type = DA_DT_DOUBLE;
    int16_t statuses[2] = {0, 1};
    XTS times[2] = {{10, 30}, {20, 30}};
    double values[2] = {1.5, 2.5};
    void* bufs[1] = {values};
    HisDataRequest e{};
    CbDataAnswerArgs a;
    Sample() {
        e.recid = 100 | (3 << 21);  // sent with a server index: the decoder drops it
        e.nfields = 1;
        e.ftags = &ftag;
        e.dtypes = &type;
        e.limit = 2;
        e.statuses = statuses;
        e.times = times;
        e.values = bufs;
        e.nvalues = 2;
        a.id = 0x00600001;
        a.entries = AsyncList<HisDataRequest>{&e, 1, 0};
        a.n = 1;
    }
};

TEST(AsyncWire, AnswerDecodesIntoOwnedEntries) {
    Sample s;
    std::vector<char> buf = encode_answer(s.a);
    CbDataAnswerArgs got;
    ASSERT_TRUE(decode_answer(buf, &got));
    EXPECT_EQ(got.id, 0x00600001u);
    ASSERT_EQ(got.entries.count, 1u);
    ASSERT_TRUE(got.entries.owned);
    const HisDataRequest& e = got.entries.ptr[0];
    EXPECT_EQ(e.recid, 100);
    EXPECT_EQ(e.limit, 2);
    ASSERT_EQ(e.nvalues, 2);
    EXPECT_EQ(e.statuses[1], 1);
    EXPECT_EQ(e.times[1].ts, 20);
    EXPECT_EQ(static_cast<double*>(e.values[0])[1], 2.5);
    // The receiver keeps the entries: released one by one, then the array.
    HisDataRequest* kept = got.entries.ptr;
    got.entries = {};
    free_answer(&got);
    async_entry_release(&kept[0]);
    async_entry_release(&kept[0]);  // a second release finds nothing
    std::free(kept);
}

TEST(AsyncWire, AnswersBeyondTheirOwnBoundsAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(std::vector<char>& buf);
    };
    // Offsets: lead 0, id 4, count 8, then the entry: recid 12, word2..word5
    // 16..28, times 32..44, nfields 48, ftags count 52, tag 56, dtypes count
    // 60, type 64, limit 68, nvalues 72, status 76, statuses count 80.
    const Case cases[] = {
        {"more values than the entry's limit", [](std::vector<char>& b) { uint32_t v = htonl(3); std::memcpy(&b[72], &v, 4); }},
        {"a status list longer than nvalues", [](std::vector<char>& b) { uint32_t v = htonl(3); std::memcpy(&b[80], &v, 4); }},
        {"more entries than the sender sends", [](std::vector<char>& b) { uint32_t v = htonl(70000); std::memcpy(&b[8], &v, 4); }},
        {"a field list longer than nfields", [](std::vector<char>& b) { uint32_t v = htonl(2); std::memcpy(&b[52], &v, 4); }},
        {"an invalid data type", [](std::vector<char>& b) { uint32_t v = htonl(uint32_t(-40)); std::memcpy(&b[64], &v, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sample s;
        std::vector<char> buf = encode_answer(s.a);
        ASSERT_GT(buf.size(), 84u);
        c.spoil(buf);
        CbDataAnswerArgs got;
        EXPECT_FALSE(decode_answer(buf, &got));
        free_answer(&got);  // whatever was decoded goes (ASan checks)
    }
}

}  // namespace

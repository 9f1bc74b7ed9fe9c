// The history family's wire records: the bytes of the main requests, and
// answers decoded straight into the reader's buffers - within its room, or
// refused before anything past the room is written (guard bytes around every
// buffer), including truncated answers. Also velquor34d's side: requests
// decoded into allocated memory, bounded, and released by the free pass.
#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "guarded_field.h"
#include "proto/history_multi.h"
#include "proto/history_reads.h"
#include "proto/history_writes.h"

namespace vq34 {
namespace {

using Words = std::vector<uint32_t>;
using vq34test::GuardedField;

// Checks the XDR coders of the history records in two ways: their encoded output is compared with
// hand-written lists of 32-bit words, and such lists are decoded into caller buffers that have
// guard bytes around them. Helpers convert between host-order word lists and big-endian wire
// bytes, decode with a check that every byte was consumed, and run the xdr_free pass. Reader
// structs wire guarded buffers into a result record, so each test can check both the decoded
// values and the guards. Answers come from small generators (his34_answer, smr_answer) and are
// then altered to exceed a room, a limit or an item count.
uint32_t w(int32_t v) { return uint32_t(v); }

// Each word is byte-swapped and copied into four consecutive bytes, so {1} becomes 00 00 00 01.
// The unconditional __builtin_bswap32 gives big-endian order only on a little-endian host.
std::vector<char> bytes_of(const Words& words) {
    std::vector<char> out(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t be = __builtin_bswap32(words[i]);
        std::memcpy(&out[i * 4], &be, 4);
    }
    return out;
}

template <class T>
Words encode(bool_t (*coder)(XDR*, T*), T* rec, bool* ok = nullptr) {
    // This is a 64 KiB scratch buffer; an encoding that needs more than this makes the coder fail.
    std::vector<char> buf(1 << 16);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_ENCODE);
    const bool good = coder(&x, rec);
    // When ok is given, the caller checks the result itself. Otherwise a failed encode is reported
    // as a test failure, and the words written before the failure are still returned.
    if (ok) *ok = good;
    else EXPECT_TRUE(good);
    // xdr_getpos gives the bytes written so far. XDR output is always a multiple of four, so n / 4
    // words cover all of it.
    const u_int n = xdr_getpos(&x);
    xdr_destroy(&x);
    Words words(n / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        uint32_t be;
        std::memcpy(&be, &buf[i * 4], 4);
        words[i] = __builtin_bswap32(be);
    }
    return words;
}

template <class T>
void release(bool_t (*coder)(XDR*, T*), T* rec) {
    // xdr_free takes a generic xdrproc_t and a char*, so both the coder and the record are cast.
    xdr_free(reinterpret_cast<xdrproc_t>(coder), reinterpret_cast<char*>(rec));
}

// Decodes `words` (all of them must be consumed) and runs the free pass.
template <class T>
bool decode(bool_t (*coder)(XDR*, T*), const Words& words, T* rec, bool free_after = true) {
    std::vector<char> wire = bytes_of(words);
    XDR x;
    xdrmem_create(&x, wire.data(), u_int(wire.size()), XDR_DECODE);
    bool ok = coder(&x, rec);
    // A decode that succeeds but leaves wire bytes unread still counts as a failure, so an answer
    // with extra trailing words is refused here.
    ok = ok && xdr_getpos(&x) == wire.size();
    xdr_destroy(&x);
    // The free pass runs whether or not decoding succeeded. Tests that inspect decoded allocations
    // pass free_after = false and call release themselves.
    if (free_after) release(coder, rec);
    return ok;
}

Words cat(std::initializer_list<Words> parts) {
    Words out;
    for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Splits the double's 64-bit pattern into the high word followed by the low word, which is XDR's
// big-endian double once bytes_of swaps each word; 1.5 gives 0x3FF80000, 0.
Words dbl(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return {uint32_t(b >> 32), uint32_t(b)};
}

// A guarded buffer of n items of T (guard bytes on both sides).
template <class T>
struct Guarded {
    GuardedField field;
    // The room is n * sizeof(T) bytes, narrowed to int. fill is handed to GuardedField; the tests
    // later compare untouched text against it, such as '#'.
    explicit Guarded(size_t n, char fill = 0) : field(int(n * sizeof(T)), fill) {}
    T* p() { return reinterpret_cast<T*>(field.data()); }
    bool intact() const { return field.guards_intact(); }
};

// ---- single-point reads ----------------------------------------------------------------

TEST(HistoryWire, Rhis34dataRequestBytes) {
    int32_t ftags[2] = {11, 12};
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_INT16};
    int16_t sizes[2] = {0, 0};
    char flags[2] = {1, 1};
    His34ReadArgs a;
    a.head[0] = 1;
    a.head[1] = 2;
    a.head[2] = 3;
    a.recid = 0x1234;
    a.word_r = 5;
    a.t[0].set(XTS{100, 18});
    a.count = 2;
    a.ftags = {ftags, 2};
    a.types = {types, 2};
    a.sizes = {sizes, 2};
    a.word_n = 10;
    a.statuses_addr = 1;
    a.buffer_flags = {flags, 2};
    // An optional field travels as 1 followed by its value, or as a lone 0 when it is absent: the
    // set t[0] gives 1, 100, 18 and the unset t[1] gives 0. Arrays travel as a count followed by
    // their items, for example 2, 11, 12 for ftags.
    const Words head = {0, 1, 2, 3, 0x1234, 5, 1, 100, 18, 0, 2, 2, 11, 12, 2, w(-6), w(-3)};
    // The plain form ends with word_n, statuses_addr and a 0, then buffer_flags as 2, 1, 1. sizes
    // is not sent in this form.
    EXPECT_EQ(encode(xdr_Rhis34dataArgs, &a), cat({head, {10, 1, 0}, {2, 1, 1}}));
    // The Ex form sends sizes as 2, 0, 0 in place of buffer_flags, ahead of the three trailing
    // words.
    EXPECT_EQ(encode(xdr_Rhis34dataExArgs, &a), cat({head, {2, 0, 0}, {10, 1, 0}}));
    // The interpolation request: four head words, three optional times.
    a.head[3] = 4;
    a.t[2].set(XTS{300, 18});
    // The same record now puts head[3] on the wire and sends the third time 1, 300, 18, while the
    // unset t[1] still travels as 0. The tail follows the Ex layout: sizes, then the three
    // trailing words.
    EXPECT_EQ(encode(xdr_Rhis34interpolateArgs, &a),
              cat({{0, 1, 2, 3, 4, 0x1234, 5, 1, 100, 18, 0, 1, 300, 18, 2, 2, 11, 12, 2, w(-6), w(-3)},
                   {2, 0, 0},
                   {10, 1, 0}}));
}

TEST(HistoryWire, RhisdataRequestsByForm) {
    int32_t ftags[1] = {11};
    int16_t types[1] = {DA_DT_INT32};
    int16_t sizes[1] = {0};
    HisReadArgs a;
    a.recid = 7;
    a.word_a = 1;
    a.start = 5000;
    a.start_time.set(XTS{5000, 18});
    a.count = 1;
    a.ftags = {ftags, 1};
    a.types = {types, 1};
    a.sizes = {sizes, 1};
    a.word_b = 20;
    a.cont.set(3);
    // In RhisdataArgs, start travels as a plain 5000 and start_time is not sent. types travels as
    // 1, -4, and cont as the optional 1, 3.
    EXPECT_EQ(encode(xdr_RhisdataArgs, &a), (Words{0, 7, 1, 5000, 1, 1, 11, 1, w(-4), 20, 1, 3}));
    // The x forms replace the plain start with the optional start_time, sent as 1, 5000, 18.
    EXPECT_EQ(encode(xdr_RhisdataxArgs, &a), (Words{0, 7, 1, 1, 5000, 18, 1, 1, 11, 1, w(-4), 20, 1, 3}));
    // The Ex forms add sizes (1, 0) between types and word_b.
    EXPECT_EQ(encode(xdr_RhisdataExArgs, &a), (Words{0, 7, 1, 5000, 1, 1, 11, 1, w(-4), 1, 0, 20, 1, 3}));
    EXPECT_EQ(encode(xdr_RhisdataxExArgs, &a),
              (Words{0, 7, 1, 1, 5000, 18, 1, 1, 11, 1, w(-4), 1, 0, 20, 1, 3}));
}

// An answer of RHIS34DATA: 2 fields (doubles, shorts), 2 values each, with
// both per-value lists.
Words his34_answer(uint32_t nfields, uint32_t v, uint32_t nstatus, bool lists = true) {
    // The words after v are fixed. They include the 2 and the -5 that the first answer test reads
    // back as nvalues and as the error block's code.
    Words out = {nfields, v, 1, 2, 1, 7, 1, w(-5), 6, 7};
    if (lists) {
        // nstatus is independent of v, so an answer can carry a status list longer than the value
        // count or the room. The times list always has the two entries (10, 18) and (20, 18).
        out.push_back(nstatus);
        for (uint32_t i = 0; i < nstatus; ++i) out.push_back(i + 1);
        out.insert(out.end(), {2, 10, 18, 20, 18});
    }
    for (uint32_t i = 0; i < v; ++i) {
        // Field 0 carries doubles 1.5, 3.0 and so on; field 1 carries the shorts -1, -2 and so on,
        // one word each.
        Words d = dbl(1.5 * (i + 1));
        out.insert(out.end(), d.begin(), d.end());
    }
    for (uint32_t i = 0; i < v; ++i) out.push_back(w(-int32_t(i) - 1));
    return out;
}

// Both value buffers and both lists hold two items. Passing fields = 1 models a reader that
// expects fewer fields than the answer carries.
struct His34Reader {
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_INT16};
    Guarded<double> doubles{2};
    Guarded<int16_t> shorts{2};
    Guarded<int16_t> statuses{2};
    Guarded<XTS> times{2};
    void* bufs[2];
    His34ReadResult r;
    His34Reader(int fields, u_int room, bool lists = true) {
        bufs[0] = doubles.p();
        bufs[1] = shorts.p();
        // These flags tell the decoder whether the status and time lists are on the wire; they
        // must match how the answer was built.
        r.with_statuses = r.with_times = lists ? 1 : 0;
        // room is passed as the capacity for both lists and for the values. It is set
        // independently of the guarded size of two items.
        r.statuses = Into<int16_t>{statuses.p(), 0, room, 0};
        r.times = Into<XTS>{times.p(), 0, room, 0};
        r.values = FieldValues{types, fields, bufs, 0, room, 0};
    }
    bool intact() const { return doubles.intact() && shorts.intact() && statuses.intact() && times.intact(); }
};

TEST(HistoryWire, Rhis34dataAnswerLandsInTheReadersBuffers) {
    His34Reader in(2, 2);
    // his34_answer(2, 2, 2) fills the room exactly: two fields, two values each and two statuses.
    ASSERT_TRUE(decode(xdr_His34ReadResult, his34_answer(2, 2, 2), &in.r));
    EXPECT_EQ(in.doubles.p()[0], 1.5);
    EXPECT_EQ(in.doubles.p()[1], 3.0);
    EXPECT_EQ(in.shorts.p()[1], -2);
    EXPECT_EQ(in.statuses.p()[1], 2);
    // 20 comes from the second entry of the fixed times list.
    EXPECT_EQ(in.times.p()[1].ts, 20);
    EXPECT_EQ(in.r.nvalues.value, 2);
    EXPECT_EQ(in.r.eb.value.code, -5);
    EXPECT_TRUE(in.intact());

    // Without the per-value lists they are not on the wire at all.
    His34Reader bare(2, 2, false);
    // Reader and answer both leave out the lists, so the status buffer keeps its zero fill.
    ASSERT_TRUE(decode(xdr_His34ReadResult, his34_answer(2, 2, 0, false), &bare.r));
    EXPECT_EQ(bare.shorts.p()[0], -1);
    EXPECT_EQ(bare.statuses.p()[0], 0);
}

TEST(HistoryWire, Rhis34dataAnswersBeyondTheRoomAreRefused) {
    struct Case {
        const char* what;
        int fields;
        u_int room;
        bool lists;
        Words answer;
    } cases[] = {
        {"more values than the room", 2, 1, false, his34_answer(2, 2, 0, false)},
        {"more fields than the reader's", 1, 2, true, his34_answer(2, 2, 2)},
        {"a per-value list longer than the room", 2, 2, true, his34_answer(2, 2, 3)},
        {"a negative value count", 2, 2, false, his34_answer(2, 0, 0, false)},
    };
    // The value count word becomes 0xFFFFFFFF, which is -1 as a signed count, and three more words
    // are appended after the answer.
    cases[3].answer[1] = 0xFFFFFFFF;
    cases[3].answer.insert(cases[3].answer.end(), {0, 0, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        His34Reader in(c.fields, c.room, c.lists);
        EXPECT_FALSE(decode(xdr_His34ReadResult, c.answer, &in.r));
        EXPECT_TRUE(in.intact());
        // The guards alone would not show whether the refusal came before anything was written.
        // The zero fill still in the first double shows it.
        EXPECT_EQ(in.doubles.p()[0], 0.0);  // refused before any value was written
    }
    // A truncated answer fails; what came before stays within the buffers.
    Words cut = his34_answer(2, 2, 2);
    // Removes the last short of the second field.
    cut.pop_back();
    His34Reader in(2, 2);
    EXPECT_FALSE(decode(xdr_His34ReadResult, cut, &in.r));
    // Only the guards are checked here, since values decoded before the cut may already be in the
    // buffers.
    EXPECT_TRUE(in.intact());
}

TEST(HistoryWire, RhisasciiTextsAreFixedRunsOfWidthTimesValues) {
    // 1 field of width 3, 2 values: 6 characters, then 2 shorts.
    const Words answer = {1, 2, 0, 1, 2, 0, 0, 0,      'a', 'b', 'c',
                          'd', 'e', 'f', w(-1), w(-2)};
    int16_t widths[1] = {3};
    // The text buffer is exactly width times values bytes (3 × 2 = 6), with no room for a
    // terminator. Each character travels in a word of its own.
    GuardedField text(6, '#');
    Guarded<int16_t> words(2);
    char* texts[1] = {text.data()};
    int16_t* wbufs[1] = {words.p()};
    HisAsciiResult r;
    r.types = widths;
    r.nfields_room = 1;
    r.texts = texts;
    r.words = wbufs;
    r.room = 2;
    ASSERT_TRUE(decode(xdr_HisAsciiResult, answer, &r));
    EXPECT_EQ(text.text(), "abcdef");
    EXPECT_EQ(words.p()[1], -2);
    EXPECT_TRUE(text.guards_intact() && words.intact());
    // With room for one value, the two-value answer is refused.
    r.room = 1;
    EXPECT_FALSE(decode(xdr_HisAsciiResult, answer, &r));
}

TEST(HistoryWire, AggregateRecordsAreSixtyFourBytesAndBounded) {
    // A record is the time (100, 18), five doubles 0.5 to 4.5, and four words 1, 2, 3, -4: 2 + 10
    // + 4 = 16 words, which is 64 bytes.
    Words record = {100, 18};
    for (int i = 0; i < 5; ++i) {
        Words d = dbl(i + 0.5);
        record.insert(record.end(), d.begin(), d.end());
    }
    record.insert(record.end(), {1, 2, 3, w(-4)});
    ASSERT_EQ(record.size() * 4, 64u);
    // The record count appears twice before the records, and a trailing 0 follows them.
    const Words one = cat({{1, 1}, record, {0}});
    Guarded<HisAggrRecord> room(1);
    His34AggrResult r;
    r.records = Into<HisAggrRecord>{room.p(), 0, 1, 0};
    ASSERT_TRUE(decode(xdr_His34AggrResult, one, &r));
    EXPECT_EQ(room.p()[0].time.ts, 100);
    EXPECT_EQ(room.p()[0].value[4], 4.5);
    EXPECT_EQ(room.p()[0].word[3], -4);
    EXPECT_TRUE(room.intact());

    const Words two = cat({{2, 2}, record, record, {0}});
    Guarded<HisAggrRecord> small(1);
    r.records = Into<HisAggrRecord>{small.p(), 0, 1, 0};
    EXPECT_FALSE(decode(xdr_His34AggrResult, two, &r));
    EXPECT_TRUE(small.intact());
    // The time still holds its zero fill, so the two-record answer was refused before the single
    // slot was written.
    EXPECT_EQ(small.p()[0].time.ts, 0);
}

TEST(HistoryWire, GethisliBytesStayWithinTheBuffer) {
    // long? inout, bytes (count 5, padded), three short?.
    const Words answer = {1, 9, 5, 0x68697374, 0x6f000000, 0, 1, 4, 0};
    GuardedField buf(5, '#');
    GethisliResult r;
    r.bytes = Into<char>{buf.data(), 0, 5, 0};
    // The five bytes travel with three padding bytes to fill two words.
    ASSERT_TRUE(decode(xdr_GethisliResult, answer, &r));
    EXPECT_EQ(buf.text(), "histo");
    // The three optional shorts arrive as 0, then 1, 4, then 0. Only the middle one is present,
    // and it is w7.
    EXPECT_EQ(r.w7.value, 4);
    GuardedField small(4, '#');
    r.bytes = Into<char>{small.data(), 0, 4, 0};
    EXPECT_FALSE(decode(xdr_GethisliResult, answer, &r));
    // The four-byte buffer still reads "####", so the refusal came before any byte was copied.
    EXPECT_EQ(small.text(), "####");
    EXPECT_TRUE(small.guards_intact());
}

// ---- multi-point reads -------------------------------------------------------------------

TEST(HistoryWire, Smrhis34dataEntriesAsTheyTravel) {
    int32_t ftags[1] = {11};
    int16_t dtypes[1] = {DA_DT_INT32};
    int16_t statuses[2] = {0, 0};
    XTS times[2] = {};
    int32_t longs[2] = {0, 0};
    void* values[1] = {longs};
    HisDataRequest e{};
    // The test expects the bits from 21 up to be dropped on decode. word2 uses all ones to check
    // that an unsigned word round-trips.
    e.recid = (3 << 21) | 7;
    e.word2 = 0xFFFFFFFFu;
    e.word3 = 4;
    e.word4 = 5;
    e.word5 = 6;
    e.time1 = XTS{1, 18};
    e.time2 = XTS{2, 18};
    e.nfields = 1;
    e.ftags = ftags;
    e.dtypes = dtypes;
    e.limit = 2;
    e.statuses = statuses;
    e.times = times;
    e.values = values;
    SmrHisDataArgs a;
    a.n = 1;
    a.entries = Entries<HisDataRequest>{&e, 1, 1, 0};
    // The entry follows a leading 0, n and the entry count. The two times are not optional, and
    // the limit (2) sits at index 12, before nfields and ftags.
    const Words head = {0, 1, 1, (3 << 21) | 7, 0xFFFFFFFF, 4, 5, 6, 1, 18, 2, 18, 2, 1, 1, 11};
    EXPECT_EQ(encode(xdr_Smrhis34dataArgs, &a), cat({head, {1, w(-4)}}));
    EXPECT_EQ(encode(xdr_Smrhis34dataExArgs, &a),
              cat({head, {2, 0, 0}, {2, 0, 0, 0, 0}, {1, w(-4)}, {0, 0}}));

    // velquor34d's side: the entry decoded into memory of its own, the
    // record id without its server index; the free pass releases it all.
    const Words wire = encode(xdr_Smrhis34dataExArgs, &a);
    SmrHisDataArgs got;
    // free_after is false so the allocated entry can be inspected before it is released.
    ASSERT_TRUE(decode(xdr_Smrhis34dataExArgs, wire, &got, false));
    ASSERT_EQ(got.entries.count, 1u);
    EXPECT_EQ(got.entries.ptr[0].recid, 7);
    EXPECT_EQ(got.entries.ptr[0].word2, 0xFFFFFFFFu);
    EXPECT_EQ(got.entries.ptr[0].dtypes[0], DA_DT_INT32);
    ASSERT_NE(got.entries.ptr[0].values, nullptr);
    ASSERT_NE(got.entries.ptr[0].values[0], nullptr);
    release(xdr_Smrhis34dataExArgs, &got);
    // After the free pass, entries.ptr is null.
    EXPECT_EQ(got.entries.ptr, nullptr);

    // A hostile limit is refused before anything of that size is allocated.
    Words hostile = cat({head, {2, 0, 0}});
    // The limit word becomes 0x7FFFFFFF. The answer is also cut right after the statuses count,
    // yet it must be refused at the limit.
    hostile[12] = 0x7FFFFFFF;
    SmrHisDataArgs bad;
    EXPECT_FALSE(decode(xdr_Smrhis34dataExArgs, hostile, &bad));
}

// The answer of SMRHIS34DATA (343 form): out word, no error block, entries.
Words smr_answer(uint32_t entries, uint32_t nvalues) {
    // The header is 1, 9 for the optional out word 9, then 0 for the absent error block, then the
    // entry count. Each entry carries nvalues, status -3, a status list, a time list of (k + 7,
    // 18) pairs, and nvalues bare longs of value 100 × (k + 1).
    Words out = {1, 9, 0, entries};
    for (uint32_t i = 0; i < entries; ++i) {
        out.insert(out.end(), {nvalues, w(-3), nvalues});
        for (uint32_t k = 0; k < nvalues; ++k) out.push_back(k + 4);
        out.push_back(nvalues);
        for (uint32_t k = 0; k < nvalues; ++k) out.insert(out.end(), {k + 7, 18});
        for (uint32_t k = 0; k < nvalues; ++k) out.push_back(100 * (k + 1));
    }
    return out;
}

struct SmrReader {
    int32_t ftags[1] = {11};
    int16_t dtypes[1] = {DA_DT_INT32};
    Guarded<int16_t> statuses{2};
    Guarded<XTS> times{2};
    Guarded<int32_t> longs{2};
    void* values[1];
    HisDataRequest e{};
    SmrHisDataResult r;
    // The entry's limit of 2 matches the guarded buffers. The entry array has capacity 1 and count
    // 0, and the decoder fills it in.
    SmrReader() {
        values[0] = longs.p();
        e.nfields = 1;
        e.ftags = ftags;
        e.dtypes = dtypes;
        e.limit = 2;
        e.statuses = statuses.p();
        e.times = times.p();
        e.values = values;
        r.entries = Entries<HisDataRequest>{&e, 0, 1, 0};
    }
    bool intact() const { return statuses.intact() && times.intact() && longs.intact(); }
};

TEST(HistoryWire, Smrhis34dataAnswerDecodesIntoTheEntries) {
    SmrReader in;
    ASSERT_TRUE(decode(xdr_Smrhis34dataExResult, smr_answer(1, 2), &in.r));
    EXPECT_EQ(in.r.out.value, 9);
    EXPECT_EQ(in.e.nvalues, 2);
    EXPECT_EQ(in.e.status, -3);
    EXPECT_EQ(in.statuses.p()[1], 5);
    // The second time is k + 7 with k = 1, which gives 8.
    EXPECT_EQ(in.times.p()[1].ts, 8);
    EXPECT_EQ(in.longs.p()[1], 200);
    EXPECT_TRUE(in.intact());

    SmrReader over;  // more values than the entry's limit
    EXPECT_FALSE(decode(xdr_Smrhis34dataExResult, smr_answer(1, 3), &over.r));
    EXPECT_TRUE(over.intact());
    // nvalues keeps 0, so the entry was refused before its head was stored.
    EXPECT_EQ(over.e.nvalues, 0);
    SmrReader more;  // more entries than the caller's array
    // Two entries do not fit an array of capacity 1.
    EXPECT_FALSE(decode(xdr_Smrhis34dataExResult, smr_answer(2, 1), &more.r));
    EXPECT_TRUE(more.intact());
}

TEST(HistoryWire, AggregateEntriesComeBackWithinTheirRoom) {
    HisAggrRecord room[1] = {};
    HisAggrRequest e{};
    e.nrecords = 1;
    e.records = room;
    SmrHisAggrResult r;
    r.entries = Entries<HisAggrRequest>{&e, 0, 1, 0};
    // A zeroed 16-word record whose first word, the time's ts, is 55.
    Words rec(16, 0);
    rec[0] = 55;
    // out, 1 entry: recid, word2..4, time1, time2, nrecords, records; eb absent.
    const Words fits = cat({{1, 3, 1, 7, 0, 0, 0, 1, 18, 2, 18, 1, 1}, rec, {0}});
    ASSERT_TRUE(decode(xdr_Smrhis34aggrResult, fits, &r));
    EXPECT_EQ(room[0].time.ts, 55);
    EXPECT_EQ(e.recid, 7);
    // The answer names two records, but the entry has room for one.
    const Words over = cat({{1, 3, 1, 7, 0, 0, 0, 1, 18, 2, 18, 2, 2}, rec, rec, {0}});
    // The entry is reset with the marker recid 99, so the test can show it was left untouched.
    e = HisAggrRequest{};
    e.nrecords = 1;
    e.records = room;
    e.recid = 99;
    EXPECT_FALSE(decode(xdr_Smrhis34aggrResult, over, &r));
    EXPECT_EQ(e.recid, 99);  // refused before the entry was touched
    EXPECT_EQ(e.nrecords, 1);

    // By item codes: k1 = 1, k2 = 2, k3 = 1 for 2 intervals.
    XTS times[2] = {};
    double values[4] = {};
    int16_t words[2] = {};
    HisAggregRequest g{};
    // Each list is sized by its item code times the intervals: times 1 × 2, values 2 × 2 = 4
    // doubles, and words 1 × 2.
    g.nintervals = 2;
    g.k1 = 1;
    g.k2 = 2;
    g.k3 = 1;
    g.times = times;
    g.values = values;
    g.words = words;
    SmrHisAggregResult gr;
    gr.entries = Entries<HisAggregRequest>{&g, 0, 1, 0};
    Words vals = {4};
    for (int i = 0; i < 4; ++i) {
        Words d = dbl(i);
        vals.insert(vals.end(), d.begin(), d.end());
    }
    // k1, k2 and k3 sit at indexes 3 to 5 of the entry header. The times, values and words lists
    // then follow, each with its count.
    const Words answer = cat({{0, 1, 2, 1, 2, 1, 2}, {2, 1, 18, 2, 18}, vals, {2, 5, 6}, {0}});
    ASSERT_TRUE(decode(xdr_Smrhis34aggregResult, answer, &gr));
    EXPECT_EQ(values[3], 3.0);
    EXPECT_EQ(words[1], 6);
    EXPECT_EQ(g.nreturned, 2);
    // An answer claiming larger item counts than the lists were made for.
    Words bigger = answer;
    // The answer now names k2 = 3, more than the 2 the entry's values list was made for, and is
    // refused.
    bigger[4] = 3;  // k2
    EXPECT_FALSE(decode(xdr_Smrhis34aggregResult, bigger, &gr));
}

TEST(HistoryWire, MrdbhisdataRequestFormsAndBoundedAnswer) {
    RecidPair pairs[2] = {{7, 11}, {8, 12}};
    int16_t types[2] = {DA_DT_DOUBLE, DA_DT_RECID};
    int16_t sizes[2] = {0, 0};
    XTS times[2] = {{100, 18}, {0, 0}};
    MrdbHisArgs a;
    a.n = 2;
    a.pairs = {pairs, 2};
    a.types = {types, 2};
    a.sizes = {sizes, 2};
    a.times = {times, 2};
    a.time.set(XTS{100, 18});
    a.w5 = -1;
    a.w6 = 2;
    // The pairs travel as count 2 followed by record and field words. types travels as 2, -6, -1.
    const Words head = {0, 2, 2, 7, 11, 8, 12, 2, w(-6), w(-1)};
    // The plain form sends all of times as a list. The Fix form sends only the optional single
    // time 1, 100, 18. The Ex form adds sizes before that single time.
    EXPECT_EQ(encode(xdr_MrdbhisdataArgs, &a), cat({head, {2, 100, 18, 0, 0}, {w(-1), 2}}));
    EXPECT_EQ(encode(xdr_MrdbhisdataFixArgs, &a), cat({head, {1, 100, 18}, {w(-1), 2}}));
    EXPECT_EQ(encode(xdr_MrdbhisdataExArgs, &a), cat({head, {2, 0, 0}, {1, 100, 18}, {w(-1), 2}}));

    // n, nvalues, per-point blocks, block, then one value per point.
    const Words answer = cat({{2, 1, 2, 2, 0, 0, 0, w(-4), 7, 8, 0}, dbl(2.5), {(5 << 21) | 9}});
    double d = 0;
    int32_t id = 0;
    void* ptrs[2] = {&d, &id};
    Guarded<ERRBLOCK> ebs(2);
    MrdbHisResult r;
    r.point_ebs = EbList{ebs.p(), 0, 2, 0};
    r.values = ValuePtrs{types, 2, ptrs, 0};
    ASSERT_TRUE(decode(xdr_MrdbHisResult, answer, &r));
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(id, (5 << 21) | 9);
    EXPECT_EQ(ebs.p()[1].code, -4);
    EXPECT_TRUE(ebs.intact());
    Guarded<ERRBLOCK> one(1);
    r.point_ebs = EbList{one.p(), 0, 1, 0};
    // Room for one error block is too small for an answer that carries two points.
    EXPECT_FALSE(decode(xdr_MrdbHisResult, answer, &r));
    EXPECT_TRUE(one.intact());
    r.point_ebs = EbList{ebs.p(), 0, 2, 0};
    r.values = ValuePtrs{types, 1, ptrs, 0};  // the reader has one point only
    EXPECT_FALSE(decode(xdr_MrdbHisResult, answer, &r));
}

// ---- writes -------------------------------------------------------------------------------

TEST(HistoryWire, WriteRequestBytes) {
    int32_t ftags[1] = {11};
    int16_t types[1] = {DA_DT_INT16};
    int16_t shorts[2] = {10, -10};
    void* bufs[1] = {shorts};
    HisWriteArgs a;
    a.recid = 7;
    a.w2 = 1;
    a.count = 1;
    a.v = 2;
    a.inout.set(5);
    a.w7 = 6;
    a.ftags = {ftags, 1};
    a.types = {types, 1};
    // For encoding, the fourth member gives the number of values per field sent from bufs, here 2.
    a.values = FieldValues{types, 1, bufs, 2, 0, 0};
    // Whisdata sends the optional inout as 1, 5 and then the shorts as full words 10, -10.
    // Inshisdata sends the plain w7 6 in its place.
    EXPECT_EQ(encode(xdr_WhisdataArgs, &a), (Words{0, 7, 1, 1, 2, 1, 5, 1, 11, 1, w(-3), 10, w(-10)}));
    EXPECT_EQ(encode(xdr_InshisdataArgs, &a), (Words{0, 7, 1, 1, 2, 6, 1, 11, 1, w(-3), 10, w(-10)}));

    // velquor34d decodes the values into buffers of its own.
    HisWriteArgs got;
    ASSERT_TRUE(decode(xdr_WhisdataArgs, encode(xdr_WhisdataArgs, &a), &got, false));
    ASSERT_NE(got.values.bufs, nullptr);
    EXPECT_EQ(static_cast<int16_t*>(got.values.bufs[0])[1], -10);
    release(xdr_WhisdataArgs, &got);
    // The free pass nulls values.bufs after releasing the buffers it allocated.
    EXPECT_EQ(got.values.bufs, nullptr);

    int32_t tags3[3] = {1, 2, 3};
    int16_t widths[3] = {3, 0, 5};
    char text[9] = "abcdefgh";
    WhisasciiArgs t;
    t.text_length = 8;
    t.recid = 7;
    t.count = 3;
    t.ftags = {tags3, 3};
    t.w5 = 4;
    t.w6 = 'x';
    t.text = {text, 8};
    t.widths = {widths, 3};
    // text_length leads the record, and a 0 follows both it and recid. The text travels packed,
    // four bytes per word with a length word of 8, while widths comes last as a list.
    EXPECT_EQ(encode(xdr_WhisasciiArgs, &t),
              (Words{8, 0, 7, 0, 3, 3, 1, 2, 3, 4, 'x', 8, 0x61626364, 0x65666768, 3, 3, 0, 5}));
}

// ---- value runs ---------------------------------------------------------------------------

TEST(HistoryWire, ValueRunsKeepTheBufferRule) {
    // Record-and-field pointers lose their server index when decoded.
    const Words pairs = {(5 << 21) | 9, 11, w(-3), 12};
    int32_t got[4] = {};
    std::vector<char> wire = bytes_of(pairs);
    XDR x;
    xdrmem_create(&x, wire.data(), u_int(wire.size()), XDR_DECODE);
    ASSERT_TRUE(xdr_value_run(&x, DA_DT_RECID_FT, got, 2));
    xdr_destroy(&x);
    EXPECT_EQ(got[0], 9);
    // The test expects a record word without server bits, such as -3, to come back unchanged.
    EXPECT_EQ(got[2], -3);

    // Character values of odd length take an extra byte in memory, four wire
    // bytes per character.
    char chars[8] = {'a', 'b', 'c', '_', 'd', 'e', 'f', '_'};
    FieldValues fv;
    int16_t types[1] = {3};
    void* bufs[1] = {chars};
    fv = FieldValues{types, 1, bufs, 2, 0, 0};
    // Two values of width 3 give six wire words, one per character, with the pad bytes skipped.
    EXPECT_EQ(encode(xdr_FieldValues, &fv), (Words{'a', 'b', 'c', 'd', 'e', 'f'}));
}

}  // namespace
}  // namespace vq34

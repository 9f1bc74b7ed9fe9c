// Wire coders against byte vectors written by hand from the record layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "proto/wire.h"
#include "proto/handshake.h"

using namespace vq34;
using Bytes = std::vector<uint8_t>;

namespace {

// Big-endian 4-byte word.
void w(Bytes& b, uint32_t v) {
    // The shifts by 24, 16, 8 and 0 push the most significant byte first, which is XDR order:
    // 0x01020304 becomes 01 02 03 04.
    b.push_back(uint8_t(v >> 24));
    b.push_back(uint8_t(v >> 16));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
// Builds the expected wire bytes from 32-bit words, four bytes per word.
Bytes words(std::initializer_list<uint32_t> ws) {
    Bytes b;
    for (uint32_t v : ws) w(b, v);
    return b;
}
// `a` is taken by value, so the result is a fresh vector and the caller's first argument is left
// unchanged.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Encodes with `f` into a memory stream; returns the bytes (empty on failure).
template <class F>
Bytes encode(F f, size_t room = 1 << 16) {
    // The default room of 65536 bytes fits every record here. If f fails, an empty vector is
    // returned, which compares unequal to any expected non-empty encoding.
    std::vector<char> buf(room);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_ENCODE);
    if (!f(&x)) return {};
    // xdr_getpos gives the number of bytes written, so only the used prefix of the buffer is
    // returned.
    Bytes out(buf.begin(), buf.begin() + xdr_getpos(&x));
    xdr_destroy(&x);
    return out;
}

// Decodes `bytes` with f; true when f succeeds and consumed everything.
template <class F>
bool decode(const Bytes& bytes, F f) {
    // The bytes are copied into a char vector because xdrmem_create takes a non-const char
    // pointer.
    std::vector<char> buf(bytes.begin(), bytes.end());
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_DECODE);
    // Requiring the final position to equal the size means leftover words count as failure, so a
    // coder that reads too few words fails the test.
    bool ok = f(&x) && xdr_getpos(&x) == buf.size();
    xdr_destroy(&x);
    return ok;
}

// Runs f in XDR_FREE mode, which releases whatever the decode pass allocated. Only x_op is set;
// the rest of the stream stays zeroed.
template <class F>
void free_with(F f) {
    XDR x{};
    x.x_op = XDR_FREE;
    f(&x);
}

// Copies the float's bits with memcpy, so an expected wire word can be built from a float value.
uint32_t f32bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// Checks size in 16-bit words and alignment in bytes for each code. Negative codes are fixed
// types. A positive code n is a character field of (n+1)/2 words: 1 -> 1, 5 -> 3, 600 -> 300.
// Codes -22 to -24 hold a text pointer, so their size follows the struct and their alignment
// follows the pointer.
TEST(DataTypes, SizesAndAlignmentFollowTheTable) {
    struct Row {
        int16_t code;
        int words;
        int align;
    };
    const Row rows[] = {
        {-1, 2, 4},  {-2, 4, 4},   {-3, 1, 2},   {-4, 2, 4},   {-5, 2, 4},   {-6, 4, 4},
        {-7, 2, 4},  {-8, 4, 4},   {-9, 3, 2},   {-10, 4, 4},  {-11, 4, 4},  {-12, 8, 4},
        {-13, 8, 2}, {-14, 8, 4},  {-15, 8, 4},  {-16, 12, 4}, {-17, 4, 4},  {-18, 8, 2},
        {-19, 8, 4}, {-20, 8, 4},  {-21, 12, 4}, {1, 1, 2},    {5, 3, 2},    {600, 300, 2},
        {-22, int(sizeof(DA_VARTEXT) / 2), int(alignof(void*))},
        {-23, int(sizeof(DA_VARTEXT_TIME) / 2), int(alignof(void*))},
        {-24, int(sizeof(DA_VARTEXT_TIME) / 2), int(alignof(void*))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_TRUE(datatype_valid(r.code));
        EXPECT_EQ(datatype_words(r.code), r.words);
        EXPECT_EQ(datatype_align(r.code), r.align);
    }
    // Codes outside -24..-1 and 1..600 are invalid and report 0 words.
    for (int16_t bad : {0, -25, 601, -32768, 32767}) {
        EXPECT_FALSE(datatype_valid(bad));
        EXPECT_EQ(datatype_words(bad), 0);
    }
}

// Traced from the cases below: the running total in words is rounded up to a multiple of 4 after
// each value, then 32 is added. An empty list gives 32 and an invalid code gives -1.
TEST(DataTypes, SizeWordOfTheOldProcedures) {
    const int16_t a[] = {-3, -6};
    EXPECT_EQ(value_size_word(a, 2), 40);  // 1 -> 4; +4 = 8; + 32
    const int16_t b[] = {-9, -3, 5};
    EXPECT_EQ(value_size_word(b, 3), 44);  // 3 -> 4; 5 -> 8; 11 -> 12; + 32
    EXPECT_EQ(value_size_word(b, 0), 32);
    const int16_t bad[] = {-3, 0};
    EXPECT_EQ(value_size_word(bad, 2), -1);
}

// value_walk reports the address of each value in a caller buffer. Each value is placed at the
// next offset its type's alignment allows, and the walk continues while the callback returns true.
TEST(DataTypes, BufferWalkAlignsByType) {
    alignas(8) unsigned char buf[64];
    std::vector<size_t> offs;
    auto record = [&](int, int16_t, void* v) {
        offs.push_back(size_t(static_cast<unsigned char*>(v) - buf));
        return true;
    };
    // The -3 short occupies bytes 0–1. -1 needs 4-byte alignment, so it skips bytes 2–3.
    const int16_t t1[] = {-3, -1};  // 32-bit value at 4, not 2
    ASSERT_TRUE(value_walk(buf, t1, 2, record));
    EXPECT_EQ(offs, (std::vector<size_t>{0, 4}));
    offs.clear();
    const int16_t t2[] = {5, -3, -9, -4};  // 5 chars take 6 bytes; -9 unaligned; -4 to 16
    ASSERT_TRUE(value_walk(buf, t2, 4, record));
    // The trace runs: 6 bytes of characters at 0, then the 2-byte short at 6. The 6-byte -9 value
    // goes at 8 and ends at 14, and 4-byte alignment moves -4 up to 16.
    EXPECT_EQ(offs, (std::vector<size_t>{0, 6, 8, 16}));
    offs.clear();
    const int16_t t3[] = {-3, -22, -3};  // the text value holds a pointer: pointer alignment
    ASSERT_TRUE(value_walk(buf, t3, 3, record));
    EXPECT_EQ(offs, (std::vector<size_t>{0, alignof(void*), alignof(void*) + sizeof(DA_VARTEXT)}));
    // A buffer that starts at 2 mod 4 moves an aligned value up by 2.
    offs.clear();
    const int16_t t4[] = {-4};
    // Offsets are measured from buf, and alignment follows the absolute address. buf + 2 is 2 mod
    // 4, so the first -4 value lands at buf + 4.
    ASSERT_TRUE(value_walk(buf + 2, t4, 1, record));
    EXPECT_EQ(offs, (std::vector<size_t>{4}));
    const int16_t bad[] = {-3, 0, -4};
    offs.clear();
    // The walk reports the first value, then stops at code 0 and returns false.
    EXPECT_FALSE(value_walk(buf, bad, 3, record));
    EXPECT_EQ(offs.size(), 1u);
    // For t2 the buffer ends where the last value ends: -4 at 16 plus its 4 bytes gives 20.
    EXPECT_EQ(value_buffer_bytes(t2, 4), 20);
}

TEST(Wire, ErrorBlockLeadingWordAndPair) {
    ERRBLOCK eb{-1000, 5, 0x2746};
    // Each ERRBLOCK field is one signed word. -1000 is 0xFFFFFC18 in two's complement.
    EXPECT_EQ(encode([&](XDR* x) { return xdr_errblock(x, &eb); }),
              words({0xFFFFFC18, 5, 0x2746}));
    ERRBLOCK got{};
    ASSERT_TRUE(decode(words({0xFFFFFFFC, 0xFFFFFFFF, 7}), [&](XDR* x) { return xdr_errblock(x, &got); }));
    EXPECT_EQ(got.code, -4);
    EXPECT_EQ(got.arg1, -1);
    EXPECT_EQ(got.arg2, 7);

    int32_t lead = 99;  // always sent as 0
    EXPECT_EQ(encode([&](XDR* x) { return xdr_lead(x, &lead); }), words({0}));
    // Decoding accepts 0x100 but rejects 0x101, so the incoming lead word is checked, not skipped.
    EXPECT_TRUE(decode(words({0x100}), [&](XDR* x) { return xdr_lead(x, &lead); }));
    EXPECT_FALSE(decode(words({0x101}), [&](XDR* x) { return xdr_lead(x, &lead); }));

    // The pair's identifier loses its server index when decoded.
    RecidPair p{};
    // Only the low part survives decoding: 0x00A00007 gives 7.
    ASSERT_TRUE(decode(words({0x00A00007, 9}), [&](XDR* x) { return xdr_recid_pair(x, &p); }));
    EXPECT_EQ(p.recid, 7);
    EXPECT_EQ(p.tag, 9);
    // Negative identifiers are no record numbers: -1 ("none") must stay -1.
    ASSERT_TRUE(decode(words({0xFFFFFFFF, 9}), [&](XDR* x) { return xdr_recid_pair(x, &p); }));
    EXPECT_EQ(p.recid, -1);
    // The sign bit marks a word that is not a record number, so the whole word, upper bits
    // included, comes back unchanged.
    ASSERT_TRUE(decode(words({0x80A00007, 9}), [&](XDR* x) { return xdr_recid_pair(x, &p); }));
    EXPECT_EQ(uint32_t(p.recid), 0x80A00007u);
    int32_t id = 0;
    // A lone identifier word follows the same rule: -2 stays -2.
    ASSERT_TRUE(decode(words({0xFFFFFFFE}), [&](XDR* x) { return xdr_recid_stripped(x, &id); }));
    EXPECT_EQ(id, -2);
    int16_t t2[] = {DA_DT_RECID_FT};
    alignas(4) int32_t two[2] = {};
    // In a value list, DA_DT_RECID_FT decodes as two words. The -1 identifier is kept as it is,
    // and the second word lands right after it.
    ASSERT_TRUE(decode(words({0xFFFFFFFF, 3}), [&](XDR* x) { return xdr_value_list(x, two, t2, 1); }));
    EXPECT_EQ(two[0], -1);
    EXPECT_EQ(two[1], 3);
}

TEST(Wire, OptionalDataFlags) {
    Opt<int32_t> o;
    // An optional field is a presence word, 0 or 1, followed by the value only when it is present.
    EXPECT_EQ(encode([&](XDR* x) { return xdr_opt_long(x, &o); }), words({0}));
    o.set(-2);
    EXPECT_EQ(encode([&](XDR* x) { return xdr_opt_long(x, &o); }), words({1, 0xFFFFFFFE}));
    Opt<int16_t> s;
    // A short travels sign-extended to a full word, so 0xFFFF8000 decodes to -32768.
    ASSERT_TRUE(decode(words({1, 0xFFFF8000}), [&](XDR* x) { return xdr_opt_short(x, &s); }));
    EXPECT_EQ(s.present, 1);
    EXPECT_EQ(s.value, -32768);
    // A presence flag of 2 is rejected, as is a flag of 1 with no value word after it.
    EXPECT_FALSE(decode(words({2, 0}), [&](XDR* x) { return xdr_opt_short(x, &s); }));
    EXPECT_FALSE(decode(words({1}), [&](XDR* x) { return xdr_opt_short(x, &s); }));  // truncated
}

// For each fixed type, the memory image (little-endian, including struct padding) must encode to
// the listed words and decode back to the same image. Each 16-bit or 32-bit field takes one word
// and each double takes two.
TEST(Wire, FixedTypeValuesOneByOne) {
    struct Case {
        int16_t type;
        Bytes memory;  // the value in memory (little-endian host)
        Bytes wire;
    };
    auto le16 = [](uint16_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8)}; };
    auto le32 = [](uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
    auto le64 = [](uint64_t v) {
        Bytes b;
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return b;
    };
    const uint64_t d15 = 0x3FF8000000000000ull;  // 1.5
    // Padding bytes such as the 4 after -12's shorts, or the 2 before -13's longs, are present in
    // memory but never sent. In case 5 each character takes its own word.
    const Case cases[] = {
        {-3, le16(0xFFFE), words({0xFFFFFFFE})},
        {-4, le32(0x01020304), words({0x01020304})},
        {-5, le32(f32bits(2.0f)), words({0x40000000})},
        {-6, le64(d15), words({0x3FF80000, 0})},
        {-8, cat(le32(11), le32(22)), words({11, 22})},
        {-9, cat(cat(le16(1), le16(2)), le16(3)), words({1, 2, 3})},
        {-10, cat(cat(le32(7), le16(1)), le16(0xFFFF)), words({7, 1, 0xFFFFFFFF})},
        {-12, cat(cat(cat(le64(d15), le16(4)), le16(5)), Bytes(4, 0)), words({0x3FF80000, 0, 4, 5})},
        {-13, cat(cat(cat(cat(le16(1), le16(2)), le16(3)), Bytes(2, 0)), cat(le32(8), le32(9))),
         words({1, 2, 3, 8, 9})},
        {-16, cat(cat(cat(le64(d15), le16(4)), le16(5)), cat(cat(le32(6), le32(7)), Bytes(4, 0))),
         words({0x3FF80000, 0, 4, 5, 6, 7})},
        {-18, cat(cat(cat(cat(le16(1), le16(2)), le16(3)), le16(4)), cat(le32(100), le32(999999))),
         words({1, 2, 3, 4, 100, 999999})},
        {-21,
         cat(cat(cat(cat(le64(d15), le16(4)), le16(5)), cat(le32(6), le32(7))), cat(le16(8), le16(9))),
         words({0x3FF80000, 0, 4, 5, 6, 7, 8, 9})},
        {5, Bytes{'A', 'B', 'C', 'D', 'E', 0}, words({'A', 'B', 'C', 'D', 'E'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Checks the table itself: each memory image must be exactly datatype_words * 2 bytes,
        // e.g. 5 characters -> 3 words -> 6 bytes.
        ASSERT_EQ(c.memory.size(), size_t(datatype_words(c.type)) * 2);
        Bytes mem = c.memory;
        EXPECT_EQ(encode([&](XDR* x) { return xdr_value(x, c.type, mem.data()); }), c.wire);
        Bytes back(mem.size(), 0);
        ASSERT_TRUE(decode(c.wire, [&](XDR* x) { return xdr_value(x, c.type, back.data()); }));
        if (c.type == 5) back[5] = 0;  // the pad byte of a character field is not coded
        EXPECT_EQ(back, c.memory);
        // Every truncation fails.
        Bytes cut(c.wire.begin(), c.wire.end() - 4);
        EXPECT_FALSE(decode(cut, [&](XDR* x) { return xdr_value(x, c.type, back.data()); }));
    }
}

TEST(Wire, ValueListPlacesValuesByTheBufferRule) {
    // -3 then -1 from a 4-byte boundary: the identifier lands at byte 4.
    alignas(8) unsigned char buf[16] = {};
    const int16_t types[] = {-3, -1};
    // 0xFFFFFFF9 is the -3 short -7, sign-extended. The type -1 word 0x00200005 is kept whole; it
    // is not stripped the way a -2 identifier is.
    const Bytes wire = words({0xFFFFFFF9, 0x00200005});
    ASSERT_TRUE(decode(wire, [&](XDR* x) { return xdr_value_list(x, buf, types, 2); }));
    int16_t s;
    int32_t id;
    std::memcpy(&s, buf, 2);
    std::memcpy(&id, buf + 4, 4);
    EXPECT_EQ(s, -7);
    EXPECT_EQ(id, 0x00200005);
    // Re-encoding the decoded buffer gives the same words, so the pad bytes 2–3 are skipped in
    // both directions.
    EXPECT_EQ(encode([&](XDR* x) { return xdr_value_list(x, buf, types, 2); }), wire);

    // A type -2 value: index 5 stripped on the way in, put back afterwards.
    alignas(8) unsigned char pair[8] = {};
    const int16_t t2[] = {-2};
    ASSERT_TRUE(decode(words({0x00A00007, 3}), [&](XDR* x) { return xdr_value_list(x, pair, t2, 1); }));
    std::memcpy(&id, pair, 4);
    EXPECT_EQ(id, 7);
    // Setting index 5 restores 0x00A00000, which is 5 shifted left by 21, and with it the original
    // wire word.
    values_set_server_index(pair, t2, 1, 5);
    std::memcpy(&id, pair, 4);
    EXPECT_EQ(id, 0x00A00007);

    const int16_t bad[] = {-3, 601};
    // Code 601 is invalid, so the whole list fails and encode returns an empty vector.
    EXPECT_TRUE(encode([&](XDR* x) { return xdr_value_list(x, buf, bad, 2); }).empty());
}

TEST(Wire, VariableTextIntoTheCallersBuffer) {
    // length 5, words 1 2 3, then 3 characters counted.
    const Bytes wire = words({5, 1, 2, 3, 3, 'a', 'b', 'c'});
    char text[10] = {};
    DA_VARTEXT v{text, 10, {}};
    ASSERT_TRUE(decode(wire, [&](XDR* x) { return xdr_value(x, DA_DT_VARTEXT, &v); }));
    // length becomes the character count, 3, not the coded length 5, while text still points at
    // the caller's array.
    EXPECT_EQ(v.length, 3);
    EXPECT_EQ(std::string(text, 3), "abc");
    EXPECT_EQ(v.word[0], 1);
    EXPECT_EQ(v.word[2], 3);
    EXPECT_EQ(v.text, text);

    // Count above the coded length, above the caller's buffer, null buffer: all fail.
    DA_VARTEXT w1{text, 10, {}};
    // The count of 3 exceeds the coded length of 2.
    EXPECT_FALSE(decode(words({2, 0, 0, 0, 3, 'a', 'b', 'c'}), [&](XDR* x) { return xdr_value(x, -22, &w1); }));
    DA_VARTEXT w2{text, 2, {}};
    EXPECT_FALSE(decode(wire, [&](XDR* x) { return xdr_value(x, -22, &w2); }));
    DA_VARTEXT w3{nullptr, 10, {}};
    EXPECT_FALSE(decode(wire, [&](XDR* x) { return xdr_value(x, -22, &w3); }));

    // Encoding a -23 value: length, words, XTS, counted text.
    char t[] = "xy";
    // The fields are the text pointer, the length, three words and a two-word time stamp. The time
    // is sent after the words and before the count.
    DA_VARTEXT_TIME e{t, 2, {7, 8, 9}, {100, 18}};
    EXPECT_EQ(encode([&](XDR* x) { return xdr_value(x, DA_DT_VARTEXT_XTS, &e); }),
              words({2, 7, 8, 9, 100, 18, 2, 'x', 'y'}));
}

TEST(Wire, VariableTextAllocatedAndFreed) {
    // The server side: texts are allocated on decode and freed by the free pass
    // (the leak check of the sanitizer build catches a miss).
    alignas(8) unsigned char buf[64] = {};
    const int16_t types[] = {-3, -24, -22};
    // -3 takes one word. Then -24 has length 2, words 0 0 0, time 50 60, count 2 and 'h','i'. -22
    // has length 0, three zero words and count 0.
    const Bytes wire = cat(words({4, 2, 0, 0, 0, 50, 60, 2, 'h', 'i'}), words({0, 0, 0, 0, 0}));
    ASSERT_TRUE(decode(wire, [&](XDR* x) { return xdr_value_list(x, buf, types, 3, TextMode::Allocate); }));
    DA_VARTEXT_TIME v;
    // The -24 value sits after the 2-byte short, at pointer alignment.
    std::memcpy(&v, buf + alignof(void*), sizeof v);
    ASSERT_NE(v.text, nullptr);
    // Allocated text is nul-terminated, which is why STREQ can compare it.
    EXPECT_STREQ(v.text, "hi");
    EXPECT_EQ(v.time[0], 50);
    EXPECT_EQ(v.time[1], 60);
    // The free pass must release every allocated text and reset its pointer to null.
    free_with([&](XDR* x) { return xdr_value_list(x, buf, types, 3, TextMode::Allocate); });
    std::memcpy(&v, buf + alignof(void*), sizeof v);
    EXPECT_EQ(v.text, nullptr);
}

TEST(Wire, BulkArraysFastAndSlowPathsAgree) {
    // Sends 1500 doubles through a memory stream and through a record stream with small buffers.
    // Both must give the high word of each double, then its low word.
    std::vector<double> d(1500);
    for (size_t i = 0; i < d.size(); ++i) d[i] = double(i) * 0.25 - 100.0;
    Bytes expect;
    for (double v : d) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        w(expect, uint32_t(u >> 32));
        w(expect, uint32_t(u));
    }
    EXPECT_EQ(encode([&](XDR* x) { return xdr_doubles(x, d.data(), u_int(d.size())); }), expect);

    // A record stream with small buffers cannot always lend its buffer: the
    // element-by-element path must give the same bytes.
    struct Sink {
        Bytes out;
        // The xdrrec write callback appends n bytes and returns n, reporting everything as
        // written.
        static int write(void* h, void* p, int n) {
            auto* s = static_cast<Sink*>(h);
            s->out.insert(s->out.end(), static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
            return n;
        }
    } sink;
    XDR rec;
    // 100-byte buffers force the 12000 data bytes to cross many fragment boundaries.
    xdrrec_create(&rec, 100, 100, &sink, nullptr, reinterpret_cast<int (*)(void*, void*, int)>(&Sink::write));
    rec.x_op = XDR_ENCODE;
    ASSERT_TRUE(xdr_doubles(&rec, d.data(), u_int(d.size())));
    // Passing TRUE flushes the last fragment now, so sink.out is complete before it is parsed.
    ASSERT_TRUE(xdrrec_endofrecord(&rec, TRUE));
    xdr_destroy(&rec);
    Bytes payload;  // strip the record marks (4 bytes before each fragment)
    for (size_t i = 0; i < sink.out.size();) {
        uint32_t mark = (uint32_t(sink.out[i]) << 24) | (uint32_t(sink.out[i + 1]) << 16) |
                        (uint32_t(sink.out[i + 2]) << 8) | sink.out[i + 3];
        // The top bit of each mark flags the last fragment, and the low 31 bits give the fragment
        // length.
        size_t len = mark & 0x7FFFFFFF;
        payload.insert(payload.end(), sink.out.begin() + long(i + 4), sink.out.begin() + long(i + 4 + len));
        i += 4 + len;
    }
    EXPECT_EQ(payload, expect);

    std::vector<double> back(d.size());
    ASSERT_TRUE(decode(expect, [&](XDR* x) { return xdr_doubles(x, back.data(), u_int(back.size())); }));
    EXPECT_EQ(back, d);

    int16_t shorts[3] = {-1, 2, -32768};
    // Each short is sent as a sign-extended word, as in the optional fields.
    EXPECT_EQ(encode([&](XDR* x) { return xdr_shorts(x, shorts, 3); }), words({0xFFFFFFFF, 2, 0xFFFF8000}));
}

TEST(Wire, CountedArraysAllocateAndFree) {
    Counted<double> c;
    const Bytes wire = words({2, 0x3FF80000, 0, 0xBFF80000, 0});
    // A counted array is a count word followed by the elements. Decoding allocates ptr, and the
    // limit of 10 bounds the count.
    ASSERT_TRUE(decode(wire, [&](XDR* x) { return xdr_counted_doubles(x, &c, 10); }));
    ASSERT_EQ(c.count, 2u);
    EXPECT_EQ(c.ptr[0], 1.5);
    EXPECT_EQ(c.ptr[1], -1.5);
    EXPECT_EQ(encode([&](XDR* x) { return xdr_counted_doubles(x, &c, 10); }), wire);
    free_with([&](XDR* x) { return xdr_counted_doubles(x, &c, 10); });
    EXPECT_EQ(c.ptr, nullptr);
    // Over the limit, or truncated: fails, and the free pass leaves nothing behind.
    Counted<int32_t> l;
    // 11 exceeds the limit of 10. The second input claims 3 elements but carries 2.
    EXPECT_FALSE(decode(words({11}), [&](XDR* x) { return xdr_counted_longs(x, &l, 10); }));
    EXPECT_FALSE(decode(words({3, 1, 2}), [&](XDR* x) { return xdr_counted_longs(x, &l, 10); }));
    // After a failed decode, the free pass must leave ptr null whether or not anything was
    // allocated.
    free_with([&](XDR* x) { return xdr_counted_longs(x, &l, 10); });
    EXPECT_EQ(l.ptr, nullptr);
}

TEST(HandshakeWire, RecordsMatchTheirLayouts) {
    InitDaArgs ia;
    ia.group = 10014;
    ia.start_param = 300;
    // The encoding starts with a zero word, then group and start_param.
    EXPECT_EQ(encode([&](XDR* x) { return xdr_InitDaArgs(x, &ia); }), words({0, 10014, 300}));
    InitDaResult ir;
    // The words are the status, then three optional fields. word2 is absent, so only its presence
    // word 0 appears.
    ASSERT_TRUE(decode(words({1, 1, 4242, 0, 1, 7}), [&](XDR* x) { return xdr_InitDaResult(x, &ir); }));
    EXPECT_EQ(ir.status, 1);
    EXPECT_EQ(ir.pid.value, 4242);
    EXPECT_EQ(ir.word2.present, 0);
    EXPECT_EQ(ir.word3.value, 7);

    ClientVersionExArgs cv;
    cv.a = 17;
    EXPECT_EQ(encode([&](XDR* x) { return xdr_ClientVersionExArgs(x, &cv); }), words({0, 17, 0, 0}));

    ServerVersionResult sv;
    ASSERT_TRUE(decode(words({1, 0x1000000C}), [&](XDR* x) { return xdr_ServerVersionResult(x, &sv); }));
    EXPECT_EQ(sv.version.value, 0x1000000C);

    RoundTripArgs ra;
    ra.stamp = false;
    ra.tick.set(5);
    // The encoding starts with a zero word, then the optional tick: present, value 5.
    EXPECT_EQ(encode([&](XDR* x) { return xdr_RoundTripArgs(x, &ra); }), words({0, 1, 5}));
    RoundTripResult rr;
    // The stamp is 40 ms old, and elapsed_ms comes from the current tick count minus the received
    // word. The 5000 bound allows for a slow run.
    uint32_t sent = tick_count_ms() - 40;
    ASSERT_TRUE(decode(words({0, 1, sent}), [&](XDR* x) { return xdr_RoundTripResult(x, &rr); }));
    EXPECT_GE(rr.elapsed_ms, 40u);
    EXPECT_LT(rr.elapsed_ms, 5000u);

    ErrmessArgs ea;
    ea.eb.set(ERRBLOCK{-4, 7, 0});
    // The encoding starts with a zero word, then the presence word and the three ERRBLOCK words.
    EXPECT_EQ(encode([&](XDR* x) { return xdr_ErrmessArgs(x, &ea); }), words({0, 1, 0xFFFFFFFC, 7, 0}));
    ErrmessResult er;
    // The text is a counted string packed four bytes per word with zero padding, followed by the
    // optional length.
    ASSERT_TRUE(decode(words({5, 0x48656C6C, 0x6F000000, 1, 5}), [&](XDR* x) { return xdr_ErrmessResult(x, &er); }));
    EXPECT_EQ(std::string(er.text, 5), "Hello");
    EXPECT_EQ(er.length.value, 5);
    Bytes long_text = words({79});
    // The count 79 is followed by 80 bytes (79 characters and one pad byte) and then an absent
    // length word. This record must not decode.
    long_text.resize(4 + 80, 'x');
    long_text = cat(long_text, words({0}));
    EXPECT_FALSE(decode(long_text, [&](XDR* x) { return xdr_ErrmessResult(x, &er); }));
}

TEST(Wire, GarbageNeverDecodes) {
    // Random words fed to the record coders: either a clean failure or a
    // success; never a crash (the sanitizer build watches for bad access).
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run feeds the same words.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed;
    };
    for (int round = 0; round < 300; ++round) {
        Bytes b;
        int n = int(next() % 12);
        // Half the words are 0–3, small enough to pass as presence flags and counts and so reach
        // deeper fields. The rest are arbitrary.
        for (int i = 0; i < n; ++i) w(b, (next() & 1) ? next() % 4 : next());
        ErrmessResult er;
        decode(b, [&](XDR* x) { return xdr_ErrmessResult(x, &er); });
        InitDaResult ir;
        decode(b, [&](XDR* x) { return xdr_InitDaResult(x, &ir); });
        alignas(8) unsigned char buf[64] = {};
        const int16_t types[] = {-24, -3, -22};
        decode(b, [&](XDR* x) { return xdr_value_list(x, buf, types, 3, TextMode::Allocate); });
        // Each decode, successful or not, is followed by a free pass so partial allocations are
        // released.
        free_with([&](XDR* x) { return xdr_value_list(x, buf, types, 3, TextMode::Allocate); });
        Counted<double> c;
        decode(b, [&](XDR* x) { return xdr_counted_doubles(x, &c, 1000); });
        free_with([&](XDR* x) { return xdr_counted_doubles(x, &c, 1000); });
        EXPECT_EQ(c.ptr, nullptr);
        DA_VARTEXT_TIME v;
        // The -24 value sits at offset 0, so its text pointer must be null after the free pass.
        std::memcpy(&v, buf, sizeof v);
        EXPECT_EQ(v.text, nullptr);
    }
}

// The data family's wire records: what a decoder refuses (so that nothing is
// written past the caller's buffers) and encode/decode/free round trips.
#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <cstring>
#include <vector>

#include "proto/data_ascii.h"
#include "proto/data_fields.h"
#include "proto/data_names.h"
#include "proto/data_occs.h"
#include "proto/data_values.h"

namespace vq34 {
namespace {

// Encodes one record into a 64 KiB buffer and shrinks the vector to the bytes written; a coder
// that fails makes the calling test fail.
template <class T>
std::vector<char> encode(bool_t (*coder)(XDR*, T*), T* rec) {
    std::vector<char> buf(65536);
    XDR x;
    xdrmem_create(&x, buf.data(), u_int(buf.size()), XDR_ENCODE);
    EXPECT_TRUE(coder(&x, rec));
    buf.resize(xdr_getpos(&x));
    xdr_destroy(&x);
    return buf;
}

// Decodes and then frees whatever the decoder allocated, on success and on failure alike, so
// callers can inspect only the buffers they own.
template <class T>
bool decode(bool_t (*coder)(XDR*, T*), std::vector<char>& wire, T* rec) {
    XDR x;
    xdrmem_create(&x, wire.data(), u_int(wire.size()), XDR_DECODE);
    bool ok = coder(&x, rec);
    xdr_destroy(&x);
    xdr_free(reinterpret_cast<xdrproc_t>(coder), reinterpret_cast<char*>(rec));
    return ok;
}

// A read result decodes into the caller's values buffer, so the count in the caller's ValueList
// limits what may arrive.
TEST(DataWire, ReadResultsNeverDecodeMoreValuesThanTheCallerHasRoomFor) {
    // The server answers three doubles; the reader asked for two.
    int16_t types[3] = {DA_DT_DOUBLE, DA_DT_DOUBLE, DA_DT_DOUBLE};
    double sent[3] = {1, 2, 3};
    ValsReadResult out;
    out.done.set(3);
    out.values = ValueList{types, 3, sent, 0};
    std::vector<char> wire = encode(xdr_RdbvalsExResult, &out);

    double room[3] = {0, 0, -7};
    ValsReadResult in;
    in.values = ValueList{types, 2, room, 0};
    // Three values against room for two fail the whole decode, and room[2] keeps its -7.
    EXPECT_FALSE(decode(xdr_RdbvalsExResult, wire, &in));
    EXPECT_EQ(room[2], -7);
    ValsReadResult fits;
    fits.values = ValueList{types, 3, room, 0};
    // With room for three, the third double arrives.
    EXPECT_TRUE(decode(xdr_RdbvalsExResult, wire, &fits));
    EXPECT_EQ(room[2], 3);
}

TEST(DataWire, OccurrenceBuffersRespectTheRoomAndTheCharacterSize) {
    double five[5] = {1, 2, 3, 4, 5};
    OccResult out;
    out.done.set(5);
    out.occ.type = DA_DT_DOUBLE;
    out.occ.buf = five;
    out.occ.count = 5;
    std::vector<char> wire = encode(xdr_RdboccsResult, &out);
    double room[4];
    OccResult in;
    in.occ.type = DA_DT_DOUBLE;
    in.occ.buf = room;
    in.occ.room = 4;
    // Five occurrences on the wire against a room of 4 are refused.
    EXPECT_FALSE(decode(xdr_RdboccsResult, wire, &in));

    // Character occurrences of 5 characters travel as 6 bytes each.
    char text[12];
    // Two occurrences of 5 characters plus one pad byte each make 12 bytes in all.
    memcpy(text, "abcde_fghij_", 12);
    OccResult chars;
    chars.done.set(2);
    chars.occ.type = 5;
    chars.occ.buf = text;
    chars.occ.count = 2;
    std::vector<char> cw = encode(xdr_RdboccsResult, &chars);
    char back[12] = {};
    OccResult cin;
    cin.occ.type = 5;
    cin.occ.buf = back;
    cin.occ.room = 2;
    ASSERT_TRUE(decode(xdr_RdboccsResult, cw, &cin));
    EXPECT_EQ(cin.occ.count, 2u);
    // The pad bytes travel too, so both underscores come back at bytes 5 and 11.
    EXPECT_EQ(std::string(back, 12), "abcde_fghij_");
}

TEST(DataWire, ArgumentRecordsRefuseALeadingWordWithALowByteAndOverlongNames) {
    NameArgs a;
    a.len = 5;
    a.name = const_cast<char*>("TK101");
    std::vector<char> wire = encode(xdr_NameArgs, &a);
    NameArgs ok;
    EXPECT_TRUE(decode(xdr_NameArgs, wire, &ok));
    // Leading word (second item) with a non-zero low byte.
    std::vector<char> bad = wire;
    // Byte 7 is the low byte of the second 4-byte big-endian XDR word.
    bad[7] = 1;
    NameArgs refused;
    EXPECT_FALSE(decode(xdr_NameArgs, bad, &refused));
    // A length of 3 before 5 bytes.
    bad = wire;
    // Byte 3 is the low byte of the first word, the length, which now says 3 while 5 bytes follow.
    bad[3] = 3;
    EXPECT_FALSE(decode(xdr_NameArgs, bad, &refused));
}

TEST(DataWire, WriteArgumentsDecodeIntoOwnedBuffersThatFreeReleases) {
    int16_t types[3] = {DA_DT_INT16, DA_DT_VARTEXT, DA_DT_RECID_FT};
    int32_t ftags[3] = {1, 2, 3};
    int16_t sizes[3] = {0, 4, 0};
    struct {
        int16_t s;
        DA_VARTEXT v;
        DA_RECID_PAIR p;
    } vals{7, {const_cast<char*>("text"), 4, {1, 2, 3}}, {DaEmbedServerIndex(9, 3), 44}};
    ValsArgs a;
    a.recid = 100;
    a.count = 3;
    a.ftags = {ftags, 3};
    a.types = {types, 3};
    // The sizes give 4 for the text and 0 for the fixed-size values.
    a.sizes = {sizes, 3};
    a.values = ValueList{types, 3, &vals, 0};
    std::vector<char> wire = encode(xdr_WdbvalsExArgs, &a);

    ValsArgs in;
    // Decoded by hand instead of through decode(), so the owned buffer can be inspected before
    // xdr_free releases it.
    XDR x;
    xdrmem_create(&x, wire.data(), u_int(wire.size()), XDR_DECODE);
    ASSERT_TRUE(xdr_WdbvalsExArgs(&x, &in));
    xdr_destroy(&x);
    ASSERT_TRUE(in.values.owned);
    size_t off[3];
    unsigned char* base = static_cast<unsigned char*>(in.values.buf);
    // value_walk gives each value's address inside the packed decoded buffer, so the offsets are
    // taken from it instead of assumed.
    value_walk(base, in.types.ptr, 3, [&](int i, int16_t, void* p) {
        off[i] = size_t(static_cast<unsigned char*>(p) - base);
        return true;
    });
    DA_VARTEXT v;
    memcpy(&v, base + off[1], sizeof v);
    EXPECT_EQ(std::string(v.text, 4), "text");
    DA_RECID_PAIR p;
    memcpy(&p, base + off[2], sizeof p);
    EXPECT_EQ(p.recid, 9);  // a decoded identifier never carries a server index
    EXPECT_EQ(p.ftag, 44);
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_WdbvalsExArgs), reinterpret_cast<char*>(&in));
    // xdr_free releases the owned buffer and clears the pointer.
    EXPECT_EQ(in.values.buf, nullptr);
}

TEST(DataWire, FieldNameListsMustAllHoldTheAnnouncedCount) {
    int32_t tags[2] = {5, 6};
    int16_t s[2] = {0, 0};
    char bytes[2] = {1, 2};
    char names[48];
    memset(names, ' ', sizeof names);
    GetFldNamsResult out;
    out.recid.set(100);
    out.count = 2;
    out.ftags = {tags, 2};
    out.list16a = {s, 2};
    out.bytes = {bytes, 2};
    out.names = names;
    out.list16b = {s, 2};
    std::vector<char> wire = encode(xdr_GetFldNamsResult24, &out);
    GetFldNamsResult in;
    EXPECT_TRUE(decode(xdr_GetFldNamsResult24, wire, &in));
    // Announce 3 entries before lists of 2.
    std::vector<char> bad = wire;
    // Byte 11 is the low byte of the third word, and setting it to 3 announces three entries while
    // each list holds two.
    bad[11] = 3;
    GetFldNamsResult refused;
    EXPECT_FALSE(decode(xdr_GetFldNamsResult24, bad, &refused));
}

TEST(DataWire, CharacterBufferReadRefusesMoreThanTheCallersSize) {
    char text[10];
    memcpy(text, "0123456789", 10);
    FieldResult out;
    out.value.text_len = 10;
    out.value.text.ptr = text;
    std::vector<char> wire = encode(xdr_Db2chbfResult, &out);
    FieldResult small;
    // s is the caller's size, and 8 is less than the 10 characters sent.
    small.value.s = 8;
    EXPECT_FALSE(decode(xdr_Db2chbfResult, wire, &small));
    FieldResult enough;
    enough.value.s = 10;
    EXPECT_TRUE(decode(xdr_Db2chbfResult, wire, &enough));
}

// ASCII2DATA decodes straight into the caller's value: only a value of the
// type asked for, and a text only within the caller's room.
TEST(DataWire, TextReadAsAValueDecodesOnlyTheTypeAskedForWithinTheRoom) {
    // The value travels in store as a double, tagged with its type.
    Ascii2dataResult out;
    out.present = 1;
    out.value.type = DA_DT_DOUBLE;
    const double twelve = 12.5;
    std::memcpy(out.value.store, &twelve, sizeof twelve);
    std::vector<char> wire = encode(xdr_Ascii2dataResult, &out);

    int16_t small[4] = {-7, -7, -7, -7};
    Ascii2dataResult as_short;
    as_short.value.at = small;
    as_short.value.want = DA_DT_INT16;
    // A double would fill 8 bytes of a short's 2-byte room, so small[1] must keep its -7.
    EXPECT_FALSE(decode(xdr_Ascii2dataResult, wire, &as_short)) << "a double into a short's room";
    EXPECT_EQ(small[1], -7);
    double d = 0;
    Ascii2dataResult right;
    right.value.at = &d;
    right.value.want = DA_DT_DOUBLE;
    EXPECT_TRUE(decode(xdr_Ascii2dataResult, wire, &right));
    EXPECT_EQ(d, 12.5);

    // A text of 11 characters into a room of 4.
    char long_text[] = "hello world";
    DA_VARTEXT sent{long_text, 11, {}};
    Ascii2dataResult text_out;
    text_out.present = 1;
    text_out.value.type = DA_DT_VARTEXT;
    std::memcpy(text_out.value.store, &sent, sizeof sent);
    std::vector<char> text_wire = encode(xdr_Ascii2dataResult, &text_out);
    char room[8];
    std::memset(room, '#', sizeof room);
    DA_VARTEXT into{room, 4, {}};
    Ascii2dataResult text_in;
    text_in.value.at = &into;
    text_in.value.want = DA_DT_VARTEXT;
    // 11 characters against a room of 4 are refused, and room[4] keeps its '#'.
    EXPECT_FALSE(decode(xdr_Ascii2dataResult, text_wire, &text_in));
    EXPECT_EQ(room[4], '#');
}

}  // namespace
}  // namespace vq34

// Every procedure descriptor: a number of the procedure table, no number
// described twice, and both records coded, decoded and coded again to the
// same bytes (the coders of each side agree on the record's shape).
#include <gtest/gtest.h>

#include <rpc/xdr.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "proto/all.h"
#include "proto/procedures.h"

using namespace vq34;

namespace {

// Encodes `rec` with `coder`; false when the coder refuses.
template <class T>
bool encode(bool_t (*coder)(XDR*, T*), T* rec, std::vector<char>* out) {
    out->assign(1 << 16, 0);
    XDR x;
    xdrmem_create(&x, out->data(), u_int(out->size()), XDR_ENCODE);
    const bool ok = coder(&x, rec);
    out->resize(xdr_getpos(&x));
    xdr_destroy(&x);
    return ok;
}

template <class T>
bool decode(bool_t (*coder)(XDR*, T*), std::vector<char>& in, T* rec) {
    XDR x;
    xdrmem_create(&x, in.data(), u_int(in.size()), XDR_DECODE);
    const bool ok = coder(&x, rec);
    const bool whole = xdr_getpos(&x) == in.size();
    xdr_destroy(&x);
    return ok && whole;
}

template <class T>
void release(bool_t (*coder)(XDR*, T*), T* rec) {
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    x.x_op = XDR_FREE;
    coder(&x, rec);
}

// A record that stamps itself while coding (the round-trip probe) is held
// still; a C string member, which XDR cannot send as null, is made empty.
template <class T>
void hold_still(T& rec) {
    if constexpr (requires { rec.stamp; }) rec.stamp = false;
}
char g_empty[1] = "";
template <class T>
void fill_text(T& rec) {
    if constexpr (requires { rec.text; }) {
        if constexpr (std::is_same_v<decltype(rec.text), char*>) rec.text = g_empty;
    }
    // Record files are named by a text that cannot travel as null.
    if constexpr (requires { rec.file; }) rec.file = g_empty;
}
template <class T>
void fill(T&) {}
// Records whose shape follows from their own members (a data type, an
// occurrence range) get a coherent one: doubles, and an empty range.
void fill(OccArgs& a) {
    a.type = DA_DT_DOUBLE;
    a.occ.type = DA_DT_DOUBLE;
    a.first = 1;
    a.last = 0;
}
void fill(OccResult& r) {
    r.type = DA_DT_DOUBLE;
    r.occ.type = DA_DT_DOUBLE;
}
void fill(XOccArgs& a) {
    a.first = 1;
    a.last = 0;
}

// History answers decode into the reader's buffers: the same static buffers
// serve the record encoded and the one decoded (decoding writes back the
// bytes that were sent), with room to spare.
namespace his {
int16_t types[2] = {DA_DT_DOUBLE, DA_DT_INT16};
double doubles[3] = {1.5, -2, 3};
int16_t shorts[3] = {7, -8, 9};
void* bufs[2] = {doubles, shorts};
int16_t statuses[4] = {1, 2, 3, 4};
XTS times[4] = {{10, 18}, {20, 18}, {30, 18}, {40, 18}};
int16_t widths[2] = {5, 4};
char text0[10] = "abcdefghi";
char text1[8] = "wxyzWXY";
char* texts[2] = {text0, text1};
int16_t words0[2] = {5, 6}, words1[2] = {-1, -2};
int16_t* word_bufs[2] = {words0, words1};
HisAggrRecord aggrs[2] = {{{1, 18}, {1, 2, 3, 4, 5}, {6, 7, 8, 9}}, {{2, 18}, {-1, -2, -3, -4, -5}, {0, 1, 2, 3}}};
double agg_values[4] = {0.25, 0.5, 0.75, 1};
char bytes[8] = "history";
ERRBLOCK ebs[2] = {{-4, 5, 6}, {0, 0, 0}};
void* ptrs[2] = {&doubles[0], &shorts[0]};
int32_t ftags[2] = {11, 12};
int16_t codes[2] = {1, 2};

FieldValues values(u_int n) { return FieldValues{types, 2, bufs, n, 3, 0}; }

template <class E>
void data_entry(E& e) {
    e.nfields = 2;
    e.ftags = ftags;
    e.dtypes = types;
    e.limit = 3;
    e.statuses = statuses;
    e.times = times;
    e.values = bufs;
    e.nvalues = 2;
    e.status = -5;
}
HisDataRequest data_entries[1];
HisInterpRequest interp_entries[1];
HisAggrRequest aggr_entries[1];
HisAggregRequest aggreg_entries[1];
}  // namespace his

void fill(HisReadResult& r) {
    r.nfields = 2;
    r.v = 3;
    r.values = his::values(3);
}
void fill(His34ReadResult& r) {
    r.nfields = 2;
    r.v = 2;
    r.with_statuses = 1;
    r.with_times = 1;
    r.statuses = Into<int16_t>{his::statuses, 2, 4, 0};
    r.times = Into<XTS>{his::times, 2, 4, 0};
    r.values = his::values(2);
}
void fill(HisAsciiResult& r) {
    r.nfields = 2;
    r.v = 2;
    r.types = his::widths;
    r.nfields_room = 2;
    r.texts = his::texts;
    r.words = his::word_bufs;
    r.room = 2;
}
void fill(His34AggrResult& r) {
    r.nrecords = 2;
    r.records = Into<HisAggrRecord>{his::aggrs, 2, 2, 0};
}
void fill(His34AggregResult& r) {
    r.n.set(2);
    r.times = Into<XTS>{his::times, 4, 4, 0};
    r.values = Into<double>{his::agg_values, 4, 4, 0};
    r.words = Into<int16_t>{his::statuses, 2, 4, 0};
}
void fill(NlhisasciiResult& r) { r.text = Into<char>{his::bytes, 7, 8, 0}; }
void fill(GethisliResult& r) { r.bytes = Into<char>{his::bytes, 5, 8, 0}; }
void fill(SmrHisDataResult& r) {
    his::data_entry(his::data_entries[0]);
    r.entries = Entries<HisDataRequest>{his::data_entries, 1, 1, 0};
}
void fill(SmrHisInterpResult& r) {
    his::data_entry(his::interp_entries[0]);
    r.entries = Entries<HisInterpRequest>{his::interp_entries, 1, 1, 0};
}
void fill(SmrHisAggrResult& r) {
    his::aggr_entries[0].nrecords = 2;
    his::aggr_entries[0].records = his::aggrs;
    r.entries = Entries<HisAggrRequest>{his::aggr_entries, 1, 1, 0};
}
void fill(SmrHisAggregResult& r) {
    HisAggregRequest& e = his::aggreg_entries[0];
    e.nintervals = 2;
    e.k1 = 2;
    e.k2 = 2;
    e.k3 = 1;
    e.codes1 = e.codes2 = e.codes3 = his::codes;
    e.times = his::times;
    e.values = his::agg_values;
    e.words = his::statuses;
    e.nreturned = 2;
    r.entries = Entries<HisAggregRequest>{his::aggreg_entries, 1, 1, 0};
}
void fill(MrdbHisResult& r) {
    r.n = 2;
    r.point_ebs = EbList{his::ebs, 2, 2, 0};
    r.values = ValuePtrs{his::types, 2, his::ptrs, 0};
}

// A value of any data type travels with its type.
void fill(Data2asciidbArgs& a) { a.value.type = DA_DT_DOUBLE; }
void fill(Data2asciiArgs& a) { a.value.type = DA_DT_INT32; }
void fill(Ascii2dataResult& r) {
    r.present = 1;
    r.value.type = DA_DT_INT16;
}

template <class T>
void round_trip(const char* what, uint32_t number, bool_t (*coder)(XDR*, T*)) {
    SCOPED_TRACE(std::string(what) + " of procedure " + std::to_string(number) + " " + procedure_label(number));
    T first{};
    hold_still(first);
    fill(first);
    fill_text(first);
    std::vector<char> bytes;
    ASSERT_TRUE(encode(coder, &first, &bytes));
    EXPECT_EQ(bytes.size() % 4, 0u);
    T back{};
    hold_still(back);
    fill(back);
    ASSERT_TRUE(decode(coder, bytes, &back));
    std::vector<char> again;
    EXPECT_TRUE(encode(coder, &back, &again));
    EXPECT_EQ(bytes, again);
    release(coder, &back);
}

template <class P>
void check(std::set<uint32_t>& seen) {
    EXPECT_NE(procedure_info(P::number), nullptr) << P::number;
    EXPECT_TRUE(seen.insert(P::number).second) << "procedure " << P::number << " described twice";
    round_trip<typename P::Args>("arguments", P::number, P::args_coder);
    round_trip<typename P::Result>("result", P::number, P::result_coder);
}

template <class... P>
size_t check_all(proto::ProcedureList<P...>) {
    std::set<uint32_t> seen;
    (check<P>(seen), ...);
    return seen.size();
}

}  // namespace

TEST(Descriptors, EveryRecordRoundTripsThroughItsCoders) {
    EXPECT_GE(check_all(proto::AllProcedures{}), 24u);
}

// Where the parts of each fixed-type value sit, as velquor34d reads and
// writes them in the callers' value memory.
TEST(ValueLayout, PartsOfEveryFixedType) {
    struct Row {
        int16_t code;
        ValueLayout l;
    };
    const Row rows[] = {
        {-1, {'l', -1, -1, -1}}, {-2, {'p', -1, -1, -1}}, {-3, {'s', -1, -1, -1}},  {-4, {'l', -1, -1, -1}},
        {-5, {'f', -1, -1, -1}}, {-6, {'d', -1, -1, -1}}, {-7, {'l', -1, -1, -1}},  {-8, {'t', -1, -1, 0}},
        {-9, {'s', 2, 4, -1}},   {-10, {'l', 4, 6, -1}},  {-11, {'f', 4, 6, -1}},   {-12, {'d', 8, 10, -1}},
        {-13, {'s', 2, 4, 8}},   {-14, {'l', 4, 6, 8}},   {-15, {'f', 4, 6, 8}},    {-16, {'d', 8, 10, 12}},
        {-17, {'t', -1, -1, 0}}, {-18, {'s', 2, 4, 8}},   {-19, {'l', 4, 6, 8}},    {-20, {'f', 4, 6, 8}},
        {-21, {'d', 8, 10, 12}}, {-22, {0, -1, -1, -1}},  {-24, {0, -1, -1, -1}},   {1, {0, -1, -1, -1}},
        {0, {0, -1, -1, -1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        const ValueLayout l = value_layout(r.code);
        EXPECT_EQ(l.main, r.l.main);
        EXPECT_EQ(l.w0, r.l.w0);
        EXPECT_EQ(l.w1, r.l.w1);
        EXPECT_EQ(l.t, r.l.t);
    }
}

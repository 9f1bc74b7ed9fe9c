// Wire records of the single-point history reads and the history information
// calls (RHISDATA, RHISDATAX, RHISDATAREV, RHIS34DATA, RHIS34INTERPOLATE,
// RHIS34AGGR, RHIS34AGGREG, RHISASCII, NLHISASCII, FINDHIS, FINDHISX, GETHISLI,
// HISINFO, HISFLDINFO, HISFIELDINFO; shared by the library and velquor34d).
//
// Members marked "not sent" are decoding context: the reader sets them (its
// data types, its buffers and their room) before the call so that the answer
// lands in its buffers; velquor34d sets them to what it sends. Decoded into
// the reader's buffers, no count from the wire may exceed the reader's room.
#pragma once

#include "proto/descriptor.h"
#include "proto/history_wire.h"
#include "proto/procedures.h"
#include "proto/record.h"
#include "proto/wire_util.h"

namespace vq34 {

// ---- raw values: RHISDATA, RHISDATAX, RHISDATAREV, RHISASCII -------------------

// Arguments, in encoding order:
//   lead, long recid, long word_a, start, short count, long[count] ftags,
//   short[count] types, [short[count] sizes], long word_b, long? cont
// where start is a long (220, 301, 342) or an XTS? (221, 302, 265, 305, 219,
// 341, 340), and the size list travels only in the Ex forms (342, 341, 340).
struct HisReadArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t word_a = 0;
    int32_t start = 0;           // the 32-bit start time
    wire::Opt<XTS> start_time;   // the 8-byte start time
    int16_t count = 0;
    wire::List<int32_t> ftags;
    wire::List<int16_t> types;
    wire::List<int16_t> sizes;
    int32_t word_b = 0;          // the most values per field the reader has room for
    wire::Opt<int32_t> cont;     // continuation word (in and out)
};
bool_t xdr_RhisdataArgs(XDR* x, HisReadArgs* a);     // 220, 301
bool_t xdr_RhisdataxArgs(XDR* x, HisReadArgs* a);    // 221, 302, 265, 305, 219
bool_t xdr_RhisdataExArgs(XDR* x, HisReadArgs* a);   // 342
bool_t xdr_RhisdataxExArgs(XDR* x, HisReadArgs* a);  // 341, 340

// Results of 220, 221, 265, 301, 302, 305 and the Ex forms (one wire form):
//   short nfields, long v, long? cont, long? nvalues, short? nfields_out,
//   short? word_c, ERRBLOCK?, then for each of the nfields fields the v values
//   of its data type (values.types[f]) into values.bufs[f].
// Not sent: `values` (types, buffers; the reader presets nfields to its count
// of fields and room to the values each buffer holds). Decoding fails when
// nfields or v exceeds that.
struct HisReadResult {
    int16_t nfields = 0;
    int32_t v = 0;
    wire::Opt<int32_t> cont;
    wire::Opt<int32_t> nvalues;
    wire::Opt<int16_t> nfields_out;
    wire::Opt<int16_t> word_c;
    wire::Opt<ERRBLOCK> eb;
    FieldValues values;
};
bool_t xdr_HisReadResult(XDR* x, HisReadResult* r);

// Result of 219 (RHISASCII):
//   short nfields, long v, long? cont, long? nvalues, short? out1, short? out2,
//   ERRBLOCK?, then per field a fixed run of w x v characters into texts[f]
//   (w = types[f], a character width 1..600), then per field a fixed run of
//   v shorts into words[f].
// Not sent: types, texts, words, nfields_room and room (as HisReadResult).
// Decoding with texts null allocates both tables and their runs (owned).
struct HisAsciiResult {
    int16_t nfields = 0;
    int32_t v = 0;
    wire::Opt<int32_t> cont;
    wire::Opt<int32_t> nvalues;
    wire::Opt<int16_t> out1;
    wire::Opt<int16_t> out2;
    wire::Opt<ERRBLOCK> eb;
    const int16_t* types = nullptr;
    int nfields_room = 0;
    char** texts = nullptr;
    int16_t** words = nullptr;
    u_int room = 0;
    int32_t owned = 0;
};
bool_t xdr_HisAsciiResult(XDR* x, HisAsciiResult* r);

// ---- RHIS34DATA and RHIS34INTERPOLATE ----------------------------------------

// Arguments:
//   267: lead, long head[0..2], long recid, long word_r, XTS? t[0], XTS? t[1],
//        short count, long[count] ftags, short[count] types, long word_n,
//        long statuses_addr, long times_addr, char[count] buffer_flags
//   339: as 267 with short[count] sizes after the types and no flag list
//   381: lead, long head[0..3], long recid, long word_r, XTS? t[0..2], count,
//        ftags, types, sizes, word_n, statuses_addr, times_addr
// The two address words only say whether the reader wants the per-value
// lists (0: not wanted, 1: wanted); the flag list has one char per field,
// 1 when the reader gave that field a value buffer.
struct His34ReadArgs {
    int32_t lead = 0;
    int32_t head[4] = {0, 0, 0, 0};  // the request words before the record id
    int32_t recid = 0;
    int32_t word_r = 0;              // the request word after the record id
    wire::Opt<XTS> t[3];
    int16_t count = 0;
    wire::List<int32_t> ftags;
    wire::List<int16_t> types;
    wire::List<int16_t> sizes;
    int32_t word_n = 0;              // the most values per field the reader has room for
    int32_t statuses_addr = 0;
    int32_t times_addr = 0;
    wire::List<char> buffer_flags;
};
bool_t xdr_Rhis34dataArgs(XDR* x, His34ReadArgs* a);         // 267
bool_t xdr_Rhis34dataExArgs(XDR* x, His34ReadArgs* a);       // 339
bool_t xdr_Rhis34interpolateArgs(XDR* x, His34ReadArgs* a);  // 381

// Results of 267, 339 and 381 (one wire form):
//   short nfields, long v, long? nvalues, short? word, ERRBLOCK?,
//   [short[] statuses], [XTS[] times], then per field v values.
// The per-value lists travel only when wanted (with_statuses, with_times:
// not sent; the reader sets them from its pointers, velquor34d from the
// address words); each is a counted list of at most `room` items into the
// reader's list. Not sent either: `values` (as HisReadResult).
struct His34ReadResult {
    int16_t nfields = 0;
    int32_t v = 0;
    wire::Opt<int32_t> nvalues;
    wire::Opt<int16_t> word;
    wire::Opt<ERRBLOCK> eb;
    int32_t with_statuses = 0;
    int32_t with_times = 0;
    Into<int16_t> statuses;
    Into<XTS> times;
    FieldValues values;
};
bool_t xdr_His34ReadResult(XDR* x, His34ReadResult* r);

// ---- RHIS34AGGR and RHIS34AGGREG ----------------------------------------------

// 287: lead, long w1, long w2, long recid, long w4, XTS? t1, XTS? t2, long w7
// (w7: the number of records the reader has room for).
#define VQ34_RHIS34AGGR_ARGS(M) \
    M(lead, lead) M(long, w1) M(long, w2) M(long, recid) M(long, w4) M(opt_time, t1) M(opt_time, t2) M(long, w7)
VQ34_RECORD(His34AggrArgs, xdr_His34AggrArgs, VQ34_RHIS34AGGR_ARGS)
// 287 result: long nrecords, HisAggrRecord[] records (counted, at most
// records.room into the reader's array), ERRBLOCK?.
struct His34AggrResult {
    int32_t nrecords = 0;
    Into<HisAggrRecord> records;
    wire::Opt<ERRBLOCK> eb;
};
bool_t xdr_His34AggrResult(XDR* x, His34AggrResult* r);

// 299: lead, long w1, long w2, long recid, long w4, XTS? t1, t2, t3, long w8,
// long w9, long w10, long k1, k2, k3, short[k1] codes1, short[k2] codes2,
// short[k3] codes3 (w10: the number of intervals the reader has room for).
struct His34AggregArgs {
    int32_t lead = 0;
    int32_t w1 = 0, w2 = 0;
    int32_t recid = 0;
    int32_t w4 = 0;
    wire::Opt<XTS> t[3];
    int32_t w8 = 0, w9 = 0, w10 = 0;
    int32_t k[3] = {0, 0, 0};
    wire::List<int16_t> codes[3];
};
bool_t xdr_His34AggregArgs(XDR* x, His34AggregArgs* a);
// 299 result: long? n, XTS[] times, double[] values, short[] words (counted
// lists, at most k1 x room, k2 x room, k3 x room items into the reader's
// lists), ERRBLOCK?.
struct His34AggregResult {
    wire::Opt<int32_t> n;
    Into<XTS> times;
    Into<double> values;
    Into<int16_t> words;
    wire::Opt<ERRBLOCK> eb;
};
bool_t xdr_His34AggregResult(XDR* x, His34AggregResult* r);

// ---- text reads ---------------------------------------------------------------

// 199 NLHISASCII: lead, long recid, long w2, w3, w4, XTS? time, char w6,
// counted bytes text (the reader's buffer, its length), short? inout.
struct NlhisasciiArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t w2 = 0, w3 = 0, w4 = 0;
    wire::Opt<XTS> time;
    char w6 = 0;
    wire::Bytes text;
    wire::Opt<int16_t> inout;
};
bool_t xdr_NlhisasciiArgs(XDR* x, NlhisasciiArgs* a);
// 199 result: counted bytes text (at most text.room into the reader's
// buffer), short? inout, short? out, ERRBLOCK?.
struct NlhisasciiResult {
    Into<char> text;
    wire::Opt<int16_t> inout;
    wire::Opt<int16_t> out;
    wire::Opt<ERRBLOCK> eb;
};
bool_t xdr_NlhisasciiResult(XDR* x, NlhisasciiResult* r);

// ---- information calls ------------------------------------------------------------

// 159 FINDHIS: lead, long recid, long w2, long w3, long? inout.
#define VQ34_FINDHIS_ARGS(M) M(lead, lead) M(long, recid) M(long, w2) M(long, w3) M(opt_long, inout)
VQ34_RECORD(FindhisArgs, xdr_FindhisArgs, VQ34_FINDHIS_ARGS)
// 160 FINDHISX: lead, long recid, long w2, XTS? w3, long? inout.
#define VQ34_FINDHISX_ARGS(M) M(lead, lead) M(long, recid) M(long, w2) M(opt_time, w3) M(opt_long, inout)
VQ34_RECORD(FindhisxArgs, xdr_FindhisxArgs, VQ34_FINDHISX_ARGS)
// 159, 160 result: long? inout, long? out, short? out16, ERRBLOCK?.
#define VQ34_FINDHIS_RESULT(M) M(opt_long, inout) M(opt_long, out) M(opt_short, out16) M(opt_errblock, eb)
VQ34_RECORD(FindhisResult, xdr_FindhisResult, VQ34_FINDHIS_RESULT)

// 170 GETHISLI: lead, long recid, long w2, long? inout, short length.
#define VQ34_GETHISLI_ARGS(M) M(lead, lead) M(long, recid) M(long, w2) M(opt_long, inout) M(short, length)
VQ34_RECORD(GethisliArgs, xdr_GethisliArgs, VQ34_GETHISLI_ARGS)
// 170 result: long? inout, counted bytes (at most bytes.room into the
// reader's buffer), short? w6, short? w7, short? w8.
struct GethisliResult {
    wire::Opt<int32_t> inout;
    Into<char> bytes;
    wire::Opt<int16_t> w6, w7, w8;
};
bool_t xdr_GethisliResult(XDR* x, GethisliResult* r);

// 180 HISINFO: lead, long recid, long w2.
#define VQ34_HISINFO_ARGS(M) M(lead, lead) M(long, recid) M(long, w2)
VQ34_RECORD(HisinfoArgs, xdr_HisinfoArgs, VQ34_HISINFO_ARGS)
// 180 result: long? w3, long? w4, long? w5, ERRBLOCK?.
#define VQ34_HISINFO_RESULT(M) M(opt_long, w3) M(opt_long, w4) M(opt_long, w5) M(opt_errblock, eb)
VQ34_RECORD(HisinfoResult, xdr_HisinfoResult, VQ34_HISINFO_RESULT)

// 179 HISFLDINFO, 244 HISFIELDINFO: lead, long recid, long w2, w3, w4, XTS? time.
#define VQ34_HISFLDINFO_ARGS(M) M(lead, lead) M(long, recid) M(long, w2) M(long, w3) M(long, w4) M(opt_time, time)
VQ34_RECORD(HisfldinfoArgs, xdr_HisfldinfoArgs, VQ34_HISFLDINFO_ARGS)
// 179, 244 result: short? w6, w7, w8, char? b9, b10, b11, b12, long? w13,
// short? w14, ERRBLOCK?.
#define VQ34_HISFLDINFO_RESULT(M)                                                                    \
    M(opt_short, w6) M(opt_short, w7) M(opt_short, w8) M(opt_byte, b9) M(opt_byte, b10) M(opt_byte, b11) \
        M(opt_byte, b12) M(opt_long, w13) M(opt_short, w14) M(opt_errblock, eb)
VQ34_RECORD(HisfldinfoResult, xdr_HisfldinfoResult, VQ34_HISFLDINFO_RESULT)

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Rhisdata, r_rhisdata, HisReadArgs, xdr_RhisdataArgs, HisReadResult, xdr_HisReadResult);
VQ34_PROCEDURE(RhisdataOp, r_rhisdata_op, HisReadArgs, xdr_RhisdataArgs, HisReadResult, xdr_HisReadResult);
VQ34_PROCEDURE(RhisdataEx, r_rhisdataEx, HisReadArgs, xdr_RhisdataExArgs, HisReadResult, xdr_HisReadResult);
VQ34_PROCEDURE(Rhisdatax, r_rhisdatax, HisReadArgs, xdr_RhisdataxArgs, HisReadResult, xdr_HisReadResult);
VQ34_PROCEDURE(RhisdataxOp, r_rhisdatax_op, HisReadArgs, xdr_RhisdataxArgs, HisReadResult, xdr_HisReadResult);
VQ34_PROCEDURE(RhisdataxEx, r_rhisdataxEx, HisReadArgs, xdr_RhisdataxExArgs, HisReadResult, xdr_HisReadResult);
VQ34_PROCEDURE(Rhisdatarev, r_rhisdatarev, HisReadArgs, xdr_RhisdataxArgs, HisReadResult, xdr_HisReadResult);
VQ34_PROCEDURE(RhisdatarevOp, r_rhisdatarev_op, HisReadArgs, xdr_RhisdataxArgs, HisReadResult, xdr_HisReadResult);
VQ34_PROCEDURE(RhisdatarevEx, r_rhisdatarevEx, HisReadArgs, xdr_RhisdataxExArgs, HisReadResult,
               xdr_HisReadResult);
VQ34_PROCEDURE(Rhisascii, r_rhisascii, HisReadArgs, xdr_RhisdataxArgs, HisAsciiResult, xdr_HisAsciiResult);
VQ34_PROCEDURE(Rhis34data, r_rhis34data, His34ReadArgs, xdr_Rhis34dataArgs, His34ReadResult, xdr_His34ReadResult);
VQ34_PROCEDURE(Rhis34dataEx, r_rhis34dataEx, His34ReadArgs, xdr_Rhis34dataExArgs, His34ReadResult,
               xdr_His34ReadResult);
VQ34_PROCEDURE(Rhis34interpolate, r_rhis34interpolate, His34ReadArgs, xdr_Rhis34interpolateArgs, His34ReadResult,
               xdr_His34ReadResult);
VQ34_PROCEDURE(Rhis34aggr, r_rhis34aggr, His34AggrArgs, xdr_His34AggrArgs, His34AggrResult, xdr_His34AggrResult);
VQ34_PROCEDURE(Rhis34aggreg, r_rhis34aggreg, His34AggregArgs, xdr_His34AggregArgs, His34AggregResult,
               xdr_His34AggregResult);
VQ34_PROCEDURE(Nlhisascii, r_nlhisascii, NlhisasciiArgs, xdr_NlhisasciiArgs, NlhisasciiResult,
               xdr_NlhisasciiResult);
VQ34_PROCEDURE(Findhis, r_findhis, FindhisArgs, xdr_FindhisArgs, FindhisResult, xdr_FindhisResult);
VQ34_PROCEDURE(Findhisx, r_findhisx, FindhisxArgs, xdr_FindhisxArgs, FindhisResult, xdr_FindhisResult);
VQ34_PROCEDURE(Gethisli, r_gethisli, GethisliArgs, xdr_GethisliArgs, GethisliResult, xdr_GethisliResult);
VQ34_PROCEDURE(Hisinfo, r_hisinfo, HisinfoArgs, xdr_HisinfoArgs, HisinfoResult, xdr_HisinfoResult);
VQ34_PROCEDURE(Hisfldinfo, r_hisfldinfo, HisfldinfoArgs, xdr_HisfldinfoArgs, HisfldinfoResult,
               xdr_HisfldinfoResult);
VQ34_PROCEDURE(Hisfieldinfo, r_hisfieldinfo, HisfldinfoArgs, xdr_HisfldinfoArgs, HisfldinfoResult,
               xdr_HisfldinfoResult);
using HistoryReadProcedures =
    ProcedureList<Rhisdata, RhisdataOp, RhisdataEx, Rhisdatax, RhisdataxOp, RhisdataxEx, Rhisdatarev, RhisdatarevOp,
                  RhisdatarevEx, Rhisascii, Rhis34data, Rhis34dataEx, Rhis34interpolate, Rhis34aggr, Rhis34aggreg,
                  Nlhisascii, Findhis, Findhisx, Gethisli, Hisinfo, Hisfldinfo, Hisfieldinfo>;
}  // namespace proto

}  // namespace vq34

// Wire records of the synchronous multi-point history reads (SMRHIS34DATA,
// SMRHIS34INTERPOLATE, SMRHIS34AGGR, SMRHIS34AGGREG, MRDBHISDATA; shared by the
// library and velquor34d).
//
// The request entries (HisDataRequest, ... of the public header) travel as
// they are: a list of entries codes the caller's array in place. Sent, an
// entry carries its request; returned, its results, which decode into the
// storage the caller's entry points to (never more than the entry's room:
// `limit` values, `nrecords` records, k x `nintervals` list items).
//
// Decoding without the caller's array (velquor34d) allocates the array and
// everything its entries point to (within fixed bounds); the free pass frees
// the array and every pointer in its entries. A decoder that later sets an
// entry's pointers itself must set them to malloc'd memory or null them
// before the free pass.
#pragma once

#include "proto/data_occs.h"
#include "proto/data_values.h"
#include "proto/descriptor.h"
#include "proto/history_wire.h"
#include "proto/procedures.h"
#include "proto/wire_util.h"

namespace vq34 {

// Most entries a decoder allocates for.
constexpr u_int kMaxHisEntries = 1u << 16;

// A counted list of entries: `ptr` the caller's array (room for `room`
// entries) or, decoded with `ptr` null, an allocated one (`owned`).
template <class E>
struct Entries {
    E* ptr = nullptr;
    u_int count = 0;
    u_int room = 0;
    int32_t owned = 0;
};

// ---- entry forms ---------------------------------------------------------------
// HisDataRequest sent (281): long recid, long word2, long word3..word5, XTS
//   time1, time2, long limit, short nfields, long[nfields] ftags,
//   short[nfields] dtypes.
// HisDataRequest sent (343): recid ... ftags as 281, short[limit] statuses,
//   XTS[limit] times, short[nfields] dtypes, then per field `limit` values of
//   its data type (from values[f]).
// HisInterpRequest sent (382): long recid, word2, word3..word6, XTS time1..3,
//   long limit, short nfields, ftags, short[limit] statuses, XTS[limit]
//   times, dtypes, then per field `limit` values.
// The decoder of a sent data or interpolation entry keeps bits 0..20 and 31
// of recid (the sender leaves the server index in place).
// Returned (data and interpolation): long nvalues, short status,
//   short[nvalues] statuses, XTS[nvalues] times, then per field nvalues values.
// HisAggrRequest sent (292): long recid, word2, word3, word4, XTS time1,
//   time2, long nrecords; returned: the same items, then the counted list of
//   aggregate records.
// HisAggregRequest sent (300): long word1, word2, recid, word4, XTS time1..3,
//   long word8, word9, nintervals, k1, k2, k3, short[k1], short[k2],
//   short[k3] codes; returned: long nintervals, k1, k2, k3, nreturned,
//   XTS[k1 x nreturned] times, double[k2 x nreturned] values,
//   short[k3 x nreturned] words.

// ---- records -------------------------------------------------------------------
// Arguments of 281, 343, 382, 292, 300: lead, long n, counted list of n entries.
template <class E>
struct SmrHisArgs {
    int32_t lead = 0;
    int32_t n = 0;
    Entries<E> entries;
};
using SmrHisDataArgs = SmrHisArgs<HisDataRequest>;
using SmrHisInterpArgs = SmrHisArgs<HisInterpRequest>;
using SmrHisAggrArgs = SmrHisArgs<HisAggrRequest>;
using SmrHisAggregArgs = SmrHisArgs<HisAggregRequest>;
bool_t xdr_Smrhis34dataArgs(XDR* x, SmrHisDataArgs* a);            // 281
bool_t xdr_Smrhis34dataExArgs(XDR* x, SmrHisDataArgs* a);          // 343
bool_t xdr_Smrhis34interpolateArgs(XDR* x, SmrHisInterpArgs* a);   // 382
bool_t xdr_Smrhis34aggrArgs(XDR* x, SmrHisAggrArgs* a);            // 292
bool_t xdr_Smrhis34aggregArgs(XDR* x, SmrHisAggregArgs* a);        // 300

// Results, entries in their returned form:
//   281: long? out, entries, ERRBLOCK?
//   343, 382: long? out, ERRBLOCK?, entries
//   292, 300: long? out, entries, ERRBLOCK?
// The reader presets `entries` to its array (ptr, room = its n).
template <class E>
struct SmrHisResult {
    wire::Opt<int32_t> out;
    wire::Opt<ERRBLOCK> eb;
    Entries<E> entries;
};
using SmrHisDataResult = SmrHisResult<HisDataRequest>;
using SmrHisInterpResult = SmrHisResult<HisInterpRequest>;
using SmrHisAggrResult = SmrHisResult<HisAggrRequest>;
using SmrHisAggregResult = SmrHisResult<HisAggregRequest>;
bool_t xdr_Smrhis34dataResult(XDR* x, SmrHisDataResult* r);           // 281
bool_t xdr_Smrhis34dataExResult(XDR* x, SmrHisDataResult* r);         // 343
bool_t xdr_Smrhis34interpolateResult(XDR* x, SmrHisInterpResult* r);  // 382
bool_t xdr_Smrhis34aggrResult(XDR* x, SmrHisAggrResult* r);           // 292
bool_t xdr_Smrhis34aggregResult(XDR* x, SmrHisAggregResult* r);       // 300

// Frees what decoding allocated in one entry of an owned array (velquor34d's
// decoded requests; also used by the free pass).
void his_entry_release(HisDataRequest* e);
void his_entry_release(HisInterpRequest* e);
void his_entry_release(HisAggrRequest* e);
void his_entry_release(HisAggregRequest* e);

// ---- MRDBHISDATA ---------------------------------------------------------------------
// 297: lead, short n, pair[n] pairs, short[n] types, XTS[n] times (the first
//      the request time, the others zero), long w5, long w6
// 304: lead, n, pairs, types, XTS? time, w5, w6
// 338: lead, n, pairs, types, short[n] sizes, XTS? time, w5, w6
struct MrdbHisArgs {
    int32_t lead = 0;
    int16_t n = 0;
    wire::List<RecidPair> pairs;
    wire::List<int16_t> types;
    wire::List<int16_t> sizes;
    wire::List<XTS> times;  // 297
    wire::Opt<XTS> time;    // 304, 338
    int32_t w5 = 0;
    int32_t w6 = 0;
};
bool_t xdr_MrdbhisdataArgs(XDR* x, MrdbHisArgs* a);     // 297
bool_t xdr_MrdbhisdataFixArgs(XDR* x, MrdbHisArgs* a);  // 304
bool_t xdr_MrdbhisdataExArgs(XDR* x, MrdbHisArgs* a);   // 338
// 297, 304, 338 result: short n, short? nvalues, ERRBLOCK[] point_ebs
// (counted), ERRBLOCK?, then n values, value i at values.ptrs[i] in
// values.types[i]. Not sent: `values` (the reader's types, addresses and
// count, which bounds n) and point_ebs' room.
struct MrdbHisResult {
    int16_t n = 0;
    wire::Opt<int16_t> nvalues;
    EbList point_ebs;
    wire::Opt<ERRBLOCK> eb;
    ValuePtrs values;
};
bool_t xdr_MrdbHisResult(XDR* x, MrdbHisResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Smrhis34data, r_smrhis34data, SmrHisDataArgs, xdr_Smrhis34dataArgs, SmrHisDataResult,
               xdr_Smrhis34dataResult);
VQ34_PROCEDURE(Smrhis34dataEx, r_smrhis34dataEx, SmrHisDataArgs, xdr_Smrhis34dataExArgs, SmrHisDataResult,
               xdr_Smrhis34dataExResult);
VQ34_PROCEDURE(Smrhis34interpolate, r_smrhis34interpolate, SmrHisInterpArgs, xdr_Smrhis34interpolateArgs,
               SmrHisInterpResult, xdr_Smrhis34interpolateResult);
VQ34_PROCEDURE(Smrhis34aggr, r_smrhis34aggr, SmrHisAggrArgs, xdr_Smrhis34aggrArgs, SmrHisAggrResult,
               xdr_Smrhis34aggrResult);
VQ34_PROCEDURE(Smrhis34aggreg, r_smrhis34aggreg, SmrHisAggregArgs, xdr_Smrhis34aggregArgs, SmrHisAggregResult,
               xdr_Smrhis34aggregResult);
VQ34_PROCEDURE(Mrdbhisdata, r_mrdbhisdata, MrdbHisArgs, xdr_MrdbhisdataArgs, MrdbHisResult, xdr_MrdbHisResult);
VQ34_PROCEDURE(MrdbhisdataFix, r_mrdbhisdata_fix, MrdbHisArgs, xdr_MrdbhisdataFixArgs, MrdbHisResult,
               xdr_MrdbHisResult);
VQ34_PROCEDURE(MrdbhisdataEx, r_mrdbhisdataEx, MrdbHisArgs, xdr_MrdbhisdataExArgs, MrdbHisResult,
               xdr_MrdbHisResult);
using HistoryMultiProcedures = ProcedureList<Smrhis34data, Smrhis34dataEx, Smrhis34interpolate, Smrhis34aggr,
                                             Smrhis34aggreg, Mrdbhisdata, MrdbhisdataFix, MrdbhisdataEx>;
}  // namespace proto

}  // namespace vq34

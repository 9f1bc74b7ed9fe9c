// Wire records of the occurrence procedures (RDBOCCS, WDBOCCS, the I, X and M
// forms, INSOCCS, DELOCCS; shared by the library and velquor34d).
#pragma once

#include "proto/data_values.h"
#include "proto/wire_util.h"
#include "proto/descriptor.h"
#include "proto/procedures.h"

namespace vq34 {

// Bytes one occurrence of `type` takes in an occurrence buffer (no alignment
// between occurrences; a character type of n characters takes n, plus one
// when n is odd); 0 for an invalid type.
size_t occ_size(int16_t type);

// An occurrence buffer: `count` values of one type. On the wire a counted
// array of values (a character type: counted bytes of count x occ_size).
// Encode: `count` values from `buf`. Decode: into `buf` when set (at most
// `room` occurrences), else into an allocated buffer (`owned`, freed with its
// texts in free mode).
struct OccBuffer {
    int16_t type = 0;
    void* buf = nullptr;
    u_int count = 0;
    int room = 0;
    int32_t owned = 0;
};
bool_t xdr_OccBuffer(XDR* x, OccBuffer* b);

// A counted array of error blocks (per-occurrence status). Decode: into `ptr`
// when set (at most `room`), else allocated (`owned`).
struct EbList {
    ERRBLOCK* ptr = nullptr;
    u_int count = 0;
    int room = 0;
    int32_t owned = 0;
};
bool_t xdr_EbList(XDR* x, EbList* l);

// 211: lead, long recid, long ftag, short first, short last, short type.
// 329: as 211, then short text size.
// 231: as 211, then the occurrence buffer (last - first + 1 occurrences).
struct OccArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t ftag = 0;
    int16_t first = 0;
    int16_t last = 0;
    int16_t type = 0;
    int16_t text_size = 0;
    char option = 0;
    OccBuffer occ;
};
bool_t xdr_RdboccsArgs(XDR* x, OccArgs* a);    // 211
bool_t xdr_RdboccsExArgs(XDR* x, OccArgs* a);  // 329
bool_t xdr_WdboccsArgs(XDR* x, OccArgs* a);    // 231
// 184: lead, recid, ftag, short type, short first, short last, char option.
// 331: as 184, then short text size.
bool_t xdr_IrdboccsArgs(XDR* x, OccArgs* a);    // 184
bool_t xdr_IrdboccsExArgs(XDR* x, OccArgs* a);  // 331
// 185: lead, recid, ftag, short type, char option, short first, short last,
// then the occurrence buffer.
bool_t xdr_IwdboccsArgs(XDR* x, OccArgs* a);  // 185

// Number of occurrences of a range (0 when last < first).
inline int occ_range(int16_t first, int16_t last) { return last >= first ? last - first + 1 : 0; }

// 211: short? done, short type, ERRBLOCK?, occurrence buffer (at most done).
// 329: short? done, short type, short, ERRBLOCK?, occurrence buffer.
// 184/331: short, short? done, ERRBLOCK[...], ERRBLOCK?, occurrence buffer.
// 185: short? done, ERRBLOCK[...], ERRBLOCK?.
struct OccResult {
    wire::Opt<int16_t> done;
    int16_t type = 0;
    int16_t extra = 0;
    wire::Opt<ERRBLOCK> eb;
    EbList ebs;
    OccBuffer occ;
};
bool_t xdr_RdboccsResult(XDR* x, OccResult* r);    // 211
bool_t xdr_RdboccsExResult(XDR* x, OccResult* r);  // 329
bool_t xdr_IrdboccsResult(XDR* x, OccResult* r);   // 184, 331
bool_t xdr_IwdboccsResult(XDR* x, OccResult* r);   // 185

// 236: lead, recid, ftag, short first, short last, char option,
// short[last - first + 1] types.  332: as 236, then short[...] text sizes.
// 241: as 236, then one value per occurrence (at `values`).
struct XOccArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t ftag = 0;
    int16_t first = 0;
    int16_t last = 0;
    char option = 0;
    wire::List<int16_t> types;
    wire::List<int16_t> sizes;
    ValuePtrs values;
};
bool_t xdr_XrdboccsArgs(XDR* x, XOccArgs* a);    // 236
bool_t xdr_XrdboccsExArgs(XDR* x, XOccArgs* a);  // 332
bool_t xdr_XwdboccsArgs(XDR* x, XOccArgs* a);    // 241

// 236/332: short, short, short? done, ERRBLOCK?, ERRBLOCK[...], then done
// values at `values.ptrs` (at most values.count).
// 241: short? done, ERRBLOCK[...], ERRBLOCK?.
struct XOccResult {
    int16_t s1 = 0, s2 = 0;
    wire::Opt<int16_t> done;
    wire::Opt<ERRBLOCK> eb;
    EbList ebs;
    ValuePtrs values;
};
bool_t xdr_XrdboccsResult(XDR* x, XOccResult* r);  // 236, 332
bool_t xdr_XwdboccsResult(XDR* x, XOccResult* r);  // 241

// 192: lead, recid, short count, long[count] ftags, short[count] types,
// short first, short last.  330: sizes (short[count]) after the types.
// 194: lead, recid, short count, short first, short last, ftags, types, then
// one occurrence buffer per field (last - first + 1 occurrences each).
struct MOccArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int16_t count = 0;
    int16_t first = 0;
    int16_t last = 0;
    wire::List<int32_t> ftags;
    wire::List<int16_t> types;
    wire::List<int16_t> sizes;
    OccBuffer* occs = nullptr;  // `count` buffers (194); allocated on decode
    int32_t owned = 0;          // the table of buffers was allocated by decoding
};
bool_t xdr_MrdboccsArgs(XDR* x, MOccArgs* a);    // 192
bool_t xdr_MrdboccsExArgs(XDR* x, MOccArgs* a);  // 330
bool_t xdr_MwdboccsArgs(XDR* x, MOccArgs* a);    // 194

// 192/330: short, short, short, short? done, short? per-field output,
// ERRBLOCK?, then one occurrence buffer per field (`nocc` buffers at `occs`,
// set by the reader with their room; allocated on decode when null).
// 194: short? done, short? per-field output, ERRBLOCK?.
struct MOccResult {
    int16_t s[3] = {0, 0, 0};
    wire::Opt<int16_t> done;
    wire::Opt<int16_t> field_out;
    wire::Opt<ERRBLOCK> eb;
    int nocc = 0;
    OccBuffer* occs = nullptr;
    int32_t owned = 0;
};
bool_t xdr_MrdboccsResult(XDR* x, MOccResult* r);  // 192, 330
bool_t xdr_MwdboccsResult(XDR* x, MOccResult* r);  // 194

// 257: lead, recid, ftag, long first, long last. Result: DoneResult.
struct DelOccArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t ftag = 0;
    int32_t first = 0;
    int32_t last = 0;
};
bool_t xdr_DeloccsArgs(XDR* x, DelOccArgs* a);

// 259: lead, recid, ftag, short n, long A, long B, long[n], short[n] types,
// then n values (value i at values.ptrs[i]).
struct InsOccArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t ftag = 0;
    int16_t n = 0;
    int32_t a = 0;
    int32_t b = 0;
    wire::List<int32_t> longs;
    wire::List<int16_t> types;
    ValuePtrs values;
};
bool_t xdr_InsoccsArgs(XDR* x, InsOccArgs* a);
// 259 result: short (not used), short?, short?, short?, ERRBLOCK?.
struct InsOccResult {
    int16_t unused = 0;
    wire::Opt<int16_t> out[3];
    wire::Opt<ERRBLOCK> eb;
};
bool_t xdr_InsoccsResult(XDR* x, InsOccResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Rdboccs, r_rdboccs, OccArgs, xdr_RdboccsArgs, OccResult, xdr_RdboccsResult);
VQ34_PROCEDURE(RdboccsEx, r_rdboccsEx, OccArgs, xdr_RdboccsExArgs, OccResult, xdr_RdboccsExResult);
VQ34_PROCEDURE(Irdboccs, r_irdboccs, OccArgs, xdr_IrdboccsArgs, OccResult, xdr_IrdboccsResult);
VQ34_PROCEDURE(IrdboccsEx, r_irdboccsEx, OccArgs, xdr_IrdboccsExArgs, OccResult, xdr_IrdboccsResult);
VQ34_PROCEDURE(Wdboccs, r_wdboccs, OccArgs, xdr_WdboccsArgs, DoneResult, xdr_DoneResult);
VQ34_PROCEDURE(Iwdboccs, r_iwdboccs, OccArgs, xdr_IwdboccsArgs, OccResult, xdr_IwdboccsResult);
VQ34_PROCEDURE(Xrdboccs, r_xrdboccs, XOccArgs, xdr_XrdboccsArgs, XOccResult, xdr_XrdboccsResult);
VQ34_PROCEDURE(XrdboccsEx, r_xrdboccsEx, XOccArgs, xdr_XrdboccsExArgs, XOccResult, xdr_XrdboccsResult);
VQ34_PROCEDURE(Xwdboccs, r_xwdboccs, XOccArgs, xdr_XwdboccsArgs, XOccResult, xdr_XwdboccsResult);
VQ34_PROCEDURE(Mrdboccs, r_mrdboccs, MOccArgs, xdr_MrdboccsArgs, MOccResult, xdr_MrdboccsResult);
VQ34_PROCEDURE(MrdboccsEx, r_mrdboccsEx, MOccArgs, xdr_MrdboccsExArgs, MOccResult, xdr_MrdboccsResult);
VQ34_PROCEDURE(Mwdboccs, r_mwdboccs, MOccArgs, xdr_MwdboccsArgs, MOccResult, xdr_MwdboccsResult);
VQ34_PROCEDURE(Deloccs, r_deloccs, DelOccArgs, xdr_DeloccsArgs, DoneResult, xdr_DoneResult);
VQ34_PROCEDURE(Insoccs, r_insoccs, InsOccArgs, xdr_InsoccsArgs, InsOccResult, xdr_InsoccsResult);
using OccurrenceProcedures = ProcedureList<Rdboccs, RdboccsEx, Irdboccs, IrdboccsEx, Wdboccs, Iwdboccs, Xrdboccs,
                                           XrdboccsEx, Xwdboccs, Mrdboccs, MrdboccsEx, Mwdboccs, Deloccs, Insoccs>;
}  // namespace proto

}  // namespace vq34

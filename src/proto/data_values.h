// Wire records of the field-value procedures (RDBVALS, WDBVALS, MRDBVALS,
// MWDBVALS, RDBDATA; shared by the library and velquor34d).
#pragma once

#include "proto/wire_util.h"
#include "proto/descriptor.h"
#include "proto/procedures.h"

namespace vq34 {

// Record-identifier pairs travel as RecidPair (rpc/wire.h).

// The values of a value buffer, one per entry of a data-type list; no count
// of their own on the wire. Encode: `buf` is the caller's buffer. Decode:
// into `buf` when set (the caller's), else into a buffer allocated by the
// buffer rule (`owned`; texts allocated too; all freed in free mode).
struct ValueList {
    const int16_t* types = nullptr;
    int count = 0;
    void* buf = nullptr;
    int32_t owned = 0;
};
bool_t xdr_ValueList(XDR* x, ValueList* v);

// Single values at their own addresses (RDBDATA, INSOCCS, the X occurrence
// forms). Decode with `ptrs` null: one block is allocated for all values and
// `ptrs` pointed into it (`owned`).
struct ValuePtrs {
    const int16_t* types = nullptr;
    int count = 0;
    void** ptrs = nullptr;
    int32_t owned = 0;
};
bool_t xdr_ValuePtrs(XDR* x, ValuePtrs* v);

// Arguments of every value procedure. Which members travel depends on the
// procedure's routine:
//   212 lead, size, recid, short count, long[count] ftags, short[count] types
//   333 lead, recid, count, ftags, types, short[count] sizes
//   193 lead, size, count, pair[count], types
//   334 lead, count, pairs, types, sizes
//   232 as 212, then the values;  335 as 333, then the values
//   195 as 193, then the values;  336 as 334, then the values
//   274 lead, recid, count, ftags, types;  337 as 274, then sizes
// Counted lists hold exactly `count` entries.
struct ValsArgs {
    int32_t lead = 0;
    int32_t size_word = 0;
    int32_t recid = 0;
    int16_t count = 0;
    wire::List<int32_t> ftags;
    wire::List<RecidPair> pairs;
    wire::List<int16_t> types;
    wire::List<int16_t> sizes;
    ValueList values;  // writes; types/count are taken from the record when decoding
};
bool_t xdr_CRdbvalsArgs(XDR* x, ValsArgs* a);    // 212
bool_t xdr_RdbvalsExArgs(XDR* x, ValsArgs* a);   // 333
bool_t xdr_CMrdbvalsArgs(XDR* x, ValsArgs* a);   // 193
bool_t xdr_MrdbvalsExArgs(XDR* x, ValsArgs* a);  // 334
bool_t xdr_CWdbvalsArgs(XDR* x, ValsArgs* a);    // 232
bool_t xdr_WdbvalsExArgs(XDR* x, ValsArgs* a);   // 335
bool_t xdr_CMwdbvalsArgs(XDR* x, ValsArgs* a);   // 195
bool_t xdr_MwdbvalsExArgs(XDR* x, ValsArgs* a);  // 336
bool_t xdr_RdbdataArgs(XDR* x, ValsArgs* a);     // 274
bool_t xdr_RdbdataExArgs(XDR* x, ValsArgs* a);   // 337

// Results of the reads.
//   212, 193: long (not used), short count, short? done, ERRBLOCK?, then
//             `count` values into `values` by its types
//   333, 334: short (not used), short? done, ERRBLOCK?, then done-count values
//   274:      short count, short? done, ERRBLOCK?, then `count` values at `ptrs`
//   337:      as 274, the number of values being the done count
// The number of values decoded may not exceed `values.count` (`ptrs.count`),
// which the reader presets to its own count; an encoder sets `values` (or
// `ptrs`) to what it sends.
struct ValsReadResult {
    int32_t unused_long = 0;
    int16_t unused_short = 0;
    int16_t count = 0;
    wire::Opt<int16_t> done;
    wire::Opt<ERRBLOCK> eb;
    ValueList values;
    ValuePtrs ptrs;
};
bool_t xdr_CRdbvalsResult(XDR* x, ValsReadResult* r);   // 212, 193
bool_t xdr_RdbvalsExResult(XDR* x, ValsReadResult* r);  // 333, 334
bool_t xdr_RdbdataResult(XDR* x, ValsReadResult* r);    // 274
bool_t xdr_RdbdataExResult(XDR* x, ValsReadResult* r);  // 337

// Results of the writes (232, 335, 195, 336): short? done, ERRBLOCK?.
struct DoneResult {
    wire::Opt<int16_t> done;
    wire::Opt<ERRBLOCK> eb;
};
bool_t xdr_DoneResult(XDR* x, DoneResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(CRdbvals, c_rdbvals, ValsArgs, xdr_CRdbvalsArgs, ValsReadResult, xdr_CRdbvalsResult);
VQ34_PROCEDURE(RdbvalsEx, r_rdbvalsEx, ValsArgs, xdr_RdbvalsExArgs, ValsReadResult, xdr_RdbvalsExResult);
VQ34_PROCEDURE(CMrdbvals, c_mrdbvals, ValsArgs, xdr_CMrdbvalsArgs, ValsReadResult, xdr_CRdbvalsResult);
VQ34_PROCEDURE(MrdbvalsEx, r_mrdbvalsEx, ValsArgs, xdr_MrdbvalsExArgs, ValsReadResult, xdr_RdbvalsExResult);
VQ34_PROCEDURE(Rdbdata, r_rdbdata, ValsArgs, xdr_RdbdataArgs, ValsReadResult, xdr_RdbdataResult);
VQ34_PROCEDURE(RdbdataEx, r_rdbdataEx, ValsArgs, xdr_RdbdataExArgs, ValsReadResult, xdr_RdbdataExResult);
VQ34_PROCEDURE(CWdbvals, c_wdbvals, ValsArgs, xdr_CWdbvalsArgs, DoneResult, xdr_DoneResult);
VQ34_PROCEDURE(WdbvalsEx, r_wdbvalsEx, ValsArgs, xdr_WdbvalsExArgs, DoneResult, xdr_DoneResult);
VQ34_PROCEDURE(CMwdbvals, c_mwdbvals, ValsArgs, xdr_CMwdbvalsArgs, DoneResult, xdr_DoneResult);
VQ34_PROCEDURE(MwdbvalsEx, r_mwdbvalsEx, ValsArgs, xdr_MwdbvalsExArgs, DoneResult, xdr_DoneResult);
using ValueProcedures = ProcedureList<CRdbvals, RdbvalsEx, CMrdbvals, MrdbvalsEx, Rdbdata, RdbdataEx, CWdbvals,
                                      WdbvalsEx, CMwdbvals, MwdbvalsEx>;
}  // namespace proto

}  // namespace vq34

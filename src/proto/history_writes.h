// Wire records of the history writes (WHISDATA, INSHISDATA, WHISDAT,
// WHIS34DAT, WHISASCII; shared by the library and velquor34d). The values
// travel from the caller's buffers; velquor34d decodes them into buffers it
// allocates (bounded) and the free pass releases.
#pragma once

#include "proto/data_values.h"
#include "proto/descriptor.h"
#include "proto/history_wire.h"
#include "proto/procedures.h"
#include "proto/record.h"
#include "proto/wire_util.h"

namespace vq34 {

// 235 WHISDATA: lead, long recid, long w2, short count, long v, long? inout,
//   long[count] ftags, short[count] types, then per field the v values of its
//   data type from values.bufs[f].
// 183 INSHISDATA: as 235 with the plain long w7 in place of the long?.
// Not sent: `values` (buffers, types and counts follow from the record).
struct HisWriteArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t w2 = 0;
    int16_t count = 0;
    int32_t v = 0;
    wire::Opt<int32_t> inout;  // 235
    int32_t w7 = 0;            // 183
    wire::List<int32_t> ftags;
    wire::List<int16_t> types;
    FieldValues values;
};
bool_t xdr_WhisdataArgs(XDR* x, HisWriteArgs* a);    // 235
bool_t xdr_InshisdataArgs(XDR* x, HisWriteArgs* a);  // 183

// 235 result: long? inout, long? w9, long? w10, short? w11, short? w12, ERRBLOCK?.
#define VQ34_WHISDATA_RESULT(M) \
    M(opt_long, inout) M(opt_long, w9) M(opt_long, w10) M(opt_short, w11) M(opt_short, w12) M(opt_errblock, eb)
VQ34_RECORD(WhisdataResult, xdr_WhisdataResult, VQ34_WHISDATA_RESULT)
// 183 result: long? w9, long? w10, short? w11, short? w12, ERRBLOCK?.
#define VQ34_INSHISDATA_RESULT(M) \
    M(opt_long, w9) M(opt_long, w10) M(opt_short, w11) M(opt_short, w12) M(opt_errblock, eb)
VQ34_RECORD(InshisdataResult, xdr_InshisdataResult, VQ34_INSHISDATA_RESULT)

// 234 WHISDAT: lead, long recid, long w2, short count, long w6, long[count]
//   ftags, short[count] types, then one value per field (value f at
//   values.ptrs[f]).
// 268 WHIS34DAT: lead, long w1, long recid, long w3, short count, ftags,
//   types, one value per field, short w8, XTS? time.
struct HisWriteOneArgs {
    int32_t lead = 0;
    int32_t w1 = 0;
    int32_t recid = 0;
    int32_t w2 = 0;  // 234: word 2; 268: word 3
    int16_t count = 0;
    int32_t w6 = 0;
    wire::List<int32_t> ftags;
    wire::List<int16_t> types;
    ValuePtrs values;
    int16_t w8 = 0;
    wire::Opt<XTS> time;
};
bool_t xdr_WhisdatArgs(XDR* x, HisWriteOneArgs* a);    // 234
bool_t xdr_Whis34datArgs(XDR* x, HisWriteOneArgs* a);  // 268

// 234 result: short? w8, short? w9, ERRBLOCK?.
#define VQ34_WHISDAT_RESULT(M) M(opt_short, w8) M(opt_short, w9) M(opt_errblock, eb)
VQ34_RECORD(WhisdatResult, xdr_WhisdatResult, VQ34_WHISDAT_RESULT)
// 268 result: short? w10, ERRBLOCK?.
#define VQ34_WHIS34DAT_RESULT(M) M(opt_short, w10) M(opt_errblock, eb)
VQ34_RECORD(Whis34datResult, xdr_Whis34datResult, VQ34_WHIS34DAT_RESULT)

// 233 WHISASCII: long text_length (the sum of the widths), lead, long recid,
//   long w2, short count, long[count] ftags, long w5, char w6, counted bytes
//   text, short[count] widths. Like the other records carrying a byte list,
//   the length leads and the leading word follows it.
struct WhisasciiArgs {
    int32_t text_length = 0;
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t w2 = 0;
    int16_t count = 0;
    wire::List<int32_t> ftags;
    int32_t w5 = 0;
    char w6 = 0;
    wire::Bytes text;
    wire::List<int16_t> widths;
};
bool_t xdr_WhisasciiArgs(XDR* x, WhisasciiArgs* a);
// 233 result: short? w9, short? w10, ERRBLOCK?.
#define VQ34_WHISASCII_RESULT(M) M(opt_short, w9) M(opt_short, w10) M(opt_errblock, eb)
VQ34_RECORD(WhisasciiResult, xdr_WhisasciiResult, VQ34_WHISASCII_RESULT)

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Whisdata, r_whisdata, HisWriteArgs, xdr_WhisdataArgs, WhisdataResult, xdr_WhisdataResult);
VQ34_PROCEDURE(Inshisdata, r_inshisdata, HisWriteArgs, xdr_InshisdataArgs, InshisdataResult, xdr_InshisdataResult);
VQ34_PROCEDURE(Whisdat, r_whisdat, HisWriteOneArgs, xdr_WhisdatArgs, WhisdatResult, xdr_WhisdatResult);
VQ34_PROCEDURE(Whis34dat, r_whis34dat, HisWriteOneArgs, xdr_Whis34datArgs, Whis34datResult, xdr_Whis34datResult);
VQ34_PROCEDURE(Whisascii, c_whisascii, WhisasciiArgs, xdr_WhisasciiArgs, WhisasciiResult, xdr_WhisasciiResult);
using HistoryWriteProcedures = ProcedureList<Whisdata, Inshisdata, Whisdat, Whis34dat, Whisascii>;
}  // namespace proto

}  // namespace vq34

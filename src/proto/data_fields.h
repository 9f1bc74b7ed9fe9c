// Wire records of the typed single-field procedures (DB2SHRT, REAL2DB and
// their kin; shared by the library and velquor34d).
#pragma once

#include "proto/wire_util.h"
#include "proto/descriptor.h"
#include "proto/procedures.h"

namespace vq34 {

// The one value of a single-field call. Which member travels, and whether as
// optional data, is fixed per procedure by the coder routine used.
struct FieldValue {
    int16_t s = 0;      // short
    int32_t l = 0;      // long (also a time or a record identifier)
    float f = 0;        // float
    double d = 0;       // double
    int32_t pair[2] = {0, 0};  // XTS (TS, cycle) or record-identifier pair (id, field tag)
    wire::Bytes text;   // DB2CHBF result, CHBF2DB argument (owned when decoded)
    int16_t text_len = 0;
};

// Arguments: lead, long record identifier, long field tag, then
//   reads: nothing, except DB2CHBF: short buffer size (in value.s);
//   writes: the value (by the procedure's routine).
struct FieldArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t ftag = 0;
    int32_t present = 1;  // writes with an optional value: 0 sends "absent"
    FieldValue value;
};

// Results: reads: the value as optional data (DB2CHBF: short length, then
// char[length] as a counted array), then ERRBLOCK?; writes: ERRBLOCK?.
struct FieldResult {
    int32_t present = 0;  // the read value came with the answer
    FieldValue value;
    wire::Opt<ERRBLOCK> eb;
};

// Read procedures.
bool_t xdr_FieldReadArgs(XDR* x, FieldArgs* a);       // 115..123 except 115
bool_t xdr_Db2chbfArgs(XDR* x, FieldArgs* a);         // 115: size in value.s
bool_t xdr_Db2shrtResult(XDR* x, FieldResult* r);     // short?
bool_t xdr_Db2longResult(XDR* x, FieldResult* r);     // long?  (also 120, 122)
bool_t xdr_Db2realResult(XDR* x, FieldResult* r);     // float?
bool_t xdr_Db2dublResult(XDR* x, FieldResult* r);     // double?
bool_t xdr_Db2pairResult(XDR* x, FieldResult* r);     // XTS? (123) or pair? (117, identifier stripped on decode)
bool_t xdr_Db2idftResult(XDR* x, FieldResult* r);     // pair?
bool_t xdr_Db2chbfResult(XDR* x, FieldResult* r);     // short length, char[length]; a decoder takes at most value.s

// Write procedures.
bool_t xdr_Shrt2dbArgs(XDR* x, FieldArgs* a);         // short
bool_t xdr_Long2dbArgs(XDR* x, FieldArgs* a);         // long (187, 226, 218)
bool_t xdr_Dubl2dbArgs(XDR* x, FieldArgs* a);         // double (213, 156)
bool_t xdr_Realadd2dbArgs(XDR* x, FieldArgs* a);      // float?
bool_t xdr_Dubladd2dbArgs(XDR* x, FieldArgs* a);      // double?
bool_t xdr_Xtim2dbArgs(XDR* x, FieldArgs* a);         // XTS?
bool_t xdr_Idft2dbArgs(XDR* x, FieldArgs* a);         // pair? (identifier stripped on decode)
bool_t xdr_Chbf2dbArgs(XDR* x, FieldArgs* a);         // short length, counted bytes
bool_t xdr_FieldWriteResult(XDR* x, FieldResult* r);  // ERRBLOCK?

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Db2shrt, r_db2shrt, FieldArgs, xdr_FieldReadArgs, FieldResult, xdr_Db2shrtResult);
VQ34_PROCEDURE(Db2long, r_db2long, FieldArgs, xdr_FieldReadArgs, FieldResult, xdr_Db2longResult);
VQ34_PROCEDURE(Db2real, r_db2real, FieldArgs, xdr_FieldReadArgs, FieldResult, xdr_Db2realResult);
VQ34_PROCEDURE(Db2dubl, r_db2dubl, FieldArgs, xdr_FieldReadArgs, FieldResult, xdr_Db2dublResult);
VQ34_PROCEDURE(Db2time, r_db2time, FieldArgs, xdr_FieldReadArgs, FieldResult, xdr_Db2longResult);
VQ34_PROCEDURE(Db2xtim, r_db2xtim, FieldArgs, xdr_FieldReadArgs, FieldResult, xdr_Db2pairResult);
VQ34_PROCEDURE(Db2reid, r_db2reid, FieldArgs, xdr_FieldReadArgs, FieldResult, xdr_Db2longResult);
VQ34_PROCEDURE(Db2idft, r_db2idft, FieldArgs, xdr_FieldReadArgs, FieldResult, xdr_Db2idftResult);
VQ34_PROCEDURE(Db2chbf, r_db2chbf, FieldArgs, xdr_Db2chbfArgs, FieldResult, xdr_Db2chbfResult);
VQ34_PROCEDURE(Shrt2db, r_shrt2db, FieldArgs, xdr_Shrt2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Long2db, r_long2db, FieldArgs, xdr_Long2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Real2db, r_real2db, FieldArgs, xdr_Dubl2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Realadd2db, r_realadd2db, FieldArgs, xdr_Realadd2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Dubl2db, r_dubl2db, FieldArgs, xdr_Dubl2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Dubladd2db, r_dubladd2db, FieldArgs, xdr_Dubladd2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Time2db, r_time2db, FieldArgs, xdr_Long2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Xtim2db, r_xtim2db, FieldArgs, xdr_Xtim2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Reid2db, r_reid2db, FieldArgs, xdr_Long2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Idft2db, r_idft2db, FieldArgs, xdr_Idft2dbArgs, FieldResult, xdr_FieldWriteResult);
VQ34_PROCEDURE(Chbf2db, r_chbf2db, FieldArgs, xdr_Chbf2dbArgs, FieldResult, xdr_FieldWriteResult);
using FieldProcedures = ProcedureList<Db2shrt, Db2long, Db2real, Db2dubl, Db2time, Db2xtim, Db2reid, Db2idft, Db2chbf,
                                      Shrt2db, Long2db, Real2db, Realadd2db, Dubl2db, Dubladd2db, Time2db, Xtim2db,
                                      Reid2db, Idft2db, Chbf2db>;
}  // namespace proto

}  // namespace vq34

// Wire records of the typed single-field procedures (DB2SHRT, REAL2DB and
// their kin; shared by the library and velquor34d).
#pragma once

#include "proto/wire_util.h"
#include "proto/procedures.h"

namespace vq34 {

enum : uint32_t {
    kProcChbf2db = kProc_r_chbf2db,
    kProcDb2chbf = kProc_r_db2chbf,
    kProcDb2dubl = kProc_r_db2dubl,
    kProcDb2idft = kProc_r_db2idft,
    kProcDb2long = kProc_r_db2long,
    kProcDb2real = kProc_r_db2real,
    kProcDb2reid = kProc_r_db2reid,
    kProcDb2shrt = kProc_r_db2shrt,
    kProcDb2time = kProc_r_db2time,
    kProcDb2xtim = kProc_r_db2xtim,
    kProcDubl2db = kProc_r_dubl2db,
    kProcDubladd2db = kProc_r_dubladd2db,
    kProcIdft2db = kProc_r_idft2db,
    kProcLong2db = kProc_r_long2db,
    kProcReal2db = kProc_r_real2db,
    kProcRealadd2db = kProc_r_realadd2db,
    kProcReid2db = kProc_r_reid2db,
    kProcShrt2db = kProc_r_shrt2db,
    kProcTime2db = kProc_r_time2db,
    kProcXtim2db = kProc_r_xtim2db,
};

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

}  // namespace vq34

// Records of the record lifecycle and definition procedures (CREATEREC,
// DELETREC, VALIDREC, FIELDDEFNINFO, RecordLoad and their kin; shared by the
// library and velquor34d). Names travel as counted bytes after a short word
// that repeats their length.
//
//   127 r_createrec    short len, lead, long rec, long def, bytes name       -> ERRBLOCK?
//   311 r_createrecord short len, lead, long rec, long def, long, long, bytes -> ERRBLOCK?
//   112 r_copyrec      short len, lead, long rec, long src, long, bytes      -> ERRBLOCK?
//   310 r_copyrecord   short len, lead, long rec, long src, long x3, bytes   -> ERRBLOCK?
//   126 r_deletrec, 147 r_makunusa, 148 r_makusabl, 138 r_chkfree
//                      lead, long rec                                        -> ERRBLOCK?
//   135 r_chkftrec, 136 r_chkftdef  lead, long tag, long rec                 -> ERRBLOCK?
//   139..142 r_validfre/rec/usa/def lead, long rec                           -> char
//   143..145 r_valftrec/valftdef/valdfrec  lead, long, long                  -> char
//   134 r_namszdef     lead, long def                                        -> short
//   197 r_newfldnum    lead                                                  -> long
//   224 r_tablookup    lead, float? x, long rec, long tag x, long tag y, float? y
//                                                          -> float? x, float? y, ERRBLOCK?
//   262 r_fielddefninfo lead, long rec, long tag, long    -> definition?, short?, ERRBLOCK?
//   263 r_getdatatypes  lead, long count, pair[count]          -> long count, short[count], ERRBLOCK[count]
//   298 r_mfielddefninfo lead, long count, pair[count], long[count]
//                                   -> long count, definition[count], short[count], ERRBLOCK[count]
//   162 r_fldinfo, 245 r_fieldinfo  lead, long rec, long tag  -> short? x3, char? x4, ERRBLOCK?
//   110 r_chkconds     lead, long rec, long rec2, long, long                 -> long
//   161 r_flddeflt     lead, long rec, long tag                              -> char?, ERRBLOCK?
//   163 r_fldsame      short len, lead, long rec, long tag, bytes name       -> char?, ERRBLOCK?
//   124 r_fldft        lead, long rec, long value                            -> long?, long?
//   282 r_RecLoad      lead, long mode, string file                          -> long status
//   283 r_RecordLoad   lead, long mode, string file, long value, long, ulong -> long status, long value
//   284 r_RecordSave   lead, long mode, string file, long value, long, ulong, long count,
//                      long ids[count], long x4                              -> long status, long value
//   137 r_chk2frec     lead, long tag, long tag, long rec                    -> ERRBLOCK?
//   109 r_chflname     lead, long rec, long rec2                             -> long?, ERRBLOCK?
//   243 r_chflindx     lead, long rec, short, short                          -> ERRBLOCK?
//   129 r_dform2db, 128 r_tsoff2db  lead, long value                         -> ERRBLOCK?
//   132 r_db2tparm     lead                                                  -> long?, long?
//   242 r_db2sizep     lead                                                  -> long[11]?
#pragma once

#include "proto/data_ascii.h"
#include "proto/data_names.h"
#include "proto/descriptor.h"
#include "proto/handshake.h"
#include "proto/record.h"
#include "proto/wire_util.h"

namespace vq34 {

#define VQ34_CREATEREC_ARGS(M) M(short, length) M(lead, lead) M(long, recid) M(long, other) M(bytes, name)
VQ34_RECORD(CreaterecArgs, xdr_CreaterecArgs, VQ34_CREATEREC_ARGS)
#define VQ34_CREATERECORD_ARGS(M) \
    M(short, length) M(lead, lead) M(long, recid) M(long, other) M(long, a) M(long, b) M(bytes, name)
VQ34_RECORD(CreaterecordArgs, xdr_CreaterecordArgs, VQ34_CREATERECORD_ARGS)
#define VQ34_COPYREC_ARGS(M) M(short, length) M(lead, lead) M(long, recid) M(long, other) M(long, a) M(bytes, name)
VQ34_RECORD(CopyrecArgs, xdr_CopyrecArgs, VQ34_COPYREC_ARGS)
#define VQ34_COPYRECORD_ARGS(M) \
    M(short, length) M(lead, lead) M(long, recid) M(long, other) M(long, a) M(long, b) M(long, c) M(bytes, name)
VQ34_RECORD(CopyrecordArgs, xdr_CopyrecordArgs, VQ34_COPYRECORD_ARGS)
#define VQ34_REC_ARGS(M) M(lead, lead) M(long, recid)
VQ34_RECORD(RecArgs, xdr_RecArgs, VQ34_REC_ARGS)
#define VQ34_EB_RESULT(M) M(opt_errblock, eb)
VQ34_RECORD(EbResult, xdr_EbResult, VQ34_EB_RESULT)
#define VQ34_TAG_REC_ARGS(M) M(lead, lead) M(long, value) M(long, recid)
VQ34_RECORD(TagRecArgs, xdr_TagRecArgs, VQ34_TAG_REC_ARGS)
#define VQ34_YES_NO_RESULT(M) M(yesno, yes)
VQ34_RECORD(YesNoResult, xdr_YesNoResult, VQ34_YES_NO_RESULT)
#define VQ34_NAMSZ_RESULT(M) M(short, size)
VQ34_RECORD(NameSizeResult, xdr_NameSizeResult, VQ34_NAMSZ_RESULT)
// LeadArgs (proto/handshake.h) and LongResult (proto/data_names.h) serve 197, 282.
#define VQ34_RECLOAD_ARGS(M) M(lead, lead) M(long, mode) M(text, file)
VQ34_RECORD(RecLoadArgs, xdr_RecLoadArgs, VQ34_RECLOAD_ARGS)
#define VQ34_RECORDLOAD_ARGS(M) M(lead, lead) M(long, mode) M(text, file) M(long, value) M(long, option) M(ulong, flags)
VQ34_RECORD(RecordLoadArgs, xdr_RecordLoadArgs, VQ34_RECORDLOAD_ARGS)
#define VQ34_STATUS_VALUE_RESULT(M) M(long, status) M(long, value)
VQ34_RECORD(StatusValueResult, xdr_StatusValueResult, VQ34_STATUS_VALUE_RESULT)

// 224: the two floating values as optional data around the record and tags.
struct TablookupArgs {
    int32_t lead = 0;
    Opt<float> x;
    int32_t recid = 0;
    int32_t ftx = 0;
    int32_t fty = 0;
    Opt<float> y;
};
struct TablookupResult {
    Opt<float> x;
    Opt<float> y;
    Opt<ERRBLOCK> eb;
};
bool_t xdr_TablookupArgs(XDR* x, TablookupArgs* a);
bool_t xdr_TablookupResult(XDR* x, TablookupResult* r);

// The field-definition record: 120 bytes in the caller's memory. On the
// wire: ten longs, eight shorts, two longs (the long after them is not
// sent), then a vector of four shorts. The first five longs are record
// identifiers (the field's record, its definition record, ...).
struct FieldDefinition {
    int32_t l[10];
    int16_t s[8];
    int32_t m[2];
    int32_t unsent;
    int16_t v[4];
    char rest[120 - 40 - 16 - 8 - 4 - 8];
};
static_assert(sizeof(FieldDefinition) == 120, "the field-definition record is 120 bytes");
bool_t xdr_field_definition(XDR* x, FieldDefinition* d);

#define VQ34_FIELDDEFN_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag) M(long, option)
VQ34_RECORD(FieldDefnArgs, xdr_FieldDefnArgs, VQ34_FIELDDEFN_ARGS)
struct FieldDefnResult {
    Opt<FieldDefinition> defn;
    Opt<int16_t> value;
    Opt<ERRBLOCK> eb;
};
bool_t xdr_FieldDefnResult(XDR* x, FieldDefnResult* r);

// 284: the identifier list as a counted array (at most wire::kMaxList).
struct RecordSaveArgs {
    int32_t lead = 0;
    int32_t mode = 0;
    char* file = nullptr;
    int32_t value = 0;
    int32_t option = 0;
    uint32_t flags = 0;
    wire::List<int32_t> ids;
    int32_t w[4] = {0, 0, 0, 0};
};
bool_t xdr_RecordSaveArgs(XDR* x, RecordSaveArgs* a);

// 263 and 298: pairs of one server (no server index), counted once; the
// answers carry the count once, then one array per output.
struct PairsArgs {
    int32_t lead = 0;
    wire::List<RecidPair> pairs;
    wire::List<int32_t> values;  // 298 only: one per pair (no count of its own)
};
bool_t xdr_GetdatatypesArgs(XDR* x, PairsArgs* a);
bool_t xdr_MfielddefninfoArgs(XDR* x, PairsArgs* a);
struct PairsResult {
    uint32_t count = 0;
    FieldDefinition* defs = nullptr;  // 298 only
    int16_t* values = nullptr;        // 263: the data types; 298: the short of each entry
    ERRBLOCK* ebs = nullptr;
};
bool_t xdr_GetdatatypesResult(XDR* x, PairsResult* r);
bool_t xdr_MfielddefninfoResult(XDR* x, PairsResult* r);

// 162, 245: three shorts and four characters, each optional, then ERRBLOCK?.
#define VQ34_FLDINFO_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag)
VQ34_RECORD(FldinfoArgs, xdr_FldinfoArgs, VQ34_FLDINFO_ARGS)
struct FldinfoResult {
    Opt<int16_t> s[3];
    Opt<int32_t> c[4];  // characters on the wire
    Opt<ERRBLOCK> eb;
};
bool_t xdr_FldinfoResult(XDR* x, FldinfoResult* r);
// 124: lead, long record, long value -> long?, long?
#define VQ34_FLDFT_ARGS(M) M(lead, lead) M(long, recid) M(long, value)
VQ34_RECORD(FldftArgs, xdr_FldftArgs, VQ34_FLDFT_ARGS)
#define VQ34_FLDFT_RESULT(M) M(opt_long, a) M(opt_long, b)
VQ34_RECORD(FldftResult, xdr_FldftResult, VQ34_FLDFT_RESULT)

// 110: lead, long rec, long second rec, long, long -> long answer
#define VQ34_CHKCONDS_ARGS(M) M(lead, lead) M(long, recid) M(long, other) M(long, a) M(long, b)
VQ34_RECORD(ChkcondsArgs, xdr_ChkcondsArgs, VQ34_CHKCONDS_ARGS)
// 161: lead, long rec, long tag -> char?, ERRBLOCK?
// 163: short len, lead, long rec, long tag, bytes name -> char?, ERRBLOCK?
#define VQ34_FLDSAME_ARGS(M) M(short, length) M(lead, lead) M(long, recid) M(long, ftag) M(bytes, name)
VQ34_RECORD(FldsameArgs, xdr_FldsameArgs, VQ34_FLDSAME_ARGS)
struct YesNoEbResult {
    Opt<int32_t> yes;  // a character on the wire
    Opt<ERRBLOCK> eb;
};
bool_t xdr_YesNoEbResult(XDR* x, YesNoEbResult* r);

// 137: two field tags, then the record.
#define VQ34_CHK2FREC_ARGS(M) M(lead, lead) M(long, a) M(long, b) M(long, recid)
VQ34_RECORD(Chk2frecArgs, xdr_Chk2frecArgs, VQ34_CHK2FREC_ARGS)
// 243: the record and two shorts.
#define VQ34_CHFLINDX_ARGS(M) M(lead, lead) M(long, recid) M(short, a) M(short, b)
VQ34_RECORD(ChflindxArgs, xdr_ChflindxArgs, VQ34_CHFLINDX_ARGS)
// 109 takes FldftArgs (the second record in `value`) and answers
// Asciidb2iResult; 129 and 128 take RecArgs (the value in `recid`'s place);
// 132 answers FldftResult.
// 242: eleven longs, present only when the server answers them.
struct SizesResult {
    int32_t present = 0;
    int32_t v[11] = {};
};
bool_t xdr_SizesResult(XDR* x, SizesResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Createrec, r_createrec, CreaterecArgs, xdr_CreaterecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Createrecord, r_createrecord, CreaterecordArgs, xdr_CreaterecordArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Copyrec, r_copyrec, CopyrecArgs, xdr_CopyrecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Copyrecord, r_copyrecord, CopyrecordArgs, xdr_CopyrecordArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Deletrec, r_deletrec, RecArgs, xdr_RecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Makusabl, r_makusabl, RecArgs, xdr_RecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Makunusa, r_makunusa, RecArgs, xdr_RecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Chkfree, r_chkfree, RecArgs, xdr_RecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Chkftrec, r_chkftrec, TagRecArgs, xdr_TagRecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Chkftdef, r_chkftdef, TagRecArgs, xdr_TagRecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Validfre, r_validfre, RecArgs, xdr_RecArgs, YesNoResult, xdr_YesNoResult);
VQ34_PROCEDURE(Validrec, r_validrec, RecArgs, xdr_RecArgs, YesNoResult, xdr_YesNoResult);
VQ34_PROCEDURE(Validusa, r_validusa, RecArgs, xdr_RecArgs, YesNoResult, xdr_YesNoResult);
VQ34_PROCEDURE(Validdef, r_validdef, RecArgs, xdr_RecArgs, YesNoResult, xdr_YesNoResult);
VQ34_PROCEDURE(Valftrec, r_valftrec, TagRecArgs, xdr_TagRecArgs, YesNoResult, xdr_YesNoResult);
VQ34_PROCEDURE(Valftdef, r_valftdef, TagRecArgs, xdr_TagRecArgs, YesNoResult, xdr_YesNoResult);
VQ34_PROCEDURE(Valdfrec, r_valdfrec, TagRecArgs, xdr_TagRecArgs, YesNoResult, xdr_YesNoResult);
VQ34_PROCEDURE(Namszdef, r_namszdef, RecArgs, xdr_RecArgs, NameSizeResult, xdr_NameSizeResult);
VQ34_PROCEDURE(Newfldnum, r_newfldnum, LeadArgs, xdr_LeadArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Tablookup, r_tablookup, TablookupArgs, xdr_TablookupArgs, TablookupResult, xdr_TablookupResult);
VQ34_PROCEDURE(Fielddefninfo, r_fielddefninfo, FieldDefnArgs, xdr_FieldDefnArgs, FieldDefnResult,
               xdr_FieldDefnResult);
VQ34_PROCEDURE(RecLoad, r_RecLoad, RecLoadArgs, xdr_RecLoadArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(RecordLoad, r_RecordLoad, RecordLoadArgs, xdr_RecordLoadArgs, StatusValueResult,
               xdr_StatusValueResult);
VQ34_PROCEDURE(RecordSave, r_RecordSave, RecordSaveArgs, xdr_RecordSaveArgs, StatusValueResult,
               xdr_StatusValueResult);
VQ34_PROCEDURE(Getdatatypes, r_getdatatypes, PairsArgs, xdr_GetdatatypesArgs, PairsResult, xdr_GetdatatypesResult);
VQ34_PROCEDURE(Mfielddefninfo, r_mfielddefninfo, PairsArgs, xdr_MfielddefninfoArgs, PairsResult,
               xdr_MfielddefninfoResult);
VQ34_PROCEDURE(Fldinfo, r_fldinfo, FldinfoArgs, xdr_FldinfoArgs, FldinfoResult, xdr_FldinfoResult);
VQ34_PROCEDURE(Fieldinfo, r_fieldinfo, FldinfoArgs, xdr_FldinfoArgs, FldinfoResult, xdr_FldinfoResult);
VQ34_PROCEDURE(Fldft, r_fldft, FldftArgs, xdr_FldftArgs, FldftResult, xdr_FldftResult);
VQ34_PROCEDURE(Chkconds, r_chkconds, ChkcondsArgs, xdr_ChkcondsArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Flddeflt, r_flddeflt, FldinfoArgs, xdr_FldinfoArgs, YesNoEbResult, xdr_YesNoEbResult);
VQ34_PROCEDURE(Fldsame, r_fldsame, FldsameArgs, xdr_FldsameArgs, YesNoEbResult, xdr_YesNoEbResult);
VQ34_PROCEDURE(Chk2frec, r_chk2frec, Chk2frecArgs, xdr_Chk2frecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Chflname, r_chflname, FldftArgs, xdr_FldftArgs, Asciidb2iResult, xdr_Asciidb2iResult);
VQ34_PROCEDURE(Chflindx, r_chflindx, ChflindxArgs, xdr_ChflindxArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Dform2db, r_dform2db, RecArgs, xdr_RecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Tsoff2db, r_tsoff2db, RecArgs, xdr_RecArgs, EbResult, xdr_EbResult);
VQ34_PROCEDURE(Db2tparm, r_db2tparm, LeadArgs, xdr_LeadArgs, FldftResult, xdr_FldftResult);
VQ34_PROCEDURE(Db2sizep, r_db2sizep, LeadArgs, xdr_LeadArgs, SizesResult, xdr_SizesResult);
using RecordProcedures =
    ProcedureList<Createrec, Createrecord, Copyrec, Copyrecord, Deletrec, Makusabl, Makunusa, Chkfree, Chkftrec,
                  Chkftdef, Validfre, Validrec, Validusa, Validdef, Valftrec, Valftdef, Valdfrec, Namszdef, Newfldnum,
                  Tablookup, Fielddefninfo, RecLoad, RecordLoad, RecordSave, Getdatatypes, Mfielddefninfo,
                  Fldinfo, Fieldinfo, Fldft, Chkconds, Flddeflt, Fldsame, Chk2frec, Chflname, Chflindx,
                  Dform2db, Tsoff2db, Db2tparm, Db2sizep>;
}  // namespace proto

}  // namespace vq34

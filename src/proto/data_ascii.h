// Records of the text calls (RDBASCII, WDBASCII, I2ASCIIDB, DATA2ASCII,
// MRDBASCII and their kin; shared by the library and velquor34d). Texts travel as counted
// bytes; a text answer carries the formatted bytes, the count the server
// gives and the error block.
//
//   210 r_rdbascii   lead, long rec, long tag, short size               -> bytes, short count, ERRBLOCK?
//   198 r_nldbascii  lead, long rec, long tag, char option, short size  -> the same
//   181 r_i2asciidb  lead, long rec, long tag, long value, short size   -> the same
//   209 r_r2asciidb  lead, long rec, long tag, float value, short size  -> the same
//   113 r_d2asciidb  lead, long rec, long tag, double value, short size -> the same
//   230 r_wdbascii   lead, long rec, long tag, bytes text, char option  -> ERRBLOCK?
//   107 r_asciidb2i  lead, long rec, long tag, bytes text               -> long?, ERRBLOCK?
//   114 r_data2asciidb lead, long rec, long tag, value, long option, long, long, short size
//                                               -> bytes, short count, short type, ERRBLOCK?
//   266 r_data2ascii lead, long rec, char option, value, short size     -> bytes, short count, ERRBLOCK?
//   264 r_ascii2data lead, short type, bytes text, short size           -> value?, ERRBLOCK?
//   273 r_mrdbascii  lead, pair[count], long cursor, long more, short size
//                    -> bytes, short done, long cursor, long more, ERRBLOCK[count], ERRBLOCK?
//   288 r_mdata2asciidb lead, long rec, long tag, long width, short types[count] (counted),
//                    the values, long cursor, long more
//                    -> short counts[count] (counted), long cursor, long more, ERRBLOCK[count], ERRBLOCK?
//   278 r_moccdata2asciidb  as 288 with short first occurrence and long option after the tag
// A value travels as its data type (short), then the value in that type's
// wire form; `size` is the caller's text length (for ASCII2DATA the room of
// a -22..-24 value's text, else 0).
//
// The option byte of WDBASCII: 0 writes the value and leaves the status
// words; 1 also clears them. The option byte of NLDBASCII: 0 the text as
// RDBASCII gives it; 1 the text with leading and trailing blanks removed.
#pragma once

#include "proto/data_occs.h"
#include "proto/data_values.h"
#include "proto/descriptor.h"
#include "proto/record.h"

namespace vq34 {

#define VQ34_ASCII_READ_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag) M(short, size)
VQ34_RECORD(AsciiReadArgs, xdr_AsciiReadArgs, VQ34_ASCII_READ_ARGS)
#define VQ34_ASCII_TEXT_RESULT(M) M(bytes, text) M(short, count) M(opt_errblock, eb)
VQ34_RECORD(AsciiTextResult, xdr_AsciiTextResult, VQ34_ASCII_TEXT_RESULT)
#define VQ34_NLDBASCII_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag) M(yesno, option) M(short, size)
VQ34_RECORD(NldbasciiArgs, xdr_NldbasciiArgs, VQ34_NLDBASCII_ARGS)
#define VQ34_I2ASCII_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag) M(long, value) M(short, size)
VQ34_RECORD(I2asciiArgs, xdr_I2asciiArgs, VQ34_I2ASCII_ARGS)
#define VQ34_R2ASCII_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag) M(real, value) M(short, size)
VQ34_RECORD(R2asciiArgs, xdr_R2asciiArgs, VQ34_R2ASCII_ARGS)
#define VQ34_D2ASCII_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag) M(dubl, value) M(short, size)
VQ34_RECORD(D2asciiArgs, xdr_D2asciiArgs, VQ34_D2ASCII_ARGS)
#define VQ34_WDBASCII_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag) M(bytes, text) M(yesno, option)
VQ34_RECORD(WdbasciiArgs, xdr_WdbasciiArgs, VQ34_WDBASCII_ARGS)
#define VQ34_ASCIIDB2I_ARGS(M) M(lead, lead) M(long, recid) M(long, ftag) M(bytes, text)
VQ34_RECORD(Asciidb2iArgs, xdr_Asciidb2iArgs, VQ34_ASCIIDB2I_ARGS)
#define VQ34_ASCIIDB2I_RESULT(M) M(opt_long, value) M(opt_errblock, eb)
VQ34_RECORD(Asciidb2iResult, xdr_Asciidb2iResult, VQ34_ASCIIDB2I_RESULT)
#define VQ34_ASCII_EB_RESULT(M) M(opt_errblock, eb)
VQ34_RECORD(AsciiWriteResult, xdr_AsciiWriteResult, VQ34_ASCII_EB_RESULT)

// One value of any data type: the data type, then the value. Encode: from
// `at` (the caller's value) or, when null, from `store`. Decode: into `at`
// when set (the caller's memory: the decoded type must be `want`, and a
// -22..-24 text goes into the caller's text buffer within its room), else
// into `store` (a -22..-24 text allocated; the free pass frees it).
struct TypedValue {
    int16_t type = 0;
    int16_t want = 0;
    void* at = nullptr;
    alignas(8) unsigned char store[608] = {};
    void* data() { return at ? at : static_cast<void*>(store); }
};
bool_t xdr_typed_value(XDR* x, TypedValue* v);

struct Data2asciidbArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t ftag = 0;
    TypedValue value;
    int32_t option = 0;
    int32_t w3 = 0;
    int32_t w4 = 0;
    int16_t size = 0;
};
bool_t xdr_Data2asciidbArgs(XDR* x, Data2asciidbArgs* a);
#define VQ34_DATA2ASCIIDB_RESULT(M) M(bytes, text) M(short, count) M(short, type) M(opt_errblock, eb)
VQ34_RECORD(Data2asciidbResult, xdr_Data2asciidbResult, VQ34_DATA2ASCIIDB_RESULT)

struct Data2asciiArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    char option = 0;
    TypedValue value;
    int16_t size = 0;
};
bool_t xdr_Data2asciiArgs(XDR* x, Data2asciiArgs* a);

#define VQ34_ASCII2DATA_ARGS(M) M(lead, lead) M(short, type) M(bytes, text) M(short, size)
VQ34_RECORD(Ascii2dataArgs, xdr_Ascii2dataArgs, VQ34_ASCII2DATA_ARGS)
struct Ascii2dataResult {
    int32_t present = 0;
    TypedValue value;
    Opt<ERRBLOCK> eb;
};
bool_t xdr_Ascii2dataResult(XDR* x, Ascii2dataResult* r);

struct MrdbasciiArgs {
    int32_t lead = 0;
    wire::List<RecidPair> refs;
    int32_t cursor = 0;
    int32_t more = 0;
    int16_t size = 0;
};
bool_t xdr_MrdbasciiArgs(XDR* x, MrdbasciiArgs* a);
struct MrdbasciiResult {
    wire::Bytes text;
    int16_t done = 0;
    int32_t cursor = 0;
    int32_t more = 0;
    EbList ebs;
    Opt<ERRBLOCK> eb;
};
bool_t xdr_MrdbasciiResult(XDR* x, MrdbasciiResult* r);

// 288 and 278: many values, each at its own address (ValuePtrs: the
// caller's on encode; decoded into one allocated block).
struct MdataArgs {
    int32_t lead = 0;
    int32_t recid = 0;
    int32_t ftag = 0;
    int16_t first = 0;   // 278 only
    int32_t option = 0;  // 278 only
    int32_t width = 0;
    wire::List<int16_t> types;
    ValuePtrs values;
    int32_t cursor = 0;
    int32_t more = 0;
    bool occurrences = false;  // the library's choice of 278 (not sent)
};
bool_t xdr_Mdata2asciidbArgs(XDR* x, MdataArgs* a);
bool_t xdr_Moccdata2asciidbArgs(XDR* x, MdataArgs* a);
struct MdataResult {
    wire::List<int16_t> counts;
    int32_t cursor = 0;
    int32_t more = 0;
    EbList ebs;
    Opt<ERRBLOCK> eb;
};
bool_t xdr_MdataResult(XDR* x, MdataResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Rdbascii, r_rdbascii, AsciiReadArgs, xdr_AsciiReadArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(Nldbascii, r_nldbascii, NldbasciiArgs, xdr_NldbasciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(I2asciidb, r_i2asciidb, I2asciiArgs, xdr_I2asciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(R2asciidb, r_r2asciidb, R2asciiArgs, xdr_R2asciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(D2asciidb, r_d2asciidb, D2asciiArgs, xdr_D2asciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(Wdbascii, r_wdbascii, WdbasciiArgs, xdr_WdbasciiArgs, AsciiWriteResult, xdr_AsciiWriteResult);
VQ34_PROCEDURE(Asciidb2i, r_asciidb2i, Asciidb2iArgs, xdr_Asciidb2iArgs, Asciidb2iResult, xdr_Asciidb2iResult);
VQ34_PROCEDURE(Data2asciidb, r_data2asciidb, Data2asciidbArgs, xdr_Data2asciidbArgs, Data2asciidbResult,
               xdr_Data2asciidbResult);
VQ34_PROCEDURE(Data2ascii, r_data2ascii, Data2asciiArgs, xdr_Data2asciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(Ascii2data, r_ascii2data, Ascii2dataArgs, xdr_Ascii2dataArgs, Ascii2dataResult, xdr_Ascii2dataResult);
VQ34_PROCEDURE(Mrdbascii, r_mrdbascii, MrdbasciiArgs, xdr_MrdbasciiArgs, MrdbasciiResult, xdr_MrdbasciiResult);
VQ34_PROCEDURE(Mdata2asciidb, r_mdata2asciidb, MdataArgs, xdr_Mdata2asciidbArgs, MdataResult, xdr_MdataResult);
VQ34_PROCEDURE(Moccdata2asciidb, r_moccdata2asciidb, MdataArgs, xdr_Moccdata2asciidbArgs, MdataResult,
               xdr_MdataResult);
using AsciiProcedures = ProcedureList<Rdbascii, Nldbascii, I2asciidb, R2asciidb, D2asciidb, Wdbascii, Asciidb2i,
                                      Data2asciidb, Data2ascii, Ascii2data, Mrdbascii, Mdata2asciidb,
                                      Moccdata2asciidb>;
}  // namespace proto

}  // namespace vq34

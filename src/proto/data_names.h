// Wire records of the name, record-id and field-tag procedures (shared by the
// library and velquor34d). Each xdr_* routine encodes, decodes and frees.
#pragma once

#include "proto/wire_util.h"
#include "proto/descriptor.h"
#include "proto/procedures.h"

namespace vq34 {

// Name-block sizes (short names / long names).
constexpr int kNameLen = 24;
constexpr int kNameLenLong = 256;
constexpr int kBlockNamdb = 24, kBlockNamdbL = 256;
constexpr int kBlockFtdb = 30, kBlockFtdbL = 262;
constexpr int kBlockNmfdb = 55, kBlockNmfdbL = 519;
constexpr int kBlockN2fdb = 74, kBlockN2fdbL = 770;
constexpr int kBlockMax = 770;

// Procedures 196, 150, 368, 151, 369, 152, 149, 164: a name.
// Wire: short length, long lead, counted bytes (at most `length` of them).
struct NameArgs {
    int32_t lead = 0;
    int16_t len = 0;
    char* name = nullptr;  // encode: the caller's characters; decode: allocated
    u_int name_count = 0;
};
bool_t xdr_NameArgs(XDR* x, NameArgs* a);

// 196, 164, 153, 215: long.
struct LongResult {
    int32_t value = 0;
};
bool_t xdr_LongResult(XDR* x, LongResult* r);

// 150, 149: long?, ERRBLOCK?.  368, 151, 369: long?, long?, ERRBLOCK?.
// 152: long?, long?, long?, ERRBLOCK?.  `n` (1..3) says how many longs the
// procedure carries and is set by whoever codes the record.
struct DecodeResult {
    int n = 1;
    wire::Opt<int32_t> v[3];
    wire::Opt<ERRBLOCK> eb;
};
bool_t xdr_DecodeResult1(XDR* x, DecodeResult* r);
bool_t xdr_DecodeResult2(XDR* x, DecodeResult* r);
bool_t xdr_DecodeResult3(XDR* x, DecodeResult* r);

// 276: lead, long count, string[count].  Result: long, long[count].
struct Names2RecidsArgs {
    int32_t lead = 0;
    wire::List<char*> names;  // count travels as the long
};
bool_t xdr_Names2RecidsArgs(XDR* x, Names2RecidsArgs* a);
struct Names2RecidsResult {
    int32_t status = 0;
    wire::List<int32_t> ids;
};
bool_t xdr_Names2RecidsResult(XDR* x, Names2RecidsResult* r);

// 153, 215 and the other calls that send only record identifiers:
// lead, then up to three longs (`n`).
// 153: lead, long id.  215: lead.  111: lead, long id, long id2.
// 296: lead, long history id.
struct IdArgs {
    int n = 0;
    int32_t lead = 0;
    int32_t v[3] = {0, 0, 0};
};
bool_t xdr_IdArgs0(XDR* x, IdArgs* a);
bool_t xdr_IdArgs1(XDR* x, IdArgs* a);
bool_t xdr_IdArgs2(XDR* x, IdArgs* a);
bool_t xdr_IdArgs3(XDR* x, IdArgs* a);

// 111 result: ERRBLOCK?.
struct ErrResult {
    wire::Opt<ERRBLOCK> eb;
};
bool_t xdr_ErrResult(XDR* x, ErrResult* r);

// 296 result: long? record id, long? value, short? value, ERRBLOCK?.
struct DecodeH34IdResult {
    wire::Opt<int32_t> recid;
    wire::Opt<int32_t> value;
    wire::Opt<int16_t> value16;
    wire::Opt<ERRBLOCK> eb;
};
bool_t xdr_DecodeH34IdResult(XDR* x, DecodeH34IdResult* r);

// 174, 370: lead, long? identifier.
struct GetNamArgs {
    int32_t lead = 0;
    wire::Opt<int32_t> recid;
};
bool_t xdr_GetNamArgs(XDR* x, GetNamArgs* a);

// A name block: counted bytes of exactly the block's size (`size`, set by
// whoever codes the record; a decoder accepts no more than that).
struct NameBlock {
    int size = 0;
    char data[kBlockMax] = {};
};

// 174, 370 result: long? identifier, name block, short? status.
struct GetNamResult {
    wire::Opt<int32_t> recid;
    NameBlock block;
    wire::Opt<int16_t> status;
};
bool_t xdr_GetNamResult24(XDR* x, GetNamResult* r);
bool_t xdr_GetNamResult256(XDR* x, GetNamResult* r);

// 169, 372, 175, 374: IdArgs with n = 2 (id, field tag);
// 173, 373: IdArgs with n = 3 (id, field tag, third argument).
// Result: name block, short? status.
struct BlockResult {
    NameBlock block;
    wire::Opt<int16_t> status;
};
// One routine per block size (30, 262, 55, 519, 74, 770).
bool_t xdr_BlockResult30(XDR* x, BlockResult* r);
bool_t xdr_BlockResult262(XDR* x, BlockResult* r);
bool_t xdr_BlockResult55(XDR* x, BlockResult* r);
bool_t xdr_BlockResult519(XDR* x, BlockResult* r);
bool_t xdr_BlockResult74(XDR* x, BlockResult* r);
bool_t xdr_BlockResult770(XDR* x, BlockResult* r);

// 168, 371: long byte-list length, lead, long? identifier, long a,
// byte list (counted array of unsigned chars), long b, long c, long d.
struct GetFldNamsArgs {
    int32_t list_len = 0;
    int32_t lead = 0;
    wire::Opt<int32_t> recid;
    int32_t a = 0;
    wire::List<u_char> list;  // count equals list_len
    int32_t b = 0, c = 0, d = 0;
};
bool_t xdr_GetFldNamsArgs(XDR* x, GetFldNamsArgs* a);

// 168, 371 result: long? identifier, long count, long[count] field tags,
// short[count], char[count], name block[count], short[count], long?.
// Every list holds exactly `count` entries; the name blocks are 24 (168)
// or 256 (371) bytes each, kept one after another in `names`.
struct GetFldNamsResult {
    wire::Opt<int32_t> recid;
    int32_t count = 0;
    wire::List<int32_t> ftags;
    wire::List<int16_t> list16a;
    wire::List<char> bytes;
    char* names = nullptr;  // count * block bytes (allocated on decode)
    wire::List<int16_t> list16b;
    wire::Opt<int32_t> tail;
};
bool_t xdr_GetFldNamsResult24(XDR* x, GetFldNamsResult* r);
bool_t xdr_GetFldNamsResult256(XDR* x, GetFldNamsResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Name2recid, r_name2recid, NameArgs, xdr_NameArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Ftname2ft, r_ftname2ft, NameArgs, xdr_NameArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Decodnam, r_decodnam, NameArgs, xdr_NameArgs, DecodeResult, xdr_DecodeResult1);
VQ34_PROCEDURE(Decodaliasnam, r_decodaliasnam, NameArgs, xdr_NameArgs, DecodeResult, xdr_DecodeResult2);
VQ34_PROCEDURE(Decodraf, r_decodraf, NameArgs, xdr_NameArgs, DecodeResult, xdr_DecodeResult2);
VQ34_PROCEDURE(Decodaliasraf, r_decodaliasraf, NameArgs, xdr_NameArgs, DecodeResult, xdr_DecodeResult2);
VQ34_PROCEDURE(Decon2f, r_decon2f, NameArgs, xdr_NameArgs, DecodeResult, xdr_DecodeResult3);
VQ34_PROCEDURE(Decodft, r_decodft, NameArgs, xdr_NameArgs, DecodeResult, xdr_DecodeResult1);
VQ34_PROCEDURE(Names2recids, r_names2recids, Names2RecidsArgs, xdr_Names2RecidsArgs, Names2RecidsResult,
               xdr_Names2RecidsResult);
VQ34_PROCEDURE(Decodeh34id, r_decodeh34id, IdArgs, xdr_IdArgs1, DecodeH34IdResult, xdr_DecodeH34IdResult);
VQ34_PROCEDURE(Chrecid, r_chrecid, IdArgs, xdr_IdArgs2, ErrResult, xdr_ErrResult);
VQ34_PROCEDURE(Definid, r_definid, IdArgs, xdr_IdArgs1, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Recidmax, r_recidmax, IdArgs, xdr_IdArgs0, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Getnamdb, r_getnamdb, GetNamArgs, xdr_GetNamArgs, GetNamResult, xdr_GetNamResult24);
VQ34_PROCEDURE(GetnamdbL, r_getnamdb_lname, GetNamArgs, xdr_GetNamArgs, GetNamResult, xdr_GetNamResult256);
VQ34_PROCEDURE(Getftdb, r_getftdb, IdArgs, xdr_IdArgs2, BlockResult, xdr_BlockResult30);
VQ34_PROCEDURE(GetftdbL, r_getftdb_lname, IdArgs, xdr_IdArgs2, BlockResult, xdr_BlockResult262);
VQ34_PROCEDURE(Getnmfdb, r_getnmfdb, IdArgs, xdr_IdArgs2, BlockResult, xdr_BlockResult55);
VQ34_PROCEDURE(GetnmfdbL, r_getnmfdb_lname, IdArgs, xdr_IdArgs2, BlockResult, xdr_BlockResult519);
VQ34_PROCEDURE(Getn2fdb, r_getn2fdb, IdArgs, xdr_IdArgs3, BlockResult, xdr_BlockResult74);
VQ34_PROCEDURE(Getn2fdbL, r_getn2fdb_lname, IdArgs, xdr_IdArgs3, BlockResult, xdr_BlockResult770);
VQ34_PROCEDURE(Getfldnams, r_getfldnams, GetFldNamsArgs, xdr_GetFldNamsArgs, GetFldNamsResult,
               xdr_GetFldNamsResult24);
VQ34_PROCEDURE(GetfldnamsL, r_getfldnams_lname, GetFldNamsArgs, xdr_GetFldNamsArgs, GetFldNamsResult,
               xdr_GetFldNamsResult256);
using NameProcedures = ProcedureList<Name2recid, Ftname2ft, Decodnam, Decodaliasnam, Decodraf, Decodaliasraf,
                                     Decon2f, Decodft, Names2recids, Decodeh34id, Chrecid, Definid, Recidmax,
                                     Getnamdb, GetnamdbL, Getftdb, GetftdbL, Getnmfdb, GetnmfdbL, Getn2fdb,
                                     Getn2fdbL, Getfldnams, GetfldnamsL>;
}  // namespace proto

}  // namespace vq34

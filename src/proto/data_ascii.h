// Records of the text calls of one field (RDBASCII, WDBASCII, I2ASCIIDB and
// their kin; shared by the library and velquor34d). Texts travel as counted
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
//
// The option byte of WDBASCII: 0 writes the value and leaves the status
// words; 1 also clears them. The option byte of NLDBASCII: 0 the text as
// RDBASCII gives it; 1 the text with leading and trailing blanks removed.
#pragma once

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

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Rdbascii, r_rdbascii, AsciiReadArgs, xdr_AsciiReadArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(Nldbascii, r_nldbascii, NldbasciiArgs, xdr_NldbasciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(I2asciidb, r_i2asciidb, I2asciiArgs, xdr_I2asciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(R2asciidb, r_r2asciidb, R2asciiArgs, xdr_R2asciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(D2asciidb, r_d2asciidb, D2asciiArgs, xdr_D2asciiArgs, AsciiTextResult, xdr_AsciiTextResult);
VQ34_PROCEDURE(Wdbascii, r_wdbascii, WdbasciiArgs, xdr_WdbasciiArgs, AsciiWriteResult, xdr_AsciiWriteResult);
VQ34_PROCEDURE(Asciidb2i, r_asciidb2i, Asciidb2iArgs, xdr_Asciidb2iArgs, Asciidb2iResult, xdr_Asciidb2iResult);
using AsciiProcedures = ProcedureList<Rdbascii, Nldbascii, I2asciidb, R2asciidb, D2asciidb, Wdbascii, Asciidb2i>;
}  // namespace proto

}  // namespace vq34

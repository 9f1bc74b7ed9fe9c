// Records of the time conversions that the server computes (ASCII2TMST,
// XTS2DSPDT and their kin; shared by the library and velquor34d).
//
// Every argument record begins with the leading word, then the inputs in
// order; the result carries the outputs in order. Texts are counted strings,
// an XTS is two words (TS, cycle), a USTS two words (Unix seconds,
// microseconds) and the two-word time of a display date and time (seconds
// of the day, microseconds).
//
//   105 r_ascii2tmst  text                       -> long ts, char status
//   227 r_tmst2ascii  long ts, short length      -> text, char status
//   106 r_ascii2xts   text                       -> long ts, long cycle, char status
//   238 r_xts2ascii   long ts, long cycle, short -> text, char status
//   229 r_ts2xts      long ts                    -> long ts, long cycle
//   240 r_xtsplusdt   long ts, long cycle, long dt -> long ts, long cycle
//   228 r_ts2dspdt    long ts                    -> long date, long time
//   239 r_xts2dspdt   long ts, long cycle        -> long date, long time
//   154 r_dspdt2ts    long date, long time       -> long ts, char status
//   155 r_dspdt2xts   long date, long time       -> long ts, long cycle
//   319 r_usts2dspdt  long seconds, long micro   -> long date, long seconds, long micro
//   320 r_dspdt2usts  long date, long seconds, long micro -> long seconds, long micro
#pragma once

#include "proto/descriptor.h"
#include "proto/record.h"

namespace vq34 {

#define VQ34_TEXT_ARGS(M) M(lead, lead) M(text, text)
VQ34_RECORD(TimeTextArgs, xdr_TimeTextArgs, VQ34_TEXT_ARGS)
#define VQ34_TS_STATUS_RESULT(M) M(long, ts) M(yesno, status)
VQ34_RECORD(TsStatusResult, xdr_TsStatusResult, VQ34_TS_STATUS_RESULT)
#define VQ34_TS_TEXT_ARGS(M) M(lead, lead) M(long, ts) M(short, length)
VQ34_RECORD(TsTextArgs, xdr_TsTextArgs, VQ34_TS_TEXT_ARGS)
#define VQ34_TEXT_STATUS_RESULT(M) M(text, text) M(yesno, status)
VQ34_RECORD(TextStatusResult, xdr_TextStatusResult, VQ34_TEXT_STATUS_RESULT)
#define VQ34_XTS_STATUS_RESULT(M) M(long, ts) M(long, cycle) M(yesno, status)
VQ34_RECORD(XtsStatusResult, xdr_XtsStatusResult, VQ34_XTS_STATUS_RESULT)
#define VQ34_XTS_TEXT_ARGS(M) M(lead, lead) M(long, ts) M(long, cycle) M(short, length)
VQ34_RECORD(XtsTextArgs, xdr_XtsTextArgs, VQ34_XTS_TEXT_ARGS)
#define VQ34_TS_ARGS(M) M(lead, lead) M(long, ts)
VQ34_RECORD(TsArgs, xdr_TsArgs, VQ34_TS_ARGS)
#define VQ34_XTS_RESULT(M) M(long, ts) M(long, cycle)
VQ34_RECORD(XtsResult, xdr_XtsResult, VQ34_XTS_RESULT)
#define VQ34_XTS_DT_ARGS(M) M(lead, lead) M(long, ts) M(long, cycle) M(long, dt)
VQ34_RECORD(XtsDtArgs, xdr_XtsDtArgs, VQ34_XTS_DT_ARGS)
#define VQ34_DSPDT_RESULT(M) M(long, date) M(long, time)
VQ34_RECORD(DspdtResult, xdr_DspdtResult, VQ34_DSPDT_RESULT)
#define VQ34_XTS_ARGS(M) M(lead, lead) M(long, ts) M(long, cycle)
VQ34_RECORD(XtsArgs, xdr_XtsArgs, VQ34_XTS_ARGS)
#define VQ34_DSPDT_ARGS(M) M(lead, lead) M(long, date) M(long, time)
VQ34_RECORD(DspdtArgs, xdr_DspdtArgs, VQ34_DSPDT_ARGS)
#define VQ34_USTS_ARGS(M) M(lead, lead) M(long, seconds) M(long, micro)
VQ34_RECORD(UstsArgs, xdr_UstsArgs, VQ34_USTS_ARGS)
#define VQ34_USTS_DSPDT_RESULT(M) M(long, date) M(long, seconds) M(long, micro)
VQ34_RECORD(UstsDspdtResult, xdr_UstsDspdtResult, VQ34_USTS_DSPDT_RESULT)
#define VQ34_USTS_DSPDT_ARGS(M) M(lead, lead) M(long, date) M(long, seconds) M(long, micro)
VQ34_RECORD(UstsDspdtArgs, xdr_UstsDspdtArgs, VQ34_USTS_DSPDT_ARGS)
#define VQ34_USTS_RESULT(M) M(long, seconds) M(long, micro)
VQ34_RECORD(UstsResult, xdr_UstsResult, VQ34_USTS_RESULT)

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Ascii2tmst, r_ascii2tmst, TimeTextArgs, xdr_TimeTextArgs, TsStatusResult, xdr_TsStatusResult);
VQ34_PROCEDURE(Tmst2ascii, r_tmst2ascii, TsTextArgs, xdr_TsTextArgs, TextStatusResult, xdr_TextStatusResult);
VQ34_PROCEDURE(Ascii2xts, r_ascii2xts, TimeTextArgs, xdr_TimeTextArgs, XtsStatusResult, xdr_XtsStatusResult);
VQ34_PROCEDURE(Xts2ascii, r_xts2ascii, XtsTextArgs, xdr_XtsTextArgs, TextStatusResult, xdr_TextStatusResult);
VQ34_PROCEDURE(Ts2xts, r_ts2xts, TsArgs, xdr_TsArgs, XtsResult, xdr_XtsResult);
VQ34_PROCEDURE(Xtsplusdt, r_xtsplusdt, XtsDtArgs, xdr_XtsDtArgs, XtsResult, xdr_XtsResult);
VQ34_PROCEDURE(Ts2dspdt, r_ts2dspdt, TsArgs, xdr_TsArgs, DspdtResult, xdr_DspdtResult);
VQ34_PROCEDURE(Xts2dspdt, r_xts2dspdt, XtsArgs, xdr_XtsArgs, DspdtResult, xdr_DspdtResult);
VQ34_PROCEDURE(Dspdt2ts, r_dspdt2ts, DspdtArgs, xdr_DspdtArgs, TsStatusResult, xdr_TsStatusResult);
VQ34_PROCEDURE(Dspdt2xts, r_dspdt2xts, DspdtArgs, xdr_DspdtArgs, XtsResult, xdr_XtsResult);
VQ34_PROCEDURE(Usts2dspdt, r_usts2dspdt, UstsArgs, xdr_UstsArgs, UstsDspdtResult, xdr_UstsDspdtResult);
VQ34_PROCEDURE(Dspdt2usts, r_dspdt2usts, UstsDspdtArgs, xdr_UstsDspdtArgs, UstsResult, xdr_UstsResult);
using TimeConversionProcedures =
    ProcedureList<Ascii2tmst, Tmst2ascii, Ascii2xts, Xts2ascii, Ts2xts, Xtsplusdt, Ts2dspdt, Xts2dspdt, Dspdt2ts,
                  Dspdt2xts, Usts2dspdt, Dspdt2usts>;
}  // namespace proto

}  // namespace vq34

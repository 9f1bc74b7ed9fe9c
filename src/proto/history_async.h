// Wire records of the asynchronous multi-point history reads (AMRHIS34DATA,
// AMRHIS34INTERPOLATE, AMRHIS34AGGR, their cancel calls, the announcement of
// a connection's callback service, the return-path test) and of the
// callback program that the library serves for the server (shared by the
// library and velquor34d).
//
// Queries (HisDataQuery, ... of the public header) travel as their members in
// order: data: long recid, word2, word3..word5, XTS time1, time2, short
// nfields, long[nfields] ftags, short[nfields] dtypes, long limit;
// interpolation: recid, word2, word3..word6, time1..time3, nfields, ftags,
// dtypes, limit; aggregates: recid, word2, word3, word4, time1, time2,
// nrecords.
//
// Answers (callback procedures 6002, 6005, 6007) carry whole entries, so
// that the receiver can decode them without the request at hand:
// data/interpolation: the query items (limit after dtypes), long nvalues,
// short status, short[nvalues] statuses, XTS[nvalues] times, then per field
// nvalues values; aggregates: the query items, then the counted list of
// nrecords aggregate records. Decoding allocates every list (bounded:
// kMaxHisEntries entries, nvalues <= limit and kMaxHisValues, every entry's
// value block within kMaxHisBlock); async_entry_release frees it.
#pragma once

#include "proto/descriptor.h"
#include "proto/history_multi.h"
#include "proto/history_wire.h"
#include "proto/procedures.h"
#include "proto/record.h"
#include "proto/wire_util.h"

namespace vq34 {

// Number of the callback program's version and its procedures.
constexpr uint32_t kCallbackVersion = 1;
constexpr uint32_t kCallbackPing = 0;
constexpr uint32_t kCallbackEcho = 6000;
constexpr uint32_t kCallbackStatus = 6001;
constexpr uint32_t kCallbackDataAnswer = 6002;
constexpr uint32_t kCallbackRoutine = 6004;
constexpr uint32_t kCallbackAggrAnswer = 6005;
constexpr uint32_t kCallbackShutdown = 6006;
constexpr uint32_t kCallbackInterpAnswer = 6007;
constexpr uint32_t kCallbackRoutine2 = 6008;

// A counted list of queries or answer entries: the sender's array, or
// (decoded) an allocated one that the record owns.
template <class E>
struct AsyncList {
    E* ptr = nullptr;
    u_int count = 0;
    int32_t owned = 0;
};

// ---- requests to the server -------------------------------------------------------
// 285, 383: lead, long? id, ulong word, long timeout, long n, queries, long 0.
// 293: lead, long? id, ulong word, long timeout, long n, long 0, queries.
template <class Q>
struct AmrHisArgs {
    int32_t lead = 0;
    wire::Opt<int32_t> id;
    uint32_t word = 0;
    int32_t timeout = 0;
    int32_t n = 0;
    AsyncList<Q> queries;
    int32_t zero = 0;
};
using AmrHisDataArgs = AmrHisArgs<HisDataQuery>;
using AmrHisInterpArgs = AmrHisArgs<HisInterpQuery>;
using AmrHisAggrArgs = AmrHisArgs<HisAggrQuery>;
bool_t xdr_AmrHisDataArgs(XDR* x, AmrHisDataArgs* a);
bool_t xdr_AmrHisInterpArgs(XDR* x, AmrHisInterpArgs* a);
bool_t xdr_AmrHisAggrArgs(XDR* x, AmrHisAggrArgs* a);
// Frees what decoding allocated in one query (velquor34d).
void async_query_release(HisDataQuery* q);
void async_query_release(HisInterpQuery* q);
inline void async_query_release(HisAggrQuery*) {}

#define VQ34_AMR_HIS_RESULT(M) M(opt_long, id) M(opt_errblock, eb)
VQ34_RECORD(AmrHisResult, xdr_AmrHisResult, VQ34_AMR_HIS_RESULT)

#define VQ34_AMR_CANCEL_ARGS(M) M(lead, lead) M(ulong, id) M(ulong, word)
VQ34_RECORD(AmrCancelArgs, xdr_AmrCancelArgs, VQ34_AMR_CANCEL_ARGS)
#define VQ34_ASYNC_STATUS_RESULT(M) M(long, status)
VQ34_RECORD(AsyncStatusResult, xdr_AsyncStatusResult, VQ34_ASYNC_STATUS_RESULT)

#define VQ34_SRVR_CALLBACK_ARGS(M) M(lead, lead) M(ulong, program) M(ulong, version) M(text, text)
VQ34_RECORD(SrvrCallbackArgs, xdr_SrvrCallbackArgs, VQ34_SRVR_CALLBACK_ARGS)

#define VQ34_CALLBACK_REQUEST_ARGS(M) M(lead, lead) M(long, a) M(long, b)
VQ34_RECORD(CallbackRequestArgs, xdr_CallbackRequestArgs, VQ34_CALLBACK_REQUEST_ARGS)

// ---- the callback program ---------------------------------------------------------------
// srvr_callback: `text` the transport ("tcp").
// 6000: lead, long value -> long? value.  6001: lead, long -> long 1.
#define VQ34_CB_LONG_ARGS(M) M(lead, lead) M(long, value)
VQ34_RECORD(CbLongArgs, xdr_CbLongArgs, VQ34_CB_LONG_ARGS)
#define VQ34_CB_ECHO_RESULT(M) M(opt_long, value)
VQ34_RECORD(CbEchoResult, xdr_CbEchoResult, VQ34_CB_ECHO_RESULT)
// 6004, 6008: lead, ulong routine, ulong argument, text -> long.
#define VQ34_CB_ROUTINE_ARGS(M) M(lead, lead) M(ulong, routine) M(ulong, arg) M(text, text)
VQ34_RECORD(CbRoutineArgs, xdr_CbRoutineArgs, VQ34_CB_ROUTINE_ARGS)
// 6006: lead, long, long -> long 1.
#define VQ34_CB_SHUTDOWN_ARGS(M) M(lead, lead) M(long, a) M(long, b)
VQ34_RECORD(CbShutdownArgs, xdr_CbShutdownArgs, VQ34_CB_SHUTDOWN_ARGS)

// 6002, 6005, 6007: lead, ulong id, answer entries, long n, ERRBLOCK? eb -> long 1.
template <class E>
struct CbAnswerArgs {
    int32_t lead = 0;
    uint32_t id = 0;
    AsyncList<E> entries;
    int32_t n = 0;
    wire::Opt<ERRBLOCK> eb;
};
using CbDataAnswerArgs = CbAnswerArgs<HisDataRequest>;
using CbInterpAnswerArgs = CbAnswerArgs<HisInterpRequest>;
using CbAggrAnswerArgs = CbAnswerArgs<HisAggrRequest>;
bool_t xdr_CbDataAnswerArgs(XDR* x, CbDataAnswerArgs* a);
bool_t xdr_CbInterpAnswerArgs(XDR* x, CbInterpAnswerArgs* a);
bool_t xdr_CbAggrAnswerArgs(XDR* x, CbAggrAnswerArgs* a);

// Frees everything one decoded answer entry points to (value texts of its
// nvalues values first) and nulls the pointers; harmless on a freed entry.
void async_entry_release(HisDataRequest* e);
void async_entry_release(HisInterpRequest* e);
void async_entry_release(HisAggrRequest* e);

namespace proto {
VQ34_PROCEDURE(Amrhis34data, r_amrhis34data, AmrHisDataArgs, xdr_AmrHisDataArgs, AmrHisResult, xdr_AmrHisResult);
VQ34_PROCEDURE(Amrhis34interpolate, r_amrhis34interpolate, AmrHisInterpArgs, xdr_AmrHisInterpArgs, AmrHisResult,
               xdr_AmrHisResult);
VQ34_PROCEDURE(Amrhis34aggr, r_amrhis34aggr, AmrHisAggrArgs, xdr_AmrHisAggrArgs, AmrHisResult, xdr_AmrHisResult);
VQ34_PROCEDURE(Amrhis34dataCancel, r_amrhis34data_cancel, AmrCancelArgs, xdr_AmrCancelArgs, AsyncStatusResult,
               xdr_AsyncStatusResult);
VQ34_PROCEDURE(Amrhis34interpolateCancel, r_amrhis34interpolate_cancel, AmrCancelArgs, xdr_AmrCancelArgs,
               AsyncStatusResult, xdr_AsyncStatusResult);
VQ34_PROCEDURE(Amrhis34aggrCancel, r_amrhis34aggr_cancel, AmrCancelArgs, xdr_AmrCancelArgs, AsyncStatusResult,
               xdr_AsyncStatusResult);
VQ34_PROCEDURE(SrvrCallback, srvr_callback, SrvrCallbackArgs, xdr_SrvrCallbackArgs, AsyncStatusResult,
               xdr_AsyncStatusResult);
VQ34_PROCEDURE(CallbackRequest, callback_request, CallbackRequestArgs, xdr_CallbackRequestArgs, AsyncStatusResult,
               xdr_AsyncStatusResult);
using HistoryAsyncProcedures = ProcedureList<Amrhis34data, Amrhis34interpolate, Amrhis34aggr, Amrhis34dataCancel,
                                             Amrhis34interpolateCancel, Amrhis34aggrCancel, SrvrCallback,
                                             CallbackRequest>;

// The callback program (its own program number, version 1).
using CbEcho = Procedure<kCallbackEcho, CbLongArgs, xdr_CbLongArgs, CbEchoResult, xdr_CbEchoResult>;
using CbStatus = Procedure<kCallbackStatus, CbLongArgs, xdr_CbLongArgs, AsyncStatusResult, xdr_AsyncStatusResult>;
using CbDataAnswer = Procedure<kCallbackDataAnswer, CbDataAnswerArgs, xdr_CbDataAnswerArgs, AsyncStatusResult,
                               xdr_AsyncStatusResult>;
using CbRoutine = Procedure<kCallbackRoutine, CbRoutineArgs, xdr_CbRoutineArgs, AsyncStatusResult,
                            xdr_AsyncStatusResult>;
using CbAggrAnswer = Procedure<kCallbackAggrAnswer, CbAggrAnswerArgs, xdr_CbAggrAnswerArgs, AsyncStatusResult,
                               xdr_AsyncStatusResult>;
using CbShutdown = Procedure<kCallbackShutdown, CbShutdownArgs, xdr_CbShutdownArgs, AsyncStatusResult,
                             xdr_AsyncStatusResult>;
using CbInterpAnswer = Procedure<kCallbackInterpAnswer, CbInterpAnswerArgs, xdr_CbInterpAnswerArgs,
                                 AsyncStatusResult, xdr_AsyncStatusResult>;
using CbRoutine2 = Procedure<kCallbackRoutine2, CbRoutineArgs, xdr_CbRoutineArgs, AsyncStatusResult,
                             xdr_AsyncStatusResult>;
using CallbackProcedures =
    ProcedureList<CbEcho, CbStatus, CbDataAnswer, CbRoutine, CbAggrAnswer, CbShutdown, CbInterpAnswer, CbRoutine2>;
}  // namespace proto

}  // namespace vq34

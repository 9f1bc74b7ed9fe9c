// Records of the procedures on the database as a whole: clock and offsets,
// save and restore times, checks, snapshots, size changes, external tasks,
// the message log, the version, repository defaults and the failover flag
// (shared by the library and velquor34d).
//
// Every argument record begins with the leading word (after the length of a
// name, for the records that carry one). Record identifiers travel without
// their server index.
//
//   165 r_getdbtim, 269 r_getsystimeoff   lead                     -> long
//   166 r_getdbxtim, 252 r_dbsavetime, 290 r_dbrestoretime
//                                         lead                     -> XTS
//   271 r_getgmtoffset   lead, long mode                           -> long?, ERRBLOCK?
//   251 r_dbchk          lead                                      -> ERRBLOCK?
//   146 r_dbchknsave, 255 r_savesnap, 258 r_restorsnap, 256 r_shmdump
//                        short len, lead, bytes name               -> long?, long?, ERRBLOCK?
//   131 r_chgdbrcs, 130 r_chgdbwds  lead, long count               -> ERRBLOCK?
//   133 r_actextsk       lead, long rec, short value               -> short?, ERRBLOCK?
//   253 r_extaskid       lead, long rec                            -> long?, long?, short?, ERRBLOCK?
//   289 r_extsknow       lead, long rec, long rec2                 -> long?, long?, ERRBLOCK?
//   178 r_gtactpri       lead, long rec                            -> short?, ERRBLOCK?
//   225 r_taskstop       lead, long rec                            -> ERRBLOCK?
//   254 r_taskkill       lead, short mode, long value              -> long
//   104 r_allstop        lead, long value                          -> long
//   186 r_logmess        lead, long rec, long rec2, long, short    -> ERRBLOCK?
//   270 r_getdbversion   lead, long capacity                       -> long x3, bytes text
//   379 r_GetReposDefaults  lead, short, long capacity x3
//                        -> (long length, bytes) x3, long?, ERRBLOCK?
//   380 r_SetReposDefaults  lead, (long length, bytes) x3           -> ERRBLOCK?
//   388 r_IsVQ34InFailoverCluster  lead                            -> long?, ERRBLOCK?
#pragma once

#include "proto/descriptor.h"
#include "proto/handshake.h"
#include "proto/record.h"
#include "proto/wire_util.h"

namespace vq34 {

// Longest text of the repository defaults and of the version.
constexpr u_int kDbTextMax = 4096;

#define VQ34_DBS_LONG_RESULT(M) M(long, value)
VQ34_RECORD(DbLongResult, xdr_DbLongResult, VQ34_DBS_LONG_RESULT)
#define VQ34_DBS_TIME_RESULT(M) M(time, t)
VQ34_RECORD(DbTimeResult, xdr_DbTimeResult, VQ34_DBS_TIME_RESULT)
#define VQ34_DBS_MODE_ARGS(M) M(lead, lead) M(long, mode)
VQ34_RECORD(DbModeArgs, xdr_DbModeArgs, VQ34_DBS_MODE_ARGS)
#define VQ34_DBS_OFFSET_RESULT(M) M(opt_long, offset) M(opt_errblock, eb)
VQ34_RECORD(DbOffsetResult, xdr_DbOffsetResult, VQ34_DBS_OFFSET_RESULT)
#define VQ34_DBS_EB_RESULT(M) M(opt_errblock, eb)
VQ34_RECORD(DbEbResult, xdr_DbEbResult, VQ34_DBS_EB_RESULT)
#define VQ34_DBS_NAME_ARGS(M) M(short, length) M(lead, lead) M(bytes, name)
VQ34_RECORD(DbNameArgs, xdr_DbNameArgs, VQ34_DBS_NAME_ARGS)
#define VQ34_DBS_TWO_RESULT(M) M(opt_long, a) M(opt_long, b) M(opt_errblock, eb)
VQ34_RECORD(DbTwoResult, xdr_DbTwoResult, VQ34_DBS_TWO_RESULT)
#define VQ34_DBS_COUNT_ARGS(M) M(lead, lead) M(long, count)
VQ34_RECORD(DbCountArgs, xdr_DbCountArgs, VQ34_DBS_COUNT_ARGS)
#define VQ34_DBS_TASK_ARGS(M) M(lead, lead) M(long, recid)
VQ34_RECORD(TaskArgs, xdr_TaskArgs, VQ34_DBS_TASK_ARGS)
#define VQ34_DBS_TASK_VALUE_ARGS(M) M(lead, lead) M(long, recid) M(short, value)
VQ34_RECORD(TaskValueArgs, xdr_TaskValueArgs, VQ34_DBS_TASK_VALUE_ARGS)
#define VQ34_DBS_SHORT_RESULT(M) M(opt_short, value) M(opt_errblock, eb)
VQ34_RECORD(DbShortResult, xdr_DbShortResult, VQ34_DBS_SHORT_RESULT)
#define VQ34_DBS_TASK_ID_RESULT(M) M(opt_long, a) M(opt_long, b) M(opt_short, c) M(opt_errblock, eb)
VQ34_RECORD(TaskIdResult, xdr_TaskIdResult, VQ34_DBS_TASK_ID_RESULT)
#define VQ34_DBS_TASK_NOW_ARGS(M) M(lead, lead) M(long, recid) M(long, other)
VQ34_RECORD(TaskNowArgs, xdr_TaskNowArgs, VQ34_DBS_TASK_NOW_ARGS)
#define VQ34_DBS_TASKKILL_ARGS(M) M(lead, lead) M(short, mode) M(long, value)
VQ34_RECORD(TaskkillArgs, xdr_TaskkillArgs, VQ34_DBS_TASKKILL_ARGS)
#define VQ34_DBS_LOGMESS_ARGS(M) M(lead, lead) M(long, recid) M(long, other) M(long, value) M(short, kind)
VQ34_RECORD(LogmessArgs, xdr_LogmessArgs, VQ34_DBS_LOGMESS_ARGS)
#define VQ34_DBS_VERSION_ARGS(M) M(lead, lead) M(long, capacity)
VQ34_RECORD(DbVersionArgs, xdr_DbVersionArgs, VQ34_DBS_VERSION_ARGS)
#define VQ34_DBS_FAILOVER_RESULT(M) M(opt_long, value) M(opt_errblock, eb)
VQ34_RECORD(FailoverResult, xdr_FailoverResult, VQ34_DBS_FAILOVER_RESULT)
#define VQ34_DBS_GETREPOS_ARGS(M) M(lead, lead) M(short, value) M(long, cap1) M(long, cap2) M(long, cap3)
VQ34_RECORD(GetReposArgs, xdr_GetReposArgs, VQ34_DBS_GETREPOS_ARGS)

// One text of a version or of the repository defaults: on the wire a long
// length, then the bytes as counted bytes. Decoding goes straight into
// `into` (at most `room` bytes; a longer text fails the decoding) when the
// caller set it, else into memory of its own (at most kDbTextMax bytes) that
// the free pass gives back. `length` is what the sender says the whole text
// has; the bytes may be fewer (cut to the receiver's capacity).
struct DbText {
    int32_t length = 0;
    char* ptr = nullptr;
    u_int count = 0;
    char* into = nullptr;  // the caller's buffer (decoding only)
    u_int room = 0;
    bool owned = false;
};
bool_t xdr_db_text(XDR* x, DbText* t);

struct DbVersionResult {
    int32_t major = 0, minor = 0, third = 0;
    DbText text;
};
bool_t xdr_DbVersionResult(XDR* x, DbVersionResult* r);

struct GetReposResult {
    DbText text[3];
    Opt<int32_t> value;
    Opt<ERRBLOCK> eb;
};
bool_t xdr_GetReposResult(XDR* x, GetReposResult* r);

struct SetReposArgs {
    int32_t lead = 0;
    DbText text[3];
};
bool_t xdr_SetReposArgs(XDR* x, SetReposArgs* a);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Getdbtim, r_getdbtim, LeadArgs, xdr_LeadArgs, DbLongResult, xdr_DbLongResult);
VQ34_PROCEDURE(Getdbxtim, r_getdbxtim, LeadArgs, xdr_LeadArgs, DbTimeResult, xdr_DbTimeResult);
VQ34_PROCEDURE(Dbsavetime, r_dbsavetime, LeadArgs, xdr_LeadArgs, DbTimeResult, xdr_DbTimeResult);
VQ34_PROCEDURE(Dbrestoretime, r_dbrestoretime, LeadArgs, xdr_LeadArgs, DbTimeResult, xdr_DbTimeResult);
VQ34_PROCEDURE(Getsystimeoff, r_getsystimeoff, LeadArgs, xdr_LeadArgs, DbLongResult, xdr_DbLongResult);
VQ34_PROCEDURE(Getgmtoffset, r_getgmtoffset, DbModeArgs, xdr_DbModeArgs, DbOffsetResult, xdr_DbOffsetResult);
VQ34_PROCEDURE(Dbchk, r_dbchk, LeadArgs, xdr_LeadArgs, DbEbResult, xdr_DbEbResult);
VQ34_PROCEDURE(Dbchknsave, r_dbchknsave, DbNameArgs, xdr_DbNameArgs, DbTwoResult, xdr_DbTwoResult);
VQ34_PROCEDURE(Savesnap, r_savesnap, DbNameArgs, xdr_DbNameArgs, DbTwoResult, xdr_DbTwoResult);
VQ34_PROCEDURE(Restorsnap, r_restorsnap, DbNameArgs, xdr_DbNameArgs, DbTwoResult, xdr_DbTwoResult);
VQ34_PROCEDURE(Shmdump, r_shmdump, DbNameArgs, xdr_DbNameArgs, DbTwoResult, xdr_DbTwoResult);
VQ34_PROCEDURE(Chgdbrcs, r_chgdbrcs, DbCountArgs, xdr_DbCountArgs, DbEbResult, xdr_DbEbResult);
VQ34_PROCEDURE(Chgdbwds, r_chgdbwds, DbCountArgs, xdr_DbCountArgs, DbEbResult, xdr_DbEbResult);
VQ34_PROCEDURE(Actextsk, r_actextsk, TaskValueArgs, xdr_TaskValueArgs, DbShortResult, xdr_DbShortResult);
VQ34_PROCEDURE(Extaskid, r_extaskid, TaskArgs, xdr_TaskArgs, TaskIdResult, xdr_TaskIdResult);
VQ34_PROCEDURE(Extsknow, r_extsknow, TaskNowArgs, xdr_TaskNowArgs, DbTwoResult, xdr_DbTwoResult);
VQ34_PROCEDURE(Gtactpri, r_gtactpri, TaskArgs, xdr_TaskArgs, DbShortResult, xdr_DbShortResult);
VQ34_PROCEDURE(Taskstop, r_taskstop, TaskArgs, xdr_TaskArgs, DbEbResult, xdr_DbEbResult);
VQ34_PROCEDURE(Taskkill, r_taskkill, TaskkillArgs, xdr_TaskkillArgs, DbLongResult, xdr_DbLongResult);
VQ34_PROCEDURE(Allstop, r_allstop, DbCountArgs, xdr_DbCountArgs, DbLongResult, xdr_DbLongResult);
VQ34_PROCEDURE(Logmess, r_logmess, LogmessArgs, xdr_LogmessArgs, DbEbResult, xdr_DbEbResult);
VQ34_PROCEDURE(Getdbversion, r_getdbversion, DbVersionArgs, xdr_DbVersionArgs, DbVersionResult,
               xdr_DbVersionResult);
VQ34_PROCEDURE(GetReposDefaults, r_GetReposDefaults, GetReposArgs, xdr_GetReposArgs, GetReposResult,
               xdr_GetReposResult);
VQ34_PROCEDURE(SetReposDefaults, r_SetReposDefaults, SetReposArgs, xdr_SetReposArgs, DbEbResult, xdr_DbEbResult);
VQ34_PROCEDURE(IsVQ34InFailoverCluster, r_IsVQ34InFailoverCluster, LeadArgs, xdr_LeadArgs, FailoverResult,
               xdr_FailoverResult);
using DbServiceProcedures =
    ProcedureList<Getdbtim, Getdbxtim, Dbsavetime, Dbrestoretime, Getsystimeoff, Getgmtoffset, Dbchk, Dbchknsave,
                  Savesnap, Restorsnap, Shmdump, Chgdbrcs, Chgdbwds, Actextsk, Extaskid, Extsknow, Gtactpri, Taskstop,
                  Taskkill, Allstop, Logmess, Getdbversion, GetReposDefaults, SetReposDefaults,
                  IsVQ34InFailoverCluster>;
}  // namespace proto

}  // namespace vq34

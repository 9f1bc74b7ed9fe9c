/*
 * velquor34_api.h - client access library of the velquor34 real-time process
 * database with history.
 *
 * Conventions
 * -----------
 * Status reporting.  Every exported database call takes a pointer to an
 *   ERRBLOCK as its last argument.  The call presets `code` (0 as a rule) and
 *   on failure writes a negative status into `code`, with detail words in
 *   `arg1`/`arg2` as the code defines (see the DA_* constants below).  Codes
 *   -1999..-1000 are the library's own, -2999..-2000 belong to history
 *   administration, every other negative code is the database server's status,
 *   passed through; ERRMESS() turns any of them into text.  On success `arg1`
 *   and `arg2` are left as they were.  Each thread also has a last-error value
 *   (DaGetLastError/DaSetLastError).  Local conversions report through a
 *   one-byte status (0 success, 1 failure) given by pointer.
 * Memory.  Memory that the library hands out (summaries, lists, decoded
 *   results) is freed by the caller with DaFree (or DB34FREE, or the family's
 *   own _FREE call where its documentation says so).  Memory handed in stays
 *   the caller's.  DaMalloc/DaCalloc/DaRealloc/DaFree share one allocator.
 * Pointers.  An ERRBLOCK pointer may be null only where the documentation
 *   says "(may be null)".  A null pointer anywhere else is refused with a
 *   status (never a crash) where the call can report one.
 * Threads.  Every export may be called from any number of threads at once.
 *   Each thread has its own default server, current server, search list and
 *   last error.  Calls to one server are carried out one at a time; calls to
 *   different servers run in parallel.
 * Text fields.  Fixed-width text fields are given as a pointer and a signed
 *   16-bit length; they are blank-padded and never NUL-terminated, and
 *   nothing is written outside them.  Texts given without a length are
 *   NUL-terminated C strings.
 * Exceptions never cross this interface; signals are never raised into the
 *   application (a write to a dead connection does not deliver SIGPIPE).
 */
#ifndef VELQUOR34_API_H
#define VELQUOR34_API_H

/* One part per family (include/velquor34/); this header includes them all. */
#include "velquor34/types.h"
#include "velquor34/status.h"
#include "velquor34/datatypes.h"
#include "velquor34/frame.h"
#include "velquor34/servers.h"
#include "velquor34/messages.h"
#include "velquor34/connect.h"
#include "velquor34/identity.h"
#include "velquor34/time.h"
#include "velquor34/numeric.h"
#include "velquor34/buffer.h"
#include "velquor34/data.h"
#include "velquor34/history.h"

/* ---- Layout checks ------------------------------------------------------- */
VQ34_STATIC_ASSERT(sizeof(ERRBLOCK) == 12, "ERRBLOCK layout");
VQ34_STATIC_ASSERT(sizeof(DA_RECID_PAIR) == 8 && offsetof(DA_RECID_PAIR, ftag) == 4, "DA_RECID_PAIR layout");
VQ34_STATIC_ASSERT(sizeof(DA_VARTEXT) == sizeof(char*) + 8 && offsetof(DA_VARTEXT, length) == sizeof(char*) &&
                   offsetof(DA_VARTEXT, word) == sizeof(char*) + 2, "DA_VARTEXT layout");
VQ34_STATIC_ASSERT(sizeof(DA_VARTEXT_TIME) == sizeof(char*) + 16 &&
                   offsetof(DA_VARTEXT_TIME, time) == sizeof(char*) + 8, "DA_VARTEXT_TIME layout");
VQ34_STATIC_ASSERT(offsetof(ERRBLOCK, arg1) == 4 && offsetof(ERRBLOCK, arg2) == 8, "ERRBLOCK offsets");
VQ34_STATIC_ASSERT(sizeof(DA_SERVER_ID) == 348, "DA_SERVER_ID layout");
VQ34_STATIC_ASSERT(offsetof(DA_SERVER_ID, port) == 166 && offsetof(DA_SERVER_ID, group) == 168 &&
                   offsetof(DA_SERVER_ID, alias) == 172 && offsetof(DA_SERVER_ID, gmt_offset) == 300 &&
                   offsetof(DA_SERVER_ID, option_bits) == 316 && offsetof(DA_SERVER_ID, opt_r) == 320 &&
                   offsetof(DA_SERVER_ID, opt_server_index) == 344, "DA_SERVER_ID offsets");
VQ34_STATIC_ASSERT(sizeof(DA_SERVER_INFO) == 588, "DA_SERVER_INFO layout");
VQ34_STATIC_ASSERT(offsetof(DA_SERVER_INFO, server_index) == 8 && offsetof(DA_SERVER_INFO, identity) == 12 &&
                   offsetof(DA_SERVER_INFO, host_name) == 360 && offsetof(DA_SERVER_INFO, alias) == 441 &&
                   offsetof(DA_SERVER_INFO, state) == 572 && offsetof(DA_SERVER_INFO, word3) == 584,
                   "DA_SERVER_INFO offsets");
VQ34_STATIC_ASSERT(sizeof(DA_SERVER_SUMMARY) == 104, "DA_SERVER_SUMMARY layout");
VQ34_STATIC_ASSERT(offsetof(DA_SERVER_SUMMARY, host_name) == 6 && offsetof(DA_SERVER_SUMMARY, round_trip_ms) == 88 &&
                   offsetof(DA_SERVER_SUMMARY, callback_status) == 92 && offsetof(DA_SERVER_SUMMARY, state) == 96 &&
                   offsetof(DA_SERVER_SUMMARY, roles) == 100, "DA_SERVER_SUMMARY offsets");
VQ34_STATIC_ASSERT(sizeof(XTS) == 8 && offsetof(XTS, cycle) == 4, "XTS layout");
VQ34_STATIC_ASSERT(sizeof(XUST) == 8 && offsetof(XUST, microseconds) == 4, "XUST layout");
VQ34_STATIC_ASSERT(sizeof(USTS) == 8 && offsetof(USTS, word2) == 4, "USTS layout");

#endif /* VELQUOR34_API_H */

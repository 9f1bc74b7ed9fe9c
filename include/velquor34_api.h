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

#include <stdint.h>
#include <stddef.h>

#if defined(__GNUC__)
#define VQ34_API __attribute__((visibility("default")))
#else
#define VQ34_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Base types ======================================================= */

/* Error block: filled by every exported database call. */
typedef struct ERRBLOCK {
    int16_t code; /* 0 success, negative failure */
    int32_t arg1; /* first detail word (meaning per code) */
    int32_t arg2; /* second detail word */
} ERRBLOCK;

/* Record identifier bits 30..21: the server index (0 = the thread's default server). */
#define DA_SERVER_INDEX_MASK 0x7FE00000
#define DA_SERVER_INDEX_SHIFT 21
#define DA_MAX_SERVER_INDEX 1023

/* Special server indexes of DaSetCurrentServer and DaGetServerInfo. */
#define DA_SERVER_DEFAULT_AS_CURRENT 65534 /* DaSetCurrentServer: default becomes current */
#define DA_SERVER_UNCHANGED 65535          /* DaSetCurrentServer: nothing changes */
#define DA_INFO_DEFAULT_SERVER (-2)        /* DaGetServerInfo: the default server */
#define DA_INFO_CURRENT_SERVER (-1)        /* DaGetServerInfo: the current server */

/* Connection states of a server. */
#define DA_STATE_NOT_CONNECTED 0
#define DA_STATE_CONNECTED 1
#define DA_STATE_CONNECTING 3
#define DA_STATE_CONNECTION_LOST 4

/* ==== Status codes ====================================================== */
/* VQ34_STATUS_BEGIN (filled by the messages family) */
/* VQ34_STATUS_END */

/* ==== Server records ==================================================== */

/* Option bits of DA_SERVER_ID.option_bits. */
#define DA_OPT_NOLOG 1
#define DA_OPT_NOERR 2
#define DA_OPT_NOMSG 4
#define DA_OPT_STDERR 8
#define DA_OPT_NEWLOG 16
#define DA_OPT_FATAL 32

/* Server identity record (DaAddServerById, DaLookupServerId, DaCompareServerIds). */
typedef struct DA_SERVER_ID {
    int32_t reserved;          /* not read by the library */
    char host_name[81];
    char service_name[81];
    int16_t port;
    int32_t group;
    char alias[128];
    char gmt_offset[16];       /* delta-time text, NUL-terminated when shorter */
    uint32_t option_bits;      /* DA_OPT_* */
    /* 0 = not given: /R=, /I=, /T=, /S=, /V=, /P=, /SERVERINDEX= */
    int32_t opt_r, opt_i, opt_t, opt_s, opt_v, opt_p, opt_server_index;
} DA_SERVER_ID;

/* Part-mask bits of DA_SERVER_INFO (0 = all). */
#define DA_INFO_IDENTITY 1
#define DA_INFO_HOST 2
#define DA_INFO_ALIAS 4
#define DA_INFO_STATE 8
#define DA_INFO_WORD1 16
#define DA_INFO_WORDS23 32
#define DA_INFO_ALL 63

/* Server information record (588 bytes): DaGetServerInfo, DaGetServerList, DaEnumServers. */
typedef struct DA_SERVER_INFO {
    int32_t size;              /* the caller's */
    int32_t mask;              /* the caller's; 0 is taken as DA_INFO_ALL */
    int16_t server_index;      /* always filled */
    DA_SERVER_ID identity;     /* only host, service, port and group are filled */
    char host_name[81];
    char alias[129];
    int32_t state;             /* 1 connected, 2 not connected */
    int32_t word1;             /* reporting words */
    int32_t word2;
    int32_t word3;
} DA_SERVER_INFO;

/* Role bits of DA_SERVER_SUMMARY.roles. */
#define DA_ROLE_DEFAULT 1
#define DA_ROLE_CURRENT 2

/* Server summary record (104 bytes): DaGetServersSummary. */
typedef struct DA_SERVER_SUMMARY {
    int32_t size;              /* 104 */
    int16_t server_index;
    char host_name[81];
    int32_t round_trip_ms;     /* 0 if not connected */
    int16_t callback_status;
    int32_t state;             /* 1 connected, 2 not connected */
    int16_t roles;             /* DA_ROLE_* */
} DA_SERVER_SUMMARY;

/* Callback of DaEnumServers: return non-zero to go on. */
typedef int32_t (*DA_ENUM_CALLBACK)(DA_SERVER_INFO* info, void* user);

/* Shutdown callback (Velquor34Init, Velquor34RegisterShutdownCallback):
   the argument is the index of the server that announced its shutdown. */
typedef void (*DA_SHUTDOWN_CALLBACK)(int32_t server_index);

/* ==== Data types and value layouts ===================================== */
/* VQ34_DATATYPES_BEGIN */
/* Data-type codes (signed 16-bit): how a field value is laid out in a value
   buffer and on the wire. Codes 1..600 name a character field of that many
   characters ((n + 1) / 2 words, blank-padded, no terminator). Any other code
   (0 included) is invalid and fails the call. Sizes are in 16-bit words, the
   unit in which value buffers advance. */
#define DA_DT_RECID (-1)            /* record identifier (2 words) */
#define DA_DT_RECID_FT (-2)         /* record identifier, field tag (4) */
#define DA_DT_INT16 (-3)            /* 16-bit integer (1, not aligned) */
#define DA_DT_INT32 (-4)            /* 32-bit integer (2) */
#define DA_DT_FLOAT (-5)            /* 32-bit float (2) */
#define DA_DT_DOUBLE (-6)           /* 64-bit float (4) */
#define DA_DT_INT32B (-7)           /* 32-bit integer, second kind (2) */
#define DA_DT_XTS (-8)              /* XTS timestamp (4) */
#define DA_DT_INT16X3 (-9)          /* three 16-bit integers (3, not aligned) */
#define DA_DT_INT32_ST (-10)        /* 32-bit integer, two 16-bit words (4) */
#define DA_DT_FLOAT_ST (-11)        /* float, two 16-bit words (4) */
#define DA_DT_DOUBLE_ST (-12)       /* double, two 16-bit words (8) */
#define DA_DT_INT16X3_XTS (-13)     /* three 16-bit integers at 0, XTS at 8 (8, not aligned) */
#define DA_DT_INT32_ST_XTS (-14)    /* 32-bit integer, two 16-bit words, XTS at 8 (8) */
#define DA_DT_FLOAT_ST_XTS (-15)    /* float, two 16-bit words, XTS at 8 (8) */
#define DA_DT_DOUBLE_ST_XTS (-16)   /* double, two 16-bit words, XTS at 12 (12) */
#define DA_DT_XUST (-17)            /* XUST timestamp (4) */
#define DA_DT_INT16X4_XUST (-18)    /* four 16-bit integers, XUST at 8 (8, not aligned) */
#define DA_DT_INT32_ST_XUST (-19)   /* 32-bit integer, two 16-bit words, XUST at 8 (8) */
#define DA_DT_FLOAT_ST_XUST (-20)   /* float, two 16-bit words, XUST at 8 (8) */
#define DA_DT_DOUBLE_ST_XUST (-21)  /* double, two words, XUST at 12, two words at 20 (12) */
#define DA_DT_VARTEXT (-22)         /* variable-length text: DA_VARTEXT */
#define DA_DT_VARTEXT_XTS (-23)     /* variable-length text with XTS: DA_VARTEXT_TIME */
#define DA_DT_VARTEXT_XUST (-24)    /* variable-length text with XUST: DA_VARTEXT_TIME */
#define DA_DT_CHAR_MIN 1
#define DA_DT_CHAR_MAX 600

/* Value buffer rule: values follow one another; each starts right after the
   previous one (its size in words x 2 bytes). An "aligned" type (every fixed
   type except -3, -9, -13 and -18, which only need 2-byte alignment, and the
   character types) starts at the next 4-byte boundary of the address; the
   variable-length text types -22..-24 hold a native pointer and start at the
   next boundary of the pointer's alignment (8 bytes on 64-bit platforms).
   Their sizes follow the pointer width as well. */

/* A value of type -22: the text lives outside the value. Before a read set
   `text` to your buffer and `length` to its size; afterwards `length` holds
   the number of characters received. */
typedef struct DA_VARTEXT {
    char* text;        /* the characters (not terminated) */
    int16_t length;    /* number of characters (buffer size before a read) */
    int16_t word[3];   /* three 16-bit words that travel with the text */
} DA_VARTEXT;

/* A value of type -23 (time is an XTS) or -24 (time is an XUST). */
typedef struct DA_VARTEXT_TIME {
    char* text;
    int16_t length;
    int16_t word[3];
    int32_t time[2];   /* XTS or XUST: two 32-bit words */
} DA_VARTEXT_TIME;

/* Sizes of the variable-length text values in 16-bit words. */
#define DA_DT_VARTEXT_WORDS ((int)(sizeof(DA_VARTEXT) / 2))
#define DA_DT_VARTEXT_TIME_WORDS ((int)(sizeof(DA_VARTEXT_TIME) / 2))
/* VQ34_DATATYPES_END */

/* ==== Call frame and record identifiers ================================= */
/* VQ34_FRAME_BEGIN */
/* Server index of a record identifier: bits 30..21 (0 = the default server). */
VQ34_API int32_t DaGetServerIndex(int32_t recid);
/* Record identifier with the server index cleared (the sign bit is kept). */
VQ34_API int32_t DaGetRecordId(int32_t recid);
/* Record identifier with the low 10 bits of `index` put into bits 30..21. */
VQ34_API int32_t DaEmbedServerIndex(int32_t recid, int16_t index);
/* VQ34_FRAME_END */

/* ==== Library start and stop, server table and selection =============== */
/* VQ34_SERVERS_BEGIN */
/* VQ34_SERVERS_END */

/* ==== Last error and message texts ====================================== */
/* VQ34_MESSAGES_BEGIN */
/* VQ34_MESSAGES_END */

/* ==== Connections: probes and shutdown callbacks ========================= */
/* VQ34_CONNECT_BEGIN */
/* VQ34_CONNECT_END */

/* ==== User identity ===================================================== */
/* VQ34_IDENTITY_BEGIN */
/* VQ34_IDENTITY_END */

/* ==== Time forms and their texts ========================================= */
/* VQ34_TIME_BEGIN */
/* Extended timestamp (also XTIM, XTM): TS within its four-year cycle and the
   cycle number (cycle 18 starts 1 January 1972 UTC); ts < 0 marks it invalid. */
typedef struct XTS {
    int32_t ts;    /* tenths of a second since the cycle start, 0..1,262,303,999 */
    int32_t cycle; /* cycle number (cycle 0 starts 1 January 1900) */
} XTS;

/* Unix time with microseconds. */
typedef struct XUST {
    int32_t seconds;      /* seconds since 1 January 1970 UTC */
    int32_t microseconds; /* 0..999,999 */
} XUST;

/* The server's microsecond timestamp record (its contents are the server's). */
typedef struct USTS {
    int32_t word1;
    int32_t word2;
} USTS;
/* VQ34_TIME_END */

/* ==== Numeric text conversions =========================================== */
/* VQ34_NUMERIC_BEGIN */
/* VQ34_NUMERIC_END */

/* ==== Buffer and string utilities ======================================== */
/* VQ34_BUFFER_BEGIN */
/* VQ34_BUFFER_END */

/* ==== Field values, occurrences and names ================================ */
/* VQ34_DATA_BEGIN */
/* VQ34_DATA_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout checks ------------------------------------------------------- */
#ifdef __cplusplus
#define VQ34_STATIC_ASSERT static_assert
#else
#define VQ34_STATIC_ASSERT _Static_assert
#endif
VQ34_STATIC_ASSERT(sizeof(ERRBLOCK) == 12, "ERRBLOCK layout");
VQ34_STATIC_ASSERT(sizeof(DA_VARTEXT_TIME) == sizeof(char*) + 16 &&
                   offsetof(DA_VARTEXT_TIME, time) == sizeof(char*) + 8, "DA_VARTEXT_TIME layout");
VQ34_STATIC_ASSERT(sizeof(DA_VARTEXT) == sizeof(char*) + 8 && offsetof(DA_VARTEXT, length) == sizeof(char*) &&
                   offsetof(DA_VARTEXT, word) == sizeof(char*) + 2, "DA_VARTEXT layout");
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

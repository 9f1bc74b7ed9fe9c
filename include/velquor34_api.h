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

#include "velquor34/version.h"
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
/* The library's own status codes ("DA" codes, -1999..-1000) and their message
   texts, as one table: X(name, code, text).  In a text, "%d" takes the error
   block's arg1, a second "%d" its arg2.  -1000 and -1002 are composed by
   ERRMESS (RPC failure text; server name). */
#define VQ34_DA_STATUS_TABLE(X) \
    X(DA_RPC_ERROR, -1000, "") \
    X(DA_INVALID_SERVER_INDEX, -1001, "Invalid ServerIndex %d was specified.") \
    X(DA_SERVER_DOWN, -1002, "%s is down.") \
    X(DA_SERVER_INDEX_MISMATCH, -1003, "ServerIndex mismatch in data. ServerIndexes %d and %d.") \
    X(DA_INVALID_REQUEST_ID, -1004, "Invalid Request ID.") \
    X(DA_REQUEST_NOT_COMPLETE, -1005, "Request Not Complete.") \
    X(DA_ASYNC_REQUEST_CANCELED, -1006, "Async Request Canceled.") \
    X(DA_ASYNC_NOT_SUPPORTED, -1007, "Async Functions Not Supported.") \
    X(DA_SERVER_DISABLED, -1008, "Server has been disabled.") \
    X(DA_NO_MEMORY, -1009, "Memory Allocation Error.") \
    X(DA_CONFIG_LINE_ERROR, -1010, "Error in Configuration Line.") \
    X(DA_SERVER_INDEX_RANGE, -1011, "Invalid Server Index. Min = %d, Max = %d") \
    X(DA_SERVER_INDEX_IN_USE, -1012, "Server Index %d already used.") \
    X(DA_LOCAL_DB_DEFINED, -1013, "Local Tarvko DB Already Defined by Server %d.") \
    X(DA_CONNECTION_FATAL, -1014, "Connection Failure is Fatal.") \
    X(DA_ALIAS_IN_USE, -1015, "Alias is Already Used by Server %d.") \
    X(DA_NO_HOST_NAME, -1016, "No Host Name Defined.") \
    X(DA_NO_GROUP_NUMBER, -1017, "No Group Number Defined.") \
    X(DA_INVALID_SERVICE_NAME, -1018, "Invalid Service Name.") \
    X(DA_INVALID_PORT, -1019, "Invalid Port Number.") \
    X(DA_INVALID_GROUP_NUMBER, -1020, "Invalid Group Number.") \
    X(DA_INVALID_NODE_ID, -1021, "Invalid Node ID.") \
    X(DA_INVALID_ALIAS, -1022, "Invalid Alias Name.") \
    X(DA_NOT_SUPPORTED_BY_SERVER, -1023, "Function Not Supported By Server.") \
    X(DA_LOCAL_DB_NOT_SUPPORTED, -1024, "LOCALTARVOKDB Option Not Supported.") \
    X(DA_NO_SECURITY_CONTEXT, -1025, "Cannot establish a security context with the server.") \
    X(DA_KSE_NOT_RUNNING, -1026, "KSE is not running or no user is logon into KSE") \
    X(DA_NO_USER_CONTEXT, -1027, "Cannot get the current user context.") \
    X(DA_NO_DATA_SOURCES, -1028, "Cannot locate VORM DA_VQ34 DataSources.") \
    X(DA_NO_HOST_APP_NAME, -1029, "Cannot get host name and application name.") \
    X(DA_RIGHTS_COINIT, -1030, "Function GetRPCRecordRightsList failed to CoInitialize") \
    X(DA_RIGHTS_NO_RECORD, -1031, "Function GetRPCRecordRightsList failed to instantiate IKvVQ34Record") \
    X(DA_RIGHTS_NO_ACCESS_CONTROL, -1032, "Function GetRPCRecordRightsList failed to get IKvAccessControl") \
    X(DA_RIGHTS_EMPTY, -1033, "Function GetRPCRecordRightsList failed with an empty rights list") \
    X(DA_RIGHTS_SET_RECORD_ID, -1034, "Function GetRPCRecordRightsList failed to set Record Id") \
    X(DA_BUFFER_TOO_SMALL, -1035, "input buffer is too small") \
    X(DA_RIGHT_TOO_LONG, -1036, "one of the RIGHT strings is too long") \
    X(DA_GETACL_COINIT, -1037, "Function GetRPCRecordACL failed to CoInitialize") \
    X(DA_GETACL_NO_SERVER, -1038, "Function GetRPCRecordACL failed to instantiate KvVQ34Server") \
    X(DA_GETACL_NO_DATABASE, -1039, "Function GetRPCRecordACL failed to get KvVQ34Database") \
    X(DA_GETACL_NO_REPOSITORY, -1040, "Function GetRPCRecordACL failed to get KvSecurityRepository") \
    X(DA_GETACL_NO_RECORD, -1041, "Function GetRPCRecordACL failed to get KvVQ34Record") \
    X(DA_GETACL_NO_ACCESS_CONTROL, -1042, "Function GetRPCRecordACL failed to get KvAccessControl") \
    X(DA_GETACL_NO_DESCRIPTOR, -1043, "Function GetRPCRecordACL failed to get Record Security Descriptor") \
    X(DA_GETACL_SET_RECORD_ID, -1044, "Function GetRPCRecordACL failed to set Record Id") \
    X(DA_ROLE_NAME_TOO_LONG, -1045, "one of the role names is too long") \
    X(DA_SETACL_COINIT, -1046, "Function SetRPCRecordACL failed to CoInitialize") \
    X(DA_SETACL_NO_SERVER, -1047, "Function SetRPCRecordACL failed to instantiate KvVQ34Server") \
    X(DA_SETACL_NO_DATABASE, -1048, "Function SetRPCRecordACL failed to get KvVQ34Database") \
    X(DA_SETACL_NO_REPOSITORY, -1049, "Function SetRPCRecordACL failed to get KvSecurityRepository") \
    X(DA_SETACL_NO_RECORD, -1050, "Function SetRPCRecordACL failed to get KvVQ34Record") \
    X(DA_SETACL_NO_ACCESS_CONTROL, -1051, "Function SetRPCRecordACL failed to get KvAccessControl") \
    X(DA_SETACL_NO_DESCRIPTOR, -1052, "Function SetRPCRecordACL failed to get Record Security Descriptor") \
    X(DA_SETACL_SET_RECORD_ID, -1053, "Function SetRPCRecordACL failed to set Record Id") \
    X(DA_SETACL_NO_PERSIST, -1054, "Function SetRPCRecordACL failed to get IPersistStreamInit") \
    X(DA_INVALID_KEY, -1055, "The supplied key is invalid") \
    X(DA_IDENTITY_ENCODE, -1056, "Cannot encode the domain and user name") \
    X(DA_IDENTITY_DECODE, -1057, "Cannot decode the domain and user name") \
    X(DA_RECORDS_ACL_NO_SECURITY, -1058, "Function GetRPCRecordsACL failed to get record security") \
    X(DA_RECORDS_ACL_NO_MEMORY, -1059, "Function GetRPCRecordsACL failed to allocate memory") \
    X(DA_DATABASE_ACL_NO_SECURITY, -1060, "Function GetRPCDatabaseACL failed to get database security") \
    X(DA_DATABASE_ACL_NO_MEMORY, -1061, "Function GetRPCDatabaseACL failed to allocate memory")

#define VQ34_DA_STATUS_ENUM_ITEM(name, code, text) name = (code),
/* The DA status codes as named constants. */
enum DA_STATUS { VQ34_DA_STATUS_TABLE(VQ34_DA_STATUS_ENUM_ITEM) };

/* Database status codes that the library sets itself. */
#define DA_ARGUMENT_OUT_OF_RANGE (-3)   /* an argument is out of range (a list count below 1...) */
#define DA_SERVER_TOO_OLD (-21)         /* the server's protocol version cannot serve the request */

/* Texts of the ONC RPC call statuses (0..17) that ERRMESS gives for -1000:
   X(status, text).  Other statuses read "RPC error code %d.". */
#define VQ34_RPC_STATUS_TABLE(X) \
    X(0, "RPC was successful!") \
    X(1, "RPC failed to encode a request.") \
    X(2, "RPC failed to decode reply results from the service.") \
    X(3, "RPC transport error occurred while sending service request.") \
    X(4, "RPC transport error occurred when receiving service reply.") \
    X(5, "RPC timeout occurred while waiting for the service to reply.") \
    X(6, "RPC service does not have the protocol version specified.") \
    X(7, "RPC authentication error occurred at the server.") \
    X(8, "RPC requested program is not available on server machine.") \
    X(9, "RPC requested program and version is not matched.") \
    X(10, "RPC requested procedure is not available on server machine.") \
    X(11, "RPC service cannot decode arguments to procedure.") \
    X(12, "RPC service encountered a system error.") \
    X(13, "RPC specified host is unknown.") \
    X(14, "RPC error occurred making a call to the portmapper function.") \
    X(15, "RPC program is not registered in the specified host portmap.") \
    X(16, "RPC failed. Error occurred.") \
    X(17, "RPC specified transport protocol is unknown.")

/* Database status codes whose arg1 carries a record identifier: the call
   frame embeds the server index into it, ERRMESS takes it out again. */
#define VQ34_RECORD_CARRYING_CODES(X) \
    X(-4) X(-6) X(-7) X(-24) X(-25) X(-26) X(-28) X(-30) X(-31) X(-32) X(-34) X(-35) X(-46) X(-48)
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
/* Index of the calling thread's default server (its chosen default, else the
   table's lowest index); 0 when there is no server at all. */
VQ34_API int16_t GET_DEFAULT_NODE(void);
/* Index of the calling thread's current server; 0 when it has none. */
VQ34_API int16_t GET_CURRENT_NODE(void);
/* VQ34_FRAME_END */

/* ==== Library start and stop, server table and selection =============== */
/* VQ34_SERVERS_BEGIN */
/* Starts the library (first call) or counts one more start; a non-zero flag
   reads the configuration file ($TARVOKRPC, else "TARVOKRPC.CFG") at the
   first start.  1 success, 0 failure. */
VQ34_API int32_t DaInitialize(int32_t read_config);
/* Sets the default program version and the client version sent to servers,
   then DaInitialize(read_config). */
VQ34_API int32_t DaInitializeSpecifiedServer(int32_t read_config, int32_t default_version, int32_t client_version);
/* Gives one start back: above 1 the new count, at 1 stops the library (0), at 0 gives 0. */
VQ34_API int32_t DaRelease(void);
/* Gives one start back; the last one stops the library (connections ended,
   server table cleared, shutdown callbacks discarded).  Always 1. */
VQ34_API int32_t DaShutdown(void);
/* The start count (DaInitialize calls not yet given back). */
VQ34_API int32_t DaGetReferenceCount(void);
/* DaInitialize(1). */
VQ34_API int32_t INISETC(void);
/* DaShutdown(). */
VQ34_API int32_t ENDSETC(void);
/* Registers `callback` (may be null) as a shutdown callback bound to no
   thread, then INISETC(). */
VQ34_API int32_t Velquor34Init(DA_SHUTDOWN_CALLBACK callback);

/* Adds a server from a configuration line and connects it (an unreachable
   server is added all the same, unless /FATAL).  The new index, 0 on failure
   with the reason in `eb` (may be null). */
VQ34_API int32_t DaAddServer(const char* config_line, ERRBLOCK* eb);
/* Adds a server described by an identity record; without `force` an existing
   server of the same identity (DaCompareServerIds) is returned instead.
   The index, 0 on failure (`eb` may be null). */
VQ34_API int32_t DaAddServerById(const DA_SERVER_ID* identity, int32_t force, ERRBLOCK* eb);
/* Index of the server with that alias (trimmed, any case), 0 if none. */
VQ34_API int32_t DaLookupAlias(const char* alias);
/* Index of the first server with the same host name and group, 0 if none. */
VQ34_API int32_t DaLookupServerId(const DA_SERVER_ID* identity);
/* Copies the server's alias into `alias` (at least 129 bytes, NUL-terminated);
   *status 0, or 3 (empty text) when there is no such server. */
VQ34_API void DaGetAliasByServerId(int16_t index, char* alias, int16_t* status);
/* 1 when both host names are equal (case-sensitive) and both group words are equal. */
VQ34_API int32_t DaCompareServerIds(const DA_SERVER_ID* a, const DA_SERVER_ID* b);
/* Clears the server's disabled flag; 1 if the server exists, else 0. */
VQ34_API int32_t DaEnableServer(int16_t index);
/* Sets the server's disabled flag (DaSelectServer refuses it); 1 if it exists, else 0. */
VQ34_API int32_t DaDisableServer(int16_t index);

/* Makes a server the calling thread's current server: 65534 its default,
   65535 nothing (1).  1 on success, 0 when there is no such server. */
VQ34_API int32_t DaSetCurrentServer(uint16_t index);
/* Makes a server the thread's default and current server.  1 if it exists
   (eb, may be null: -1008 disabled, -1002 not connected, else 0), 0 if not. */
VQ34_API int32_t DaSetDefaultServer(int16_t index, ERRBLOCK* eb);
/* DaSetDefaultServer; always 1. */
VQ34_API int32_t SET_DEFAULT_NODE(int16_t index, ERRBLOCK* eb);
/* Makes the server with that alias the thread's default and current server; 1 or 0. */
VQ34_API int32_t SET_DEFAULT_ALIAS(const char* alias);
/* Copies the default server's alias into `buffer` (at least 129 bytes):
   `buffer`, or null (empty text) when there is none. */
VQ34_API char* GET_DEFAULT_ALIAS(char* buffer);
/* Selects a server for the thread (connecting it if needed; its search list
   becomes that server alone).  The status, also put into `eb` (may be null):
   0, -1001 no such server, -1008 disabled, -1002 not connected, -1009. */
VQ34_API int32_t DaSelectServer(int16_t index, ERRBLOCK* eb);
/* Replaces the thread's search list when every index names a server (1);
   else 0 and the old list stays.  *processed (may be null): indexes looked
   at, the failing one included.  A count of 0 drops the list. */
VQ34_API int32_t DaSetSearchList(const int16_t* indexes, int32_t count, int32_t* processed);
/* Copies up to `capacity` indexes of the thread's search list (else of the
   whole table) and returns the list's (else the table's) length. */
VQ34_API int32_t DaGetSearchList(int16_t* indexes, int32_t capacity);
/* Drops the thread's search list. */
VQ34_API void DaResetSearchList(void);

/* Fills `info` by its part mask for a server (-2 the default, -1 the
   current); 1, or 0 if there is no such server. */
VQ34_API int32_t DaGetServerInfo(int16_t index, DA_SERVER_INFO* info);
/* Calls `callback` for each server of the thread's search list (else of the
   table) while it returns non-zero, with the server made current and
   default during the call.  Returns the number of calls made. */
VQ34_API int32_t DaEnumServers(int32_t mask, DA_ENUM_CALLBACK callback, void* user);
/* Fills up to `capacity` information records, one per server; the number filled. */
VQ34_API int32_t DaGetServerList(int32_t mask, DA_SERVER_INFO* list, int32_t capacity);
/* Allocates and fills one summary record per server (free with DaFree); 1,
   or 0 when an argument is null or memory runs out. */
VQ34_API int32_t DaGetServersSummary(DA_SERVER_SUMMARY** summaries, int16_t* count);

/* The allocator of all memory that crosses the library boundary. */
VQ34_API void* DaMalloc(size_t size);
/* Zero-filled allocation of count * size bytes (null on overflow). */
VQ34_API void* DaCalloc(size_t count, size_t size);
/* Resizes a block of DaMalloc/DaCalloc. */
VQ34_API void* DaRealloc(void* pointer, size_t size);
/* Frees memory handed out by the library (null is ignored). */
VQ34_API void DaFree(void* pointer);
/* DaFree under the database interface's name. */
VQ34_API void DB34FREE(void* pointer);
/* VQ34_SERVERS_END */

/* ==== Last error and message texts ====================================== */
/* VQ34_MESSAGES_BEGIN */
/* The calling thread's last error (0 = none). */
VQ34_API int32_t DaGetLastError(void);
/* Sets the calling thread's last error; 1. */
VQ34_API int32_t DaSetLastError(int32_t value);
/* Text of the status in `eb` into `text` (at least 78 bytes, NUL-terminated,
   at most 77 characters) and its length into *length (0: no text).  Library
   codes are answered locally, others by the server concerned. */
VQ34_API int32_t ERRMESS(ERRBLOCK* eb, char* text, int16_t* length);
/* VQ34_MESSAGES_END */

/* ==== Connections: probes and shutdown callbacks ========================= */
/* VQ34_CONNECT_BEGIN */
/* Registers a routine to run when a server announces its shutdown (its
   argument is that server's index).  A thread-bound registration (`bound`
   non-zero) runs on the registering thread when it next enters a library
   call; any other runs on the library's listener thread. */
VQ34_API void Velquor34RegisterShutdownCallback(int32_t bound, DA_SHUTDOWN_CALLBACK callback, int32_t context);
/* Reconnects server `index` (0 = the thread's current server) unless it is
   connected or being connected.  *status: 0 connected, -1001 no such server,
   -1002 the attempt failed (the server stays not connected).  Result: the
   status. */
VQ34_API int32_t DaReconnectServer(int16_t index, int16_t* status);
/* Measures the round trip to the thread's current (else default) server in
   milliseconds.  Result: the server's status word, -1 when the call failed. */
VQ34_API int32_t GetNetWorkRoundTripTime(uint32_t* ms);
/* Protocol version of the thread's current (else default) server, flag bit
   28 cleared.  0 success; -1 failure with *version set to 1. */
VQ34_API int32_t GetDAServerVersion(int32_t* version);
/* As GetDAServerVersion with bit 28 left in. */
VQ34_API int32_t GetDAServerVersionEx(int32_t* version);
/* VQ34_CONNECT_END */

/* ==== User identity ===================================================== */
/* VQ34_IDENTITY_BEGIN */
/* Sets the identity that connections send from now on (domain and user; the
   password is kept in the process and never sent or logged).  Result 1; 0
   (nothing changed) when a text is longer than 255 characters. */
VQ34_API int32_t SetUserNameAndPassword(const char* domain, const char* user, const char* password);
/* Takes the identity of the process again (`source` 0; a non-zero source,
   a calling COM client, is not available on this platform: -1027) and sends
   it to the default server.  Result: 0 sent; 1 the remote call failed (eb
   holds -1000 or -1023); else the status also put in eb->code (-1027,
   -1056, -1001, -1002).  A null eb gives -3. */
VQ34_API int32_t REFRESHUSERCONTEXT(int32_t source, ERRBLOCK* eb);
/* Sends the given domain and user (Base64) to the default server without
   changing the process's identity.  `key` must match the configured refresh
   key (case-insensitive): else -1055.  -1056 when domain or user cannot be
   encoded (empty, or over 189 bytes); -1023 below server version 11;
   otherwise as REFRESHUSERCONTEXT. */
VQ34_API int32_t REFRESHUSERCONTEXTEX(const char* key, const char* domain, const char* user, ERRBLOCK* eb);
/* Sends `text` to the thread's current (else default) server and copies its
   answer back, cut to the length of the text sent.  Result: the server's
   status, -1 when the call failed or the text is longer than 4096. */
VQ34_API int32_t GetUserNameTest(char* text);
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

/* Local time conversions.  Forms: TIME tenths of a second since midnight
   (0..863,999); PTIM a period in tenths (>= 0; its text carries at most
   17,531 hours); DTIM (also DLTM) a signed difference in tenths; DATE days
   since 1 January of year 00 (every fourth year a leap year, 0..36,524); TS
   tenths since the start of the four-year cycle (0..1,262,303,999).
   Text fields: pointer and length, blank-padded, never NUL-terminated,
   nothing written outside them.  `status` (one byte, must not be null; the
   call does nothing when it is): 0 success, 1 failure (null text/output,
   bad length, width, format or text), 3 see PTIM2ASCII.  Parsers leave the
   output untouched on failure (except ASCII2TIME).  Short forms taking a
   buffer and `position` work on the field at buffer + position - 1; a
   position below 1 fails with status 1.  Date formats: 0 DD/MM/YY, 1
   DD-MMM-YY, 2 MM/DD/YY, 3 MMM-DD-YY, 4 YY/MM/DD, 5 YY-MMM-DD. */

/* PTIM from hours:MM, hours:MM:SS or hours:MM:SS.T filling all `length` characters. */
VQ34_API void ASCII2PTIM(const char* text, int16_t length, int32_t* ptim, uint8_t* status);
/* TIME from a PTIM text; a value of 24:00 or more is stored and reported with status 1. */
VQ34_API void ASCII2TIME(const char* text, int16_t length, int32_t* time, uint8_t* status);
/* DTIM from a PTIM text with an optional leading '+', '-' or 'D' (negative). */
VQ34_API void ASCII2DTIM(const char* text, int16_t length, int32_t* dtim, uint8_t* status);
/* Right-aligned PTIM text over the whole width: format < 0 H:MM (width >= 4), > 0 H:MM:SS (>= 7),
   0 H:MM:SS.T (>= 9); hours zero-padded; status 3 when the hours did not fit (low-order digits kept). */
VQ34_API void PTIM2ASCII(int32_t ptim, int16_t format, int16_t width, char* field, uint8_t* status);
/* Time of day as HH:MM:SS.T (width 10), HH:MM:SS (8) or HH:MM (5). */
VQ34_API void TIME2ASCII(int32_t time, int16_t width, char* field, uint8_t* status);
/* '+'/'-' in column 0, then PTIM2ASCII of the magnitude in width - 1 columns; hours that do not fit
   fill the field with '>' or '<' (status 0). */
VQ34_API void DTIM2ASCII(int32_t dtim, int16_t format, int16_t width, char* field, uint8_t* status);
/* DATE from a date text of format 0..5 (fields of one or two digits; month names in any case). */
VQ34_API void ASCII2DATE(const char* text, int16_t length, int16_t format, int32_t* date, uint8_t* status);
/* Date text of format 0..5 at width 9 (with year) or 6 (without); DATE 0..36,524. */
VQ34_API void DATE2ASCII(int32_t date, int16_t width, int16_t format, char* field, uint8_t* status);
/* TS moved by a delta (|dt| <= 631,151,999) and wrapped into the cycle; -1 for invalid input. */
VQ34_API int32_t TSPLUSDT(int32_t ts, int32_t dt);
/* a - b the shorter way around the cycle, as a DTIM. */
VQ34_API int32_t CALCDELTIM(int32_t a, int32_t b);
/* a - b in tenths of a second (NaN when a pointer is null). */
VQ34_API double CALCDELXTM(const XTS* a, const XTS* b);
/* XTS to Unix time; (0, 0) for an invalid XTS or one beyond the 32-bit Unix range. */
VQ34_API void XTS2XUST(const XTS* xts, XUST* xust);
/* Unix time to XTS; (-1, 0) before 1 January 1972. */
VQ34_API void XUST2XTS(const XUST* xust, XTS* xts);
/* Short form of ASCII2PTIM. */
VQ34_API void ASC2PTIM(const char* text, int16_t length, int32_t* ptim, uint8_t* status);
/* Short form of ASCII2DTIM. */
VQ34_API void ASC2DTIM(const char* text, int16_t length, int32_t* dtim, uint8_t* status);
/* Short form of PTIM2ASCII. */
VQ34_API void PTIM2ASC(int32_t ptim, int16_t format, int16_t width, char* field, uint8_t* status);
/* Short form of DTIM2ASCII. */
VQ34_API void DTIM2ASC(int32_t dtim, int16_t format, int16_t width, char* field, uint8_t* status);
/* ASCII2TIME on the field at `position` (1-based) of `buffer`. */
VQ34_API void ASC2TIME(const char* buffer, int16_t position, int16_t length, int32_t* time, uint8_t* status);
/* TIME2ASCII into the field at `position` (1-based) of `buffer`. */
VQ34_API void TIME2ASC(int32_t time, int16_t width, char* buffer, int16_t position, uint8_t* status);
/* ASCII2DTIM on the field at `position` (1-based) of `buffer`. */
VQ34_API void ASC2DLTM(const char* buffer, int16_t position, int16_t length, int32_t* dtim, uint8_t* status);
/* DTIM2ASCII with format 0 (tenths shown) into the field at `position` (1-based) of `buffer`. */
VQ34_API void DLTM2ASC(int32_t dtim, int16_t width, char* buffer, int16_t position, uint8_t* status);
/* ASCII2DATE on the field at `position` (1-based) of `buffer`. */
VQ34_API void ASC2DATE(const char* buffer, int16_t position, int16_t length, int16_t format, int32_t* date,
                       uint8_t* status);
/* DATE2ASCII into the field at `position` (1-based) of `buffer`. */
VQ34_API void DATE2ASC(int32_t date, int16_t width, int16_t format, char* buffer, int16_t position,
                       uint8_t* status);
/* Same as CALCDELTIM. */
VQ34_API int32_t CALCDLTM(int32_t a, int32_t b);
/* VQ34_TIME_END */

/* ==== Numeric text conversions =========================================== */
/* VQ34_NUMERIC_BEGIN */
/* Numeric text fields: a pointer and a signed 16-bit length or width, blank-
   padded, never NUL-terminated; nothing is written outside the field.  The
   one-byte status is 0 on success and 1 on failure (bad length, width, base or
   point setting, null pointer, bad text); a failing formatter leaves its field
   untouched.  A number that does not fit fills its field with a marker and is
   not a failure: '>' too large, '<' too negative, '?' not-a-number or the
   integer bad value -2147483648 (VQ34_BAD_LONG), '-' / '+' the infinities.
   Bases are 2 .. 72 with the digits 0-9, A-Z, [\]^_`, a-z, {|}~ (values
   0 .. 71); in bases up to 36 lower-case letters read as upper-case ones.
   Short forms take a buffer and a 1-based start position (below 1: status 1,
   nothing done). */
#define VQ34_BAD_LONG (-2147483647 - 1)
/* Special-value classes of DSPECTYP/RSPECTYP and DSPECGET/RSPECGET. */
#define VQ34_SPEC_NAN 0
#define VQ34_SPEC_NEG_INF 1
#define VQ34_SPEC_POS_INF 2
#define VQ34_SPEC_FINITE 3

/* Signed integer from text in base 2..72 (leading blanks, optional sign; a field of '?' is -2147483648). */
VQ34_API void ASCII2LONG(const char* text, int16_t length, int16_t base, int32_t* value, uint8_t* status);
/* Unsigned integer from text in base 2..72 (every character a digit). */
VQ34_API void ASCII2UNSL(const char* text, int16_t length, int16_t base, uint32_t* value, uint8_t* status);
/* Right-aligned signed text with leading blanks in exactly `width` columns. */
VQ34_API void LONG2ASCII(int32_t value, int16_t width, int16_t base, char* field, uint8_t* status);
/* Right-aligned unsigned text with leading zeros in exactly `width` columns. */
VQ34_API void UNSL2ASCII(uint32_t value, int16_t width, int16_t base, char* field, uint8_t* status);
/* Decimal text in min(digits, maxwidth) columns; *count = digits needed (may be null). */
VQ34_API void USL2MINDA(uint32_t value, int16_t maxwidth, char* field, int16_t* count);
/* LONG2ASCII in base 10 without a status. */
VQ34_API void FORMATDEC(int32_t value, int16_t width, char* field);
/* ASCII2LONG in base 10; *status 0 on success, -1 on failure. */
VQ34_API void DECODEDEC(const char* text, int16_t length, int32_t* value, int16_t* status);
/* Decimal text (blanks, sign, digits, one point, E exponent; or all '?', '-' or '+') to a double. */
VQ34_API void ASCII2DUBL(const char* text, int16_t length, double* value, uint8_t* status);
/* As ASCII2DUBL, to a single (correctly rounded). */
VQ34_API void ASCII2REAL(const char* text, int16_t length, float* value, uint8_t* status);
/* Double as text: d 0..31 fixed point with the point in column d+1; d 33..95 E form with d-32 digits. */
VQ34_API void DUBL2ASCII(const double* value, int16_t width, int16_t d, char* field, uint8_t* status);
/* As DUBL2ASCII, for a single. */
VQ34_API void REAL2ASCII(const float* value, int16_t width, int16_t d, char* field, uint8_t* status);
/* Mantissa text of a double in base 2..72; status 1 also when a character did not fit. */
VQ34_API void DBL2MASCII(const double* value, int16_t base, int16_t length, char* field, int16_t* written, uint8_t* status);
/* Mantissa text of a single in base 2..72. */
VQ34_API void SGL2MASCII(const float* value, int16_t base, int16_t length, char* field, int16_t* written, uint8_t* status);
/* Double from mantissa text in base 2..72 (untouched on failure). */
VQ34_API void MASCII2DBL(int16_t base, int16_t length, const char* text, double* value, uint8_t* status);
/* Class of a double: VQ34_SPEC_* (a null pointer gives VQ34_SPEC_NAN). */
VQ34_API uint8_t DSPECTYP(const double* value);
/* Class of a single: VQ34_SPEC_*. */
VQ34_API uint8_t RSPECTYP(const float* value);
/* Stores the double of a class (quiet NaN, -inf, +inf, 0.0); other codes store nothing. */
VQ34_API void DSPECGET(uint8_t code, double* value);
/* Stores the single of a class; other codes store nothing. */
VQ34_API void RSPECGET(uint8_t code, float* value);
/* Masks every floating-point exception (denormal operand included) of the calling thread. */
VQ34_API void INI_SSRN(void);
/* ASCII2LONG on the field at buffer[position-1]. */
VQ34_API void ASC2LONG(const char* buffer, int16_t position, int16_t length, int16_t base, int32_t* value, uint8_t* status);
/* ASCII2UNSL on the field at buffer[position-1]. */
VQ34_API void ASC2UNSL(const char* buffer, int16_t position, int16_t length, int16_t base, uint32_t* value, uint8_t* status);
/* ASCII2DUBL on the field at buffer[position-1]. */
VQ34_API void ASC2DUBL(const char* buffer, int16_t position, int16_t length, double* value, uint8_t* status);
/* ASCII2REAL on the field at buffer[position-1]. */
VQ34_API void ASC2REAL(const char* buffer, int16_t position, int16_t length, float* value, uint8_t* status);
/* LONG2ASCII into the field at buffer[position-1]. */
VQ34_API void LONG2ASC(int32_t value, int16_t width, int16_t base, char* buffer, int16_t position, uint8_t* status);
/* UNSL2ASCII into the field at buffer[position-1]. */
VQ34_API void UNSL2ASC(uint32_t value, int16_t width, int16_t base, char* buffer, int16_t position, uint8_t* status);
/* DUBL2ASCII (value given directly) into the field at buffer[position-1]. */
VQ34_API void DUBL2ASC(double value, int16_t width, int16_t d, char* buffer, int16_t position, uint8_t* status);
/* REAL2ASCII (value given directly) into the field at buffer[position-1]. */
VQ34_API void REAL2ASC(float value, int16_t width, int16_t d, char* buffer, int16_t position, uint8_t* status);
/* USL2MINDA into the field at buffer[position-1] (note: position before the buffer). */
VQ34_API void USL2MNDA(uint32_t value, int16_t position, int16_t maxwidth, char* buffer, int16_t* count);
/* Same as FORMATDEC. */
VQ34_API void FORMDEC(int32_t value, int16_t width, char* field);
/* Same as DECODEDEC. */
VQ34_API void DECODDEC(const char* text, int16_t length, int32_t* value, int16_t* status);
/* VQ34_NUMERIC_END */

/* ==== Buffer and string utilities ======================================== */
/* VQ34_BUFFER_BEGIN */
/* Buffer and string helpers on fixed fields (not NUL-terminated).  Byte counts
   and lengths are signed 16-bit, word counts and shifts signed 32-bit; a count
   or length below 0 (or a null pointer) does nothing, and a comparison takes
   it as an empty field.  Moves are safe when the fields overlap.  Short forms
   take a buffer and a 1-based position (below 1: nothing is done).
   Comparisons return 0 equal, 1 first less, 2 first greater. */
/* Copies count bytes (memmove semantics). */
VQ34_API void MOVEBYTES(const void* source, int16_t count, void* destination);
/* Same as MOVEBYTES. */
VQ34_API void MOVBYTES(const void* source, int16_t count, void* destination);
/* MOVEBYTES between the fields at source[spos-1] and destination[dpos-1]. */
VQ34_API void MOVCHARS(const char* source, int16_t spos, int16_t count, char* destination, int16_t dpos);
/* Copies count 16-bit words. */
VQ34_API void MOVEWORDS(const void* source, int32_t count, void* destination);
/* Same as MOVEWORDS. */
VQ34_API void MOVEWRDS(const void* source, int32_t count, void* destination);
/* Copies min(slen, dlen) bytes; the rest of the destination is left as it was. */
VQ34_API void MOVETRUNC(const char* source, int16_t slen, char* destination, int16_t dlen);
/* MOVETRUNC on the fields at source[spos-1] and destination[dpos-1]. */
VQ34_API void MOVTRUNC(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos, int16_t dlen);
/* MOVETRUNC, then blanks the rest of a longer destination (all blanks when slen < 1). */
VQ34_API void MOVESPFILL(const char* source, int16_t slen, char* destination, int16_t dlen);
/* MOVESPFILL on the fields at source[spos-1] and destination[dpos-1]. */
VQ34_API void MOVSPFIL(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos, int16_t dlen);
/* Copies the non-blank characters upper-cased (at most dlen); *count = non-blanks of the whole source. */
VQ34_API void MOVESTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count);
/* Same as MOVESTRIP. */
VQ34_API void MOVSTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count);
/* Sets count bytes to ch. */
VQ34_API void FILLASCII(char* field, int16_t count, char ch);
/* FILLASCII on the field at buffer[position-1]. */
VQ34_API void FILLASC(char* buffer, int16_t position, int16_t count, char ch);
/* Fills the columns first..last (1-based, both included). */
VQ34_API void FILLBUFF(char* buffer, int16_t first, int16_t last, char ch);
/* Blanks count bytes at buffer[position-1]. */
VQ34_API void FILLSPAC(char* buffer, int16_t position, int16_t count);
/* Blanks count bytes. */
VQ34_API void BLANKBUFF(char* field, int16_t count);
/* Same as BLANKBUFF. */
VQ34_API void BLANKBUF(char* field, int16_t count);
/* 1 when every character is a blank (also for length 0), else 0. */
VQ34_API uint8_t ALLBLANKS(const char* field, int16_t length);
/* ALLBLANKS on the field at buffer[position-1]. */
VQ34_API uint8_t ALLBLANK(const char* buffer, int16_t position, int16_t length);
/* Byte comparison (signed bytes), trailing blanks insignificant. */
VQ34_API uint8_t COMPBYTES(const char* a, int16_t la, const char* b, int16_t lb);
/* Same as COMPBYTES. */
VQ34_API uint8_t COMPBYTE(const char* a, int16_t la, const char* b, int16_t lb);
/* Comparison ignoring every blank and the case of letters (national characters in the user's locale). */
VQ34_API uint8_t COMPCHARS(const char* a, int16_t la, const char* b, int16_t lb);
/* COMPCHARS on the fields at a[apos-1] and b[bpos-1]. */
VQ34_API uint8_t COMPCHAR(const char* a, int16_t apos, int16_t la, const char* b, int16_t bpos, int16_t lb);
/* Moves n words by s positions (s may be negative) and zeroes the vacated words. */
VQ34_API void SHIFTWORDS(void* array, int32_t n, int32_t s);
/* Same as SHIFTWORDS. */
VQ34_API void SHFTWRDS(void* array, int32_t n, int32_t s);
/* Removes leading and trailing white space of a NUL-terminated string in place. */
VQ34_API void trim_string(char* s);
/* Flushes stream; null: standard output and standard error down to the system. Returns 0 or fflush's result. */
VQ34_API int flush_io(void* stream);
/* True (1) when a list call's status allows the next call for more entries. */
VQ34_API int32_t OKNXTLST(int16_t status);
/* Line writer of COPYRIGHTMES: receives one NUL-terminated piece (puts fits). */
typedef int (*VQ34_LINE_WRITER)(const char* text);
/* Writes the title block and legal legend through output (title may be null: the library's name). */
VQ34_API void COPYRIGHTMES(VQ34_LINE_WRITER output, int16_t length, const char* title);
/* COPYRIGHTMES through puts. */
VQ34_API void COPY_RIGHT(int16_t length, const char* title);
/* The library's sleep(seconds) (suspends the calling thread), exported as
   sleep@VELQUOR34_LIBC, a version that never replaces the C library's sleep:
   call it as vq34_sleep. */
VQ34_API void vq34_sleep(uint32_t seconds);
#if defined(__GNUC__) && defined(__ELF__)
__asm__(".symver vq34_sleep, sleep@VELQUOR34_LIBC");
#endif
/* Version of the loaded library as "MAJOR.MINOR.PATCH" (a static text, never
   null). It may differ from VELQUOR34_VERSION_STRING, the version of the
   headers the program was built with. */
VQ34_API const char* vq34_version(void);
/* VQ34_BUFFER_END */

/* ==== Field values, occurrences and names ================================ */
/* VQ34_DATA_BEGIN */
/* ---- Field values ---- */
/* Record identifier and field tag (the layout of data type -2), as the
   multi-record calls take them. */
typedef struct DA_RECID_PAIR {
    int32_t recid;
    int32_t ftag;
} DA_RECID_PAIR;

/* Reads `count` fields of one record into the value buffer `values`, value i
   in data type types[i] (DA_DT_*), packed by the value-buffer rule; *done gets
   the number read. Record-pointer values come back with the server index;
   variable-text values (-22..-24) need `text`/`length` set beforehand. */
VQ34_API void RDBVALS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* values,
                      int16_t* done, ERRBLOCK* eb);
/* Writes `count` fields of one record from a value buffer; record-pointer
   values must name records on the record's server (-1003 otherwise). The
   buffer is given back as it was. A count below 1 does nothing. */
VQ34_API void WDBVALS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* values,
                      int16_t* done, ERRBLOCK* eb);
/* Reads `count` fields of any records of one server (-1003 when the pairs
   name different servers; the pairs are left as given). */
VQ34_API void MRDBVALS(int16_t count, const DA_RECID_PAIR* pairs, const int16_t* types, void* values, int16_t* done,
                       ERRBLOCK* eb);
/* Writes `count` fields of any records of one server. */
VQ34_API void MWDBVALS(int16_t count, const DA_RECID_PAIR* pairs, const int16_t* types, void* values, int16_t* done,
                       ERRBLOCK* eb);
/* As RDBVALS, value i at its own address ptrs[i] (no packing). The error
   block is preset to -71 (no reply obtained). */
VQ34_API void RDBDATA(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* const* ptrs,
                      int16_t* done, ERRBLOCK* eb);

/* ---- One field in a fixed type ---- */
/* Reads a field as a 16-bit integer. */
VQ34_API void DB2SHRT(int32_t recid, int32_t ftag, int16_t* value, ERRBLOCK* eb);
/* Reads a field as a 32-bit integer. */
VQ34_API void DB2LONG(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/* Reads a field as a 32-bit float. */
VQ34_API void DB2REAL(int32_t recid, int32_t ftag, float* value, ERRBLOCK* eb);
/* Reads a field as a 64-bit float. */
VQ34_API void DB2DUBL(int32_t recid, int32_t ftag, double* value, ERRBLOCK* eb);
/* Reads a field as a TIME (tenths of a second since midnight). */
VQ34_API void DB2TIME(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/* Reads a field as an XTS. */
VQ34_API void DB2XTIM(int32_t recid, int32_t ftag, XTS* value, ERRBLOCK* eb);
/* Reads a record-pointer field; an identifier above 0 gets the record's server index. */
VQ34_API void DB2REID(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/* Reads a record-and-field pointer field. */
VQ34_API void DB2IDFT(int32_t recid, int32_t ftag, DA_RECID_PAIR* value, ERRBLOCK* eb);
/* Reads a character field into `buffer` of `size` bytes (blank-padded, no NUL). */
VQ34_API void DB2CHBF(int32_t recid, int32_t ftag, char* buffer, int16_t size, ERRBLOCK* eb);
/* Writes a 16-bit integer. */
VQ34_API void SHRT2DB(int32_t recid, int32_t ftag, int16_t value, ERRBLOCK* eb);
/* Writes a 32-bit integer. */
VQ34_API void LONG2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/* Writes a float (sent as a double). */
VQ34_API void REAL2DB(int32_t recid, int32_t ftag, float value, ERRBLOCK* eb);
/* Writes a float given by address. */
VQ34_API void REALADD2DB(int32_t recid, int32_t ftag, const float* value, ERRBLOCK* eb);
/* Writes a 64-bit float. */
VQ34_API void DUBL2DB(int32_t recid, int32_t ftag, double value, ERRBLOCK* eb);
/* Writes a 64-bit float given by address. */
VQ34_API void DUBLADD2DB(int32_t recid, int32_t ftag, const double* value, ERRBLOCK* eb);
/* Writes a TIME. */
VQ34_API void TIME2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/* Writes an XTS. */
VQ34_API void XTIM2DB(int32_t recid, int32_t ftag, const XTS* value, ERRBLOCK* eb);
/* Writes a record pointer; it must name a record on the record's server
   (-1003 with both indexes otherwise). */
VQ34_API void REID2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/* Writes a record-and-field pointer. */
VQ34_API void IDFT2DB(int32_t recid, int32_t ftag, const DA_RECID_PAIR* value, ERRBLOCK* eb);
/* Writes `length` characters to a character field. */
VQ34_API void CHBF2DB(int32_t recid, int32_t ftag, const char* buffer, int16_t length, ERRBLOCK* eb);

/* ---- Occurrences (repeated fields) ---- */
/* Occurrence buffers hold the values of one data type one after another,
   each taking the type's size with no alignment between them (a character
   type of n characters takes n bytes, plus one when n is odd). */
/* Reads occurrences first..last of a field into `buffer`; *done gets the number read. */
VQ34_API void RDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                      int16_t* done, ERRBLOCK* eb);
/* Writes occurrences first..last from `buffer` (given back unchanged). */
VQ34_API void WDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                      int16_t* done, ERRBLOCK* eb);
/* As RDBOCCS with one error block per occurrence in `occ_eb` (room for last - first + 1). */
VQ34_API void IRDBOCCS(int32_t recid, int32_t ftag, int16_t type, int16_t first, int16_t last, void* buffer,
                       char option, int16_t* done, ERRBLOCK* occ_eb, ERRBLOCK* eb);
/* As WDBOCCS with one error block per occurrence. */
VQ34_API void IWDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                       char option, int16_t* done, ERRBLOCK* occ_eb, ERRBLOCK* eb);
/* Reads occurrences with one data type and one value address per occurrence. */
VQ34_API void XRDBOCCS(int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
                       void* const* ptrs, char option, int16_t* done, ERRBLOCK* occ_status, ERRBLOCK* eb);
/* Writes occurrences with one data type and one value address per occurrence. */
VQ34_API void XWDBOCCS(int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
                       void* const* ptrs, char option, int16_t* done, ERRBLOCK* occ_status, ERRBLOCK* eb);
/* Reads the same occurrence range of `count` fields, field i into buffers[i] in types[i]. */
VQ34_API void MRDBOCCS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
                       int16_t last, void* const* buffers, int16_t* done, int16_t* field_out, ERRBLOCK* eb);
/* Writes the same occurrence range of `count` fields; returns eb->code. */
VQ34_API int32_t MWDBOCCS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
                          int16_t last, void* const* buffers, int16_t* done, int16_t* field_out, ERRBLOCK* eb);
/* Inserts n occurrences (value i in types[i] at ptrs[i]); -21 on servers
   below protocol version 7; otherwise 0, or 1 when the call failed. */
VQ34_API int32_t INSOCCS(int32_t recid, int32_t ftag, int16_t n, const int32_t* values32, const int16_t* types,
                         int32_t a_value, int32_t b_value, void* const* ptrs, int16_t* out1, int16_t* out2,
                         int16_t* out3, ERRBLOCK* eb);
/* Deletes occurrences first..last of a field. */
VQ34_API void DELOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t* done, ERRBLOCK* eb);

/* ---- Names, record identifiers and field tags ---- */
/* Identifier of the record named by `name` (`length` characters, no NUL
   needed), from the first server of the thread's search list (else of the
   table) that knows it, with that server's index; -1 if none does. */
VQ34_API int32_t NAME2RECID(const char* name, int16_t length);
/* Identifier of a NUL-terminated name on one server (0 = the default), as
   the server gives it (no server index); -1 on failure or not connected. */
VQ34_API int32_t DaExtNameToRecordId(int16_t server_index, const char* name);
/* Asks every connected server for a NUL-terminated name; stores the first
   `capacity` identifiers (with their server index) and returns how many
   servers know the name (may exceed `capacity`). */
VQ34_API int32_t DaExtNameToRecordIds(const char* name, int32_t capacity, int32_t* ids);
/* Identifiers of `count` NUL-terminated names on the default server, with its
   index; every entry -1 when the call fails; untouched if not connected. */
VQ34_API void NAMES2RECIDS(int32_t count, const char* const* names, int32_t* ids);
/* Searches the servers for a record name: *recid with the server index and
   code 0, arg2 = server index; else code -3, arg1 = servers visited. */
VQ34_API void DECODNAM(const char* name, int16_t length, int32_t* recid, ERRBLOCK* eb);
/* As DECODNAM for an alias name; both identifiers get the server index. */
VQ34_API void DECODALIASNAM(const char* name, int16_t length, int32_t* recid, int32_t* recid2, ERRBLOCK* eb);
/* Searches the servers for "record.field": identifier and field tag. */
VQ34_API void DECODRAF(const char* name, int16_t length, int32_t* recid, int32_t* ftag, ERRBLOCK* eb);
/* As DECODRAF for an alias name. */
VQ34_API void DECODALIASRAF(const char* name, int16_t length, int32_t* recid, int32_t* ftag, ERRBLOCK* eb);
/* Searches the servers for a name: identifier, field tag and a third value (the server's). */
VQ34_API void DECON2F(const char* name, int16_t length, int32_t* recid, int32_t* ftag, int32_t* third, ERRBLOCK* eb);
/* Field tag of a field-tag name on the default server; returns eb->code. */
VQ34_API int32_t DECODFT(const char* name, int16_t length, int32_t* ftag, ERRBLOCK* eb);
/* Field tag of a field-tag name on the default server; 0 on failure. */
VQ34_API int32_t FTNAME2FT(const char* name, int16_t length);
/* Record identifier (with the default server's index) and two values of a history identifier. */
VQ34_API void DECODEH34ID(int32_t history_id, int32_t* recid, int32_t* value, int16_t* value16, ERRBLOCK* eb);
/* Asks the server of `recid` to check `recid2` against it; returns `eb`. */
VQ34_API ERRBLOCK* CHRECID(int32_t recid, int32_t recid2, ERRBLOCK* eb);
/* Identifier of the record's definition record (with the server index); 0 on failure. */
VQ34_API int32_t DEFINID(int32_t recid);
/* Largest record identifier of the default server (no server index); 0 on failure. */
VQ34_API int32_t RECIDMAX(void);
/* Name of a record: 24-character block (GETNAMDB) or 256 (_LNAME) into `name`,
   the server's status into *status. *recid stays as given when the record has
   a name, becomes 0 when it has none or the call fails. Returns 0 on success,
   else the failure status (-1000 .. -1002, also the thread's last error). */
VQ34_API int32_t GETNAMDB(int32_t* recid, char* name, int16_t* status);
/* GETNAMDB with 256-character names. */
VQ34_API int32_t GETNAMDB_LNAME(int32_t* recid, char* name, int16_t* status);
/* Field-tag name block (30 bytes; _LNAME 262) of a field of a record; 0 on success. */
VQ34_API int32_t GETFTDB(int32_t recid, int32_t ftag, char* block, int16_t* status);
/* GETFTDB with long names. */
VQ34_API int32_t GETFTDB_LNAME(int32_t recid, int32_t ftag, char* block, int16_t* status);
/* Record and field names block (55 bytes; _LNAME 519); 0 on success. */
VQ34_API int32_t GETNMFDB(int32_t recid, int32_t ftag, char* block, int16_t* status);
/* GETNMFDB with long names. */
VQ34_API int32_t GETNMFDB_LNAME(int32_t recid, int32_t ftag, char* block, int16_t* status);
/* Three names block (74 bytes; _LNAME 770); 0 on success. */
VQ34_API int32_t GETN2FDB(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status);
/* GETN2FDB with long names. */
VQ34_API int32_t GETN2FDB_LNAME(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status);
/* Field names of a record: the server's answer copied into every array given
   (field tags, bytes, 24-character name blocks, 16-bit values, trailing
   value); the arrays must hold as many entries as the record has fields.
   `unused` is not sent. 0 on success. */
VQ34_API int32_t GETFLDNAMS(int32_t* recid, int32_t a, const uint8_t* list, int32_t list_len, int32_t b, int32_t c,
                            int32_t d, int32_t unused, int32_t* ftags, uint8_t* bytes, char* names, int16_t* list16,
                            int32_t* tail);
/* GETFLDNAMS with 256-character name blocks. */
VQ34_API int32_t GETFLDNAMS_LNAME(int32_t* recid, int32_t a, const uint8_t* list, int32_t list_len, int32_t b,
                                  int32_t c, int32_t d, int32_t unused, int32_t* ftags, uint8_t* bytes, char* names,
                                  int16_t* list16, int32_t* tail);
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

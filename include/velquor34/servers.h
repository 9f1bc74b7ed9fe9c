/*
 * velquor34/servers.h - Library start and stop, the server table, server records and selection, the allocator.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_SERVERS_H
#define VELQUOR34_SERVERS_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_SERVERS_H */

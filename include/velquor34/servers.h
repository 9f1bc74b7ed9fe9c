/**
 * @file
 * @brief Library start and stop, the server table, server records and selection, the allocator.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_servers
 */
#ifndef VELQUOR34_SERVERS_H
#define VELQUOR34_SERVERS_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup vq34_servers Library start and stop, server table and selection
 * @brief Starting and stopping the library, adding servers, choosing the thread's
 * servers, describing the table, and the allocator of all memory that crosses the interface.
 *
 * The library talks to up to 1023 database servers at once, each an entry of
 * one table shared by all threads and ordered by server index (1..1023).
 * Servers are added with DaAddServer() (a configuration line, described in
 * docs/configuration.md) or DaAddServerById(), or from the configuration
 * file ($TARVOKRPC, else "TARVOKRPC.CFG") that DaInitialize(1) reads. There
 * is no call to remove one server: the table is cleared when the library
 * stops.
 *
 * Each thread has a default server (used by calls whose record identifier
 * names no server), a current server (the one the latest call went to) and an
 * optional search list (the servers that the name look-ups and DaEnumServers()
 * visit; without one, the whole table).
 *
 * @par Thread safety
 * Any thread. The default server, current server and search list are the
 * calling thread's own. Start and stop counting is serialised by one lock. The
 * server table has one lock, held only for look-ups and changes of the table,
 * never while a server is connected: DaAddServer() (and DaAddServerById())
 * reserve the new index and alias, connect without the lock and then add the
 * entry, and DaSelectServer() connects without it, so calls to other servers
 * go on while a hand-shake waits. Entries are
 * reference-counted: a thread that still uses a server when the table is
 * cleared keeps it alive until its call returns.
 *
 * @par Memory
 * DaGetServersSummary() hands out an array that the caller frees with
 * DaFree(). Every other call here works in the caller's memory.
 * @{
 */

/* ==== Server records ==================================================== */

/* Option bits of DA_SERVER_ID.option_bits. */
/** @brief Option bit of DA_SERVER_ID::option_bits: /NOLOG (no log lines). */
#define DA_OPT_NOLOG 1
/** @brief Option bit: /NOERR (no error lines in the log). */
#define DA_OPT_NOERR 2
/** @brief Option bit: /NOMSG (no message lines in the log). */
#define DA_OPT_NOMSG 4
/** @brief Option bit: /STDERR (error lines also to standard error). */
#define DA_OPT_STDERR 8
/** @brief Option bit: /NEWLOG (the log file starts afresh at its next line). */
#define DA_OPT_NEWLOG 16
/** @brief Option bit: /FATAL (a failed connection fails the add). */
#define DA_OPT_FATAL 32

/**
 * @brief Server identity record (DaAddServerById(), DaLookupServerId(), DaCompareServerIds()).
 *
 * Text members are NUL-terminated when shorter than their field.
 */
typedef struct DA_SERVER_ID {
    int32_t reserved;          /**< Not read by the library. */
    char host_name[81];        /**< Host name (at most 80 characters). */
    char service_name[81];     /**< TCP service name, used when `group` is below 1. */
    int16_t port;              /**< TCP port; 0 = not given (the host's port mapper is asked). */
    int32_t group;             /**< Server group number; below 1 = not given. */
    char alias[128];           /**< Alias (empty = none). */
    char gmt_offset[16];       /**< Delta-time text, NUL-terminated when shorter. */
    uint32_t option_bits;      /**< DA_OPT_* bits. */
    /**@{*/
    /** Option values, 0 = not given: /R=, /I=, /T= (call time-out, s), /S= (start parameter),
        /V= (program version), /P= (program number), /SERVERINDEX=. */
    int32_t opt_r, opt_i, opt_t, opt_s, opt_v, opt_p, opt_server_index;
    /**@}*/
} DA_SERVER_ID;

/* Part-mask bits of DA_SERVER_INFO (0 = all). */
/** @brief Part-mask bit of DA_SERVER_INFO::mask: DA_SERVER_INFO::identity. */
#define DA_INFO_IDENTITY 1
/** @brief Part-mask bit: DA_SERVER_INFO::host_name. */
#define DA_INFO_HOST 2
/** @brief Part-mask bit: DA_SERVER_INFO::alias. */
#define DA_INFO_ALIAS 4
/** @brief Part-mask bit: DA_SERVER_INFO::state. */
#define DA_INFO_STATE 8
/** @brief Part-mask bit: DA_SERVER_INFO::word1. */
#define DA_INFO_WORD1 16
/** @brief Part-mask bit: DA_SERVER_INFO::word2 and DA_SERVER_INFO::word3. */
#define DA_INFO_WORDS23 32
/** @brief Every part (a mask of 0 means the same). */
#define DA_INFO_ALL 63

/** @brief Server information record (588 bytes): DaGetServerInfo(), DaGetServerList(), DaEnumServers(). */
typedef struct DA_SERVER_INFO {
    int32_t size;              /**< The caller's (the enumerating calls set it to the record's size). */
    int32_t mask;              /**< The caller's; 0 is taken as DA_INFO_ALL. Parts not asked for are left alone. */
    int16_t server_index;      /**< Always filled. */
    DA_SERVER_ID identity;     /**< Only host, service, port and group are filled. */
    char host_name[81];        /**< Host name, NUL-terminated. */
    char alias[129];           /**< Alias, NUL-terminated (empty = none). */
    int32_t state;             /**< 1 connected, 2 not connected. */
    int32_t word1;             /**< First reporting word (initially -1). */
    int32_t word2;             /**< Second reporting word (initially 0). */
    int32_t word3;             /**< Third reporting word (initially 0). */
} DA_SERVER_INFO;

/* Role bits of DA_SERVER_SUMMARY.roles. */
/** @brief Role bit of DA_SERVER_SUMMARY::roles: the calling thread's default server. */
#define DA_ROLE_DEFAULT 1
/** @brief Role bit: the calling thread's current server. */
#define DA_ROLE_CURRENT 2

/** @brief Server summary record (104 bytes): DaGetServersSummary(). */
typedef struct DA_SERVER_SUMMARY {
    int32_t size;              /**< 104. */
    int16_t server_index;      /**< Server index. */
    char host_name[81];        /**< Host name, NUL-terminated. */
    int32_t round_trip_ms;     /**< 0 if not connected. */
    int16_t callback_status;   /**< 1 when the connection has its callback service (asynchronous requests), else 0. */
    int32_t state;             /**< 1 connected, 2 not connected (also when the round trip failed). */
    int16_t roles;             /**< DA_ROLE_* bits. */
} DA_SERVER_SUMMARY;

/**
 * @brief Callback of DaEnumServers(): return non-zero to go on.
 *
 * `info` is a record filled for the visited server (valid during the call
 * only); `user` is the pointer given to DaEnumServers(). The routine must not
 * throw.
 */
typedef int32_t (*DA_ENUM_CALLBACK)(DA_SERVER_INFO* info, void* user);

/**
 * @brief Shutdown callback (Velquor34Init(), Velquor34RegisterShutdownCallback()):
 * the argument is the index of the server that announced its shutdown.
 */
typedef void (*DA_SHUTDOWN_CALLBACK)(int32_t server_index);

/* ==== Library start and stop, server table and selection =============== */
/* VQ34_SERVERS_BEGIN */
/**
 * @brief Starts the library (first call) or counts one more start.
 *
 * The first start reads the XML configuration file (RPC time-out and host
 * ports), starts the RPC layer and clears the server table; with a non-zero
 * flag it then reads the configuration file ($TARVOKRPC, else "TARVOKRPC.CFG"
 * in the current directory), whose every line goes through DaAddServer(). A
 * missing file is no error; the first failing line stops the reading and
 * leaves the table empty. Later calls only count. Every successful call needs
 * one DaRelease() or DaShutdown().
 *
 * @param[in] read_config Non-zero: read the configuration file at the first start.
 * @return 1 success; 0 failure: the RPC layer could not start (nothing is
 *         counted), or the configuration file could not be read or has a bad
 *         line (the start is counted all the same).
 * @par Thread safety
 * Serialised with the other start and stop calls; the file's servers are
 * connected one after another inside the call.
 */
VQ34_API int32_t DaInitialize(int32_t read_config);
/**
 * @brief Sets the default program version and the client version sent to servers,
 * then DaInitialize(read_config).
 * @param[in] read_config    As for DaInitialize().
 * @param[in] default_version Program version for servers whose line gives no /V= (initially 5).
 * @param[in] client_version Client version sent to each server at connection (initially 5001).
 * @return As DaInitialize().
 */
VQ34_API int32_t DaInitializeSpecifiedServer(int32_t read_config, int32_t default_version, int32_t client_version);
/**
 * @brief Gives one start back: above 1 the new count, at 1 stops the library (0), at 0 gives 0.
 * @return The new start count (0 when the library stopped or was not started).
 */
VQ34_API int32_t DaRelease(void);
/**
 * @brief Gives one start back; the last one stops the library (connections ended,
 * server table cleared, shutdown callbacks discarded).
 *
 * Stopping wakes the background connection thread and waits up to 30 s for
 * it, ends each live connection with an end call (bounded by the call
 * time-out), and drops the calling thread's search list. Calls made after the
 * stop fail with -1001 until servers are added again. At a count of 0 nothing
 * happens.
 * @return Always 1.
 * @par Thread safety
 * Other threads may still be calling: their calls end normally or fail with
 * -1001; the server entries they hold are freed when they let go of them.
 */
VQ34_API int32_t DaShutdown(void);
/**
 * @brief The start count (DaInitialize() calls not yet given back).
 * @return The start count, 0 when the library is not started.
 */
VQ34_API int32_t DaGetReferenceCount(void);
/**
 * @brief DaInitialize(1).
 * @return As DaInitialize().
 */
VQ34_API int32_t INISETC(void);
/**
 * @brief DaShutdown().
 * @return Always 1.
 */
VQ34_API int32_t ENDSETC(void);
/**
 * @brief Registers `callback` (may be null) as a shutdown callback bound to no
 * thread, then INISETC().
 * @param[in] callback Routine to run when a server announces its shutdown (see
 *                     Velquor34RegisterShutdownCallback()); may be null.
 * @return As DaInitialize().
 */
VQ34_API int32_t Velquor34Init(DA_SHUTDOWN_CALLBACK callback);

/**
 * @brief Adds a server from a configuration line and connects it (an unreachable
 * server is added all the same, unless /FATAL).
 *
 * The line reads `<host> <group-number | tcp-service-name> [/OPTION[=value] ...]`
 * (options /PORT=, /NODE=, /SERVERINDEX=, /ALIAS=, /GMTOFFSET=, /NOLOG, /NOERR,
 * /NOMSG, /STDERR, /NEWLOG, /FATAL, /T=, /S=, /I=, /R=, /V=, /P=; see
 * docs/configuration.md). Without a server index the new server gets the
 * highest index in use + 1. The process's user identity is taken first. The
 * new server is made the thread's default and current server while it is
 * connected; afterwards the thread's default server is the one it had before
 * (the new server when the table was empty). An unconnected server is retried
 * by the background thread every 15 seconds. Before DaInitialize() no
 * connection can be made.
 *
 * @param[in]  config_line The configuration line, NUL-terminated (at most 511
 *                         characters, trailing blanks not counted). Null counts as an empty line.
 * @param[out] eb          May be null. 0 (with `arg1`, `arg2` 0) on success, else the reason.
 * @return The new server's index, 0 on failure.
 * @par Statuses left in the error block
 * - -1025 no user identity could be established.
 * - -1010, -1016..-1022, -1024: the line cannot be used (#DA_CONFIG_LINE_ERROR and its kin).
 * - -1011 index outside 1..1023 (`arg1` 1, `arg2` 1023); -1012 index in use
 *   (`arg1` the index); -1015 alias in use (`arg1` the server that has it).
 * - -1009 out of memory.
 * - With /FATAL, a failed connection's reason (-1014, -1025, -1056), `arg1` and `arg2` 0;
 *   the server is not added.
 * @par Thread safety
 * Connects without holding the server table's lock (see @ref vq34_servers);
 * the whole hand-shake is bounded by one call time-out.
 */
VQ34_API int32_t DaAddServer(const char* config_line, ERRBLOCK* eb);
/**
 * @brief Adds a server described by an identity record; without `force` an existing
 * server of the same identity (DaCompareServerIds()) is returned instead.
 *
 * The record is turned into a configuration line (host and group, else host
 * and service; port, alias, GMT offset, option bits and non-zero option
 * values) for DaAddServer(). A text field that holds what the line would read
 * as a separator or an option mark is refused rather than passed on.
 *
 * @param[in]  identity The server (must not be null).
 * @param[in]  force    Non-zero: add even when a server of the same identity exists.
 * @param[out] eb       May be null. Cleared first; the statuses of DaAddServer(), and
 *                      -1010 for a null record or a host name (or GMT offset text)
 *                      holding a blank, tab, line break, comma or '/'; -1018 for such
 *                      a service name (when the group is below 1); -1022 for an alias
 *                      holding '/' or a line break.
 * @return The index (of the new or the existing server), 0 on failure.
 * @par Thread safety
 * As DaAddServer().
 */
VQ34_API int32_t DaAddServerById(const DA_SERVER_ID* identity, int32_t force, ERRBLOCK* eb);
/**
 * @brief Index of the server with that alias (trimmed, any case), 0 if none.
 * @param[in] alias NUL-terminated alias; empty, over 128 characters or null finds nothing.
 * @return Server index, or 0.
 */
VQ34_API int32_t DaLookupAlias(const char* alias);
/**
 * @brief Index of the first server with the same host name and group, 0 if none.
 * @param[in] identity Only `host_name` and `group` are compared (as DaCompareServerIds()); null finds nothing.
 * @return Server index, or 0.
 */
VQ34_API int32_t DaLookupServerId(const DA_SERVER_ID* identity);
/**
 * @brief Copies the server's alias into `alias` (at least 129 bytes, NUL-terminated);
 * *status 0, or 3 (empty text) when there is no such server.
 * @param[in]  index  Server index.
 * @param[out] alias  May be null. Buffer of at least 129 bytes: the alias (empty when none).
 * @param[out] status May be null. 0 found, 3 no such server.
 */
VQ34_API void DaGetAliasByServerId(int16_t index, char* alias, int16_t* status);
/**
 * @brief 1 when both host names are equal (case-sensitive) and both group words are equal.
 * @param[in] a First identity (null gives 0).
 * @param[in] b Second identity (null gives 0).
 * @return 1 same server, else 0.
 */
VQ34_API int32_t DaCompareServerIds(const DA_SERVER_ID* a, const DA_SERVER_ID* b);
/**
 * @brief Clears the server's disabled flag; 1 if the server exists, else 0.
 * @param[in] index Server index.
 * @return 1 if the server exists, else 0.
 */
VQ34_API int32_t DaEnableServer(int16_t index);
/**
 * @brief Sets the server's disabled flag (DaSelectServer refuses it); 1 if it exists, else 0.
 *
 * Only DaSelectServer() (-1008) and DaSetDefaultServer() (reports -1008)
 * look at the flag; other calls still reach the server.
 * @param[in] index Server index.
 * @return 1 if the server exists, else 0.
 */
VQ34_API int32_t DaDisableServer(int16_t index);

/**
 * @brief Makes a server the calling thread's current server: 65534 its default,
 * 65535 nothing (1).  1 on success, 0 when there is no such server.
 *
 * The current server changes again with the thread's next database call (the
 * call's record names its server).
 * @param[in] index Server index, or #DA_SERVER_DEFAULT_AS_CURRENT (65534), or
 *                  #DA_SERVER_UNCHANGED (65535).
 * @return 1 on success (always for 65535), 0 when there is no such server (or no default server).
 */
VQ34_API int32_t DaSetCurrentServer(uint16_t index);
/**
 * @brief Makes a server the thread's default and current server.  1 if it exists
 * (eb, may be null: -1008 disabled, -1002 not connected, else 0), 0 if not.
 * @param[in]  index Server index.
 * @param[out] eb    May be null. Cleared (0, 0, 0), then -1008 when the server is
 *                   disabled, else -1002 (`arg1` the index) when it is not connected;
 *                   the server becomes the default all the same. Left cleared when
 *                   there is no such server.
 * @return 1 if the server exists, 0 if not.
 */
VQ34_API int32_t DaSetDefaultServer(int16_t index, ERRBLOCK* eb);
/**
 * @brief DaSetDefaultServer(); always 1.
 * @param[in]  index Server index.
 * @param[out] eb    May be null. As DaSetDefaultServer().
 * @return Always 1.
 */
VQ34_API int32_t SET_DEFAULT_NODE(int16_t index, ERRBLOCK* eb);
/**
 * @brief Makes the server with that alias the thread's default and current server; 1 or 0.
 * @param[in] alias NUL-terminated alias (trimmed, any case); null finds nothing.
 * @return 1 found, 0 no such alias.
 */
VQ34_API int32_t SET_DEFAULT_ALIAS(const char* alias);
/**
 * @brief Copies the default server's alias into `buffer` (at least 129 bytes):
 * `buffer`, or null (empty text) when there is none.
 * @param[out] buffer Buffer of at least 129 bytes: the alias, NUL-terminated (empty
 *                    when the server has none or there is no default server).
 * @return @p buffer, or null when there is no default server or @p buffer is null.
 *         The text stays the caller's.
 */
VQ34_API char* GET_DEFAULT_ALIAS(char* buffer);
/**
 * @brief Selects a server for the thread (connecting it if needed; its search list
 * becomes that server alone).  The status, also put into `eb` (may be null):
 * 0, -1001 no such server, -1008 disabled, -1002 not connected, -1009.
 *
 * A server that is not connected (or lost) is connected first and its round
 * trip measured. When the server is connected afterwards it becomes the
 * thread's default server and the thread's search list holds it alone.
 * @param[in]  index Server index.
 * @param[out] eb    May be null. `code` the status, `arg1` the server's index (0
 *                   when there is no such server), `arg2` 0.
 * @return 0 selected; -1001 no such server; -1008 disabled; -1002 not connected
 *         (the attempt failed, or another thread is connecting it); -1009 out of memory.
 * @par Thread safety
 * Connects without holding the server table's lock (see @ref vq34_servers);
 * the whole hand-shake is bounded by one call time-out.
 */
VQ34_API int32_t DaSelectServer(int16_t index, ERRBLOCK* eb);
/**
 * @brief Replaces the thread's search list when every index names a server (1);
 * else 0 and the old list stays.  *processed (may be null): indexes looked
 * at, the failing one included.  A count of 0 drops the list.
 * @param[in]  indexes   `count` server indexes, in the order the look-ups visit them.
 * @param[in]  count     Number of indexes; 0 drops the list (result 1); below 0 gives 0.
 * @param[out] processed May be null. Indexes looked at, the failing one included (0 for a count of 0).
 * @return 1 list replaced (or dropped), 0 otherwise (an unknown index, null @p indexes, no memory).
 */
VQ34_API int32_t DaSetSearchList(const int16_t* indexes, int32_t count, int32_t* processed);
/**
 * @brief Copies up to `capacity` indexes of the thread's search list (else of the
 * whole table) and returns the list's (else the table's) length.
 * @param[out] indexes  May be null (nothing is copied). Room for @p capacity indexes.
 * @param[in]  capacity Number of indexes @p indexes can hold.
 * @return The length of the thread's search list, else the number of servers in the table
 *         (may exceed @p capacity).
 */
VQ34_API int32_t DaGetSearchList(int16_t* indexes, int32_t capacity);
/** @brief Drops the thread's search list (the look-ups then visit the whole table). */
VQ34_API void DaResetSearchList(void);

/**
 * @brief Fills `info` by its part mask for a server (-2 the default, -1 the
 * current); 1, or 0 if there is no such server.
 * @param[in]     index Server index, #DA_INFO_DEFAULT_SERVER (-2) or #DA_INFO_CURRENT_SERVER (-1).
 * @param[in,out] info  Must not be null. The caller sets `mask` (DA_INFO_* bits, 0 = all);
 *                      `server_index` and the parts asked for are filled, the rest left alone.
 * @return 1, or 0 if there is no such server (or @p info is null).
 */
VQ34_API int32_t DaGetServerInfo(int16_t index, DA_SERVER_INFO* info);
/**
 * @brief Calls `callback` for each server of the thread's search list (else of the
 * table) while it returns non-zero, with the server made current and
 * default during the call.  Returns the number of calls made.
 *
 * The callback may make database calls with server index 0: they go to the
 * visited server. The thread's current and default servers are put back
 * afterwards.
 * @param[in] mask     Part mask of the records handed to the callback (0 = all).
 * @param[in] callback Called once per server, in index (or search-list) order; null makes no call.
 * @param[in] user     Passed to the callback unchanged.
 * @return The number of callback calls made (0 for a null callback).
 * @par Thread safety
 * The servers are taken from a snapshot (the table's lock is not held while the
 * callback runs); a server added meanwhile is not visited.
 */
VQ34_API int32_t DaEnumServers(int32_t mask, DA_ENUM_CALLBACK callback, void* user);
/**
 * @brief Fills up to `capacity` information records, one per server; the number filled.
 * @param[in]  mask     Part mask (0 = all).
 * @param[out] list     Room for @p capacity records (null gives 0).
 * @param[in]  capacity Number of records @p list can hold (below 1 gives 0).
 * @return The number of records filled (servers of the thread's search list, else of the table).
 */
VQ34_API int32_t DaGetServerList(int32_t mask, DA_SERVER_INFO* list, int32_t capacity);
/**
 * @brief Allocates and fills one summary record per server (free with DaFree); 1,
 * or 0 when an argument is null or memory runs out.
 *
 * The servers are those of the thread's search list, else of the table. For a
 * connected server the round trip is measured (one remote call each; a failed
 * measurement reports the server as not connected).
 * @param[out] summaries Must not be null. A new array of `*count` records, or null when the
 *                       table is empty. The caller owns it and frees it with DaFree().
 * @param[out] count     Must not be null. Number of records filled.
 * @return 1, or 0 when an argument is null or memory runs out (nothing is handed out).
 */
VQ34_API int32_t DaGetServersSummary(DA_SERVER_SUMMARY** summaries, int16_t* count);

/**
 * @brief The allocator of all memory that crosses the library boundary.
 * @param[in] size Bytes to allocate.
 * @return A new block (free it with DaFree()), or null when memory runs out.
 */
VQ34_API void* DaMalloc(size_t size);
/**
 * @brief Zero-filled allocation of count * size bytes (null on overflow).
 * @param[in] count Number of elements.
 * @param[in] size  Size of one element.
 * @return A new zero-filled block (free it with DaFree()), or null.
 */
VQ34_API void* DaCalloc(size_t count, size_t size);
/**
 * @brief Resizes a block of DaMalloc/DaCalloc.
 * @param[in] pointer A block of DaMalloc(), DaCalloc() or DaRealloc(), or null (then as DaMalloc()).
 * @param[in] size    New size in bytes.
 * @return The resized block (the old pointer is then invalid), or null when memory
 *         runs out (the old block stays valid).
 */
VQ34_API void* DaRealloc(void* pointer, size_t size);
/**
 * @brief Frees memory handed out by the library (null is ignored).
 * @param[in] pointer A block from DaMalloc(), DaCalloc(), DaRealloc() or a call that hands
 *                    out memory (DaGetServersSummary()); null is ignored.
 */
VQ34_API void DaFree(void* pointer);
/**
 * @brief DaFree under the database interface's name.
 * @param[in] pointer As for DaFree().
 */
VQ34_API void DB34FREE(void* pointer);
/** @} */
/* VQ34_SERVERS_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_SERVERS_H */

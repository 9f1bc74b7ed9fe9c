/**
 * @file
 * @brief Base types: the error block, record identifier bits, server indexes and connection states.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_base
 */
#ifndef VELQUOR34_TYPES_H
#define VELQUOR34_TYPES_H

#include <stddef.h>
#include <stdint.h>

/**
 * @defgroup vq34_base Base types and conventions
 * @brief The error block, record identifiers, server indexes, and the rules every export follows.
 *
 * @par Status reporting
 * Every exported database call takes a pointer to an #ERRBLOCK as its last
 * argument. The call presets `code` (0 as a rule) and on failure writes a
 * negative status into `code`, with detail words in `arg1`/`arg2` as the code
 * defines. Codes -1999..-1000 are the library's own (#DA_STATUS, @ref vq34_status),
 * -2999..-2000 belong to history administration, every other negative code is
 * the database server's status, passed through; ERRMESS() turns any of them
 * into text. On success `arg1` and `arg2` are left as they were. Each thread
 * also has a last-error value (DaGetLastError(), DaSetLastError()). Local
 * conversions (@ref vq34_time, @ref vq34_numeric) report through a one-byte
 * status (0 success, 1 failure) given by pointer.
 *
 * @par Memory
 * Memory that the library hands out (summaries, lists, decoded results) is
 * freed by the caller with DaFree() (or DB34FREE(), or the family's own `_FREE`
 * call where its documentation says so). Memory handed in stays the caller's:
 * the library never keeps a pointer to it after the call returns.
 * DaMalloc(), DaCalloc(), DaRealloc() and DaFree() share one allocator.
 *
 * @par Pointers
 * An ERRBLOCK pointer may be null only where the documentation says "may be
 * null". A null pointer anywhere else is refused with a status (never a
 * crash) where the call can report one.
 *
 * @par Threads
 * Every export may be called from any number of threads at once. Each thread
 * has its own default server, current server, search list and last error.
 * Calls to one server are carried out one at a time; calls to different
 * servers run in parallel. Every remote call is bounded by the call time-out
 * (the server's `/T=` seconds, default 300).
 *
 * @par Text fields
 * Fixed-width text fields are given as a pointer and a signed 16-bit length;
 * they are blank-padded and never NUL-terminated, and nothing is written
 * outside them. Texts given without a length are NUL-terminated C strings.
 *
 * @par Exceptions and signals
 * Exceptions never cross this interface; signals are never raised into the
 * application (a write to a dead connection does not deliver SIGPIPE), and the
 * library never changes signal dispositions or ends the process.
 * @{
 */

/**
 * @brief Marks an exported function (default visibility with GCC and Clang).
 */
#if defined(__GNUC__)
#define VQ34_API __attribute__((visibility("default")))
#else
#define VQ34_API
#endif

/**
 * @brief Compile-time layout check, `static_assert` in C++ and `_Static_assert` in C.
 */
#ifdef __cplusplus
#define VQ34_STATIC_ASSERT static_assert
#else
#define VQ34_STATIC_ASSERT _Static_assert
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Base types ======================================================= */

/**
 * @brief Error block: filled by every exported database call.
 *
 * The call presets `code` and writes only the members that a failure's code
 * uses; `arg1` and `arg2` keep their old contents on success.
 */
typedef struct ERRBLOCK {
    int16_t code; /**< 0 success, negative failure (see @ref vq34_status). */
    int32_t arg1; /**< First detail word (meaning per code). */
    int32_t arg2; /**< Second detail word (meaning per code). */
} ERRBLOCK;

/** @brief Record identifier bits 30..21: the server index (0 = the thread's default server). */
#define DA_SERVER_INDEX_MASK 0x7FE00000
/** @brief Shift of the server index within a record identifier. */
#define DA_SERVER_INDEX_SHIFT 21
/** @brief Largest server index (server indexes run from 1 to 1023). */
#define DA_MAX_SERVER_INDEX 1023

/* Special server indexes of DaSetCurrentServer and DaGetServerInfo. */
#define DA_SERVER_DEFAULT_AS_CURRENT 65534 /**< DaSetCurrentServer(): default becomes current. */
#define DA_SERVER_UNCHANGED 65535          /**< DaSetCurrentServer(): nothing changes. */
#define DA_INFO_DEFAULT_SERVER (-2)        /**< DaGetServerInfo(): the default server. */
#define DA_INFO_CURRENT_SERVER (-1)        /**< DaGetServerInfo(): the current server. */

/* Connection states of a server. */
/** @brief Connection state: not connected. */
#define DA_STATE_NOT_CONNECTED 0
/** @brief Connection state: connected. */
#define DA_STATE_CONNECTED 1
/** @brief Connection state: a connection attempt is under way. */
#define DA_STATE_CONNECTING 3
/** @brief Connection state: the connection was lost (a remote call on it failed); the background thread retries it. */
#define DA_STATE_CONNECTION_LOST 4

#ifdef __cplusplus
} /* extern "C" */
#endif

/** @} */

#endif /* VELQUOR34_TYPES_H */

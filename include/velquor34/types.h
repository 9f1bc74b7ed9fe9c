/*
 * velquor34/types.h - Base types: the error block, record identifier bits, server indexes and connection states.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_TYPES_H
#define VELQUOR34_TYPES_H

#include <stddef.h>
#include <stdint.h>

/* Visibility of the exports. */
#if defined(__GNUC__)
#define VQ34_API __attribute__((visibility("default")))
#else
#define VQ34_API
#endif

/* Compile-time layout checks in C and C++. */
#ifdef __cplusplus
#define VQ34_STATIC_ASSERT static_assert
#else
#define VQ34_STATIC_ASSERT _Static_assert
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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_TYPES_H */

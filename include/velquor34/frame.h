/**
 * @file
 * @brief Record identifiers and the thread's default and current server.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_frame
 */
#ifndef VELQUOR34_FRAME_H
#define VELQUOR34_FRAME_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Call frame and record identifiers ================================= */
/* VQ34_FRAME_BEGIN */
/**
 * @defgroup vq34_frame Record identifiers and the call frame
 * @brief Taking record identifiers apart, and which server a call goes to.
 *
 * A record identifier is a signed 32-bit value: bits 30..21 hold the server
 * index (#DA_SERVER_INDEX_MASK; 0 means the calling thread's default server,
 * 1..1023 name a server), bits 20..0 the record number on that server, and bit
 * 31 is never changed (negative identifiers are no record numbers and carry no
 * server index). Every exported database call takes its server from the
 * record identifier (or uses the thread's default server), makes that server
 * the thread's current server, and fails at once with -1001 (no such server)
 * or -1002 (connection not up, nothing sent), with the index in `arg1`. The
 * server never sees the server index: the library strips it before the call
 * and puts it back into every record identifier that comes back.
 *
 * The thread's default server is the one chosen with DaSetDefaultServer(),
 * SET_DEFAULT_NODE(), SET_DEFAULT_ALIAS() or DaSelectServer(), else the server
 * with the lowest index in the table.
 *
 * @par Thread safety
 * Any thread. The identifier functions are pure; GET_DEFAULT_NODE() and
 * GET_CURRENT_NODE() read the calling thread's own state.
 * @{
 */

/**
 * @brief Server index of a record identifier: bits 30..21 (0 = the default server).
 * @param[in] recid Record identifier.
 * @return `(recid & 0x7FE00000) >> 21`, 0..1023.
 */
VQ34_API int32_t DaGetServerIndex(int32_t recid);
/**
 * @brief Record identifier with the server index cleared (the sign bit is kept).
 * @param[in] recid Record identifier.
 * @return `recid & 0x801FFFFF`.
 */
VQ34_API int32_t DaGetRecordId(int32_t recid);
/**
 * @brief Record identifier with the low 10 bits of `index` put into bits 30..21.
 * @param[in] recid Record identifier; its old server index is replaced.
 * @param[in] index Server index; only its low 10 bits count (1024 gives 0).
 * @return The identifier with the new server index; the other bits as in @p recid.
 */
VQ34_API int32_t DaEmbedServerIndex(int32_t recid, int16_t index);
/**
 * @brief Index of the calling thread's default server (its chosen default, else the
 * table's lowest index); 0 when there is no server at all.
 * @return Server index 1..1023, or 0.
 */
VQ34_API int16_t GET_DEFAULT_NODE(void);
/**
 * @brief Index of the calling thread's current server; 0 when it has none.
 *
 * The current server is the one the thread's latest call went to (the frame
 * makes the record's server current), or the one set with DaSetCurrentServer().
 * @return Server index 1..1023, or 0.
 */
VQ34_API int16_t GET_CURRENT_NODE(void);
/** @} */
/* VQ34_FRAME_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_FRAME_H */

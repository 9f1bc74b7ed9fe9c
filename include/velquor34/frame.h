/*
 * velquor34/frame.h - Record identifiers and the thread's default and current server.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_FRAME_H
#define VELQUOR34_FRAME_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_FRAME_H */

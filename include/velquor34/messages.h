/*
 * velquor34/messages.h - The thread's last error and message texts (ERRMESS).
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_MESSAGES_H
#define VELQUOR34_MESSAGES_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_MESSAGES_H */

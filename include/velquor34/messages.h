/**
 * @file
 * @brief The thread's last error and message texts (ERRMESS).
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_messages
 */
#ifndef VELQUOR34_MESSAGES_H
#define VELQUOR34_MESSAGES_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Last error and message texts ====================================== */
/* VQ34_MESSAGES_BEGIN */
/**
 * @defgroup vq34_messages Last error and message texts
 * @brief The calling thread's last error, and the text of any status code.
 *
 * Each thread has one last-error value (0 = none). Every remote call clears it
 * first and a failed one sets it (-1000 with the RPC status, -1023 for a
 * procedure the server does not offer); calls that report through their error
 * block copy it there. Calls without an error block (the name look-ups, the
 * probes) leave their reason only here.
 *
 * @par Thread safety
 * Any thread. The last error is the calling thread's own. ERRMESS() may make
 * a remote call to the server concerned (bounded by the call time-out), like
 * any database call.
 * @{
 */

/**
 * @brief The calling thread's last error (0 = none).
 * @return The last error: a status code of @ref vq34_status, or 0.
 */
VQ34_API int32_t DaGetLastError(void);
/**
 * @brief Sets the calling thread's last error.
 * @param[in] value The new last error (any value; 0 = none).
 * @return Always 1.
 */
VQ34_API int32_t DaSetLastError(int32_t value);
/**
 * @brief Text of the status in `eb` into `text` and its length into `*length`.
 *
 * - Library codes (-1999..-1000) are answered locally from
 *   #VQ34_DA_STATUS_TABLE: -1000 gives the RPC status text of `arg1`
 *   (#VQ34_RPC_STATUS_TABLE) followed by " SYSERR=0x%X." when `arg2` is not 0;
 *   -1002 names the server with the index in the low 16 bits of `arg1` ("Group
 *   <group> on <alias or host up to its first '.'>  is down.", or "Server Index
 *   <index>  is down." when there is no such server). Codes -1062..-1999 have no
 *   text here and go to the server like the others.
 * - History-administration codes (-2999..-2000) take that family's text when
 *   the library has one, else they are asked of the server.
 * - Every other code is the server's: the text is asked of the server
 *   concerned (the server index in `arg1` for the codes of
 *   #VQ34_RECORD_CARRYING_CODES, else the thread's default server).
 *
 * Texts are cut to at most 77 characters and always NUL-terminated.
 *
 * @param[in,out] eb  The status to describe (must not be null). For the codes of
 *                    #VQ34_RECORD_CARRYING_CODES with `arg1` above 0, `arg1` is
 *                    replaced by the plain record identifier (server index taken out).
 * @param[out] text   Buffer of at least 78 bytes: the text, NUL-terminated (empty
 *                    when there is none). Must not be null.
 * @param[out] length Number of characters of the text; 0 means no text (an unknown
 *                    code, an unreachable server, a failed remote call). Must not
 *                    be null. The length is the outcome that counts.
 * @return 1 when a text was produced, else 0 (nothing is done when a pointer is null).
 * @par Thread safety
 * For server codes this is a remote call on the thread's current server (made
 * current by the call), serialised with the other calls to that server.
 */
VQ34_API int32_t ERRMESS(ERRBLOCK* eb, char* text, int16_t* length);
/** @} */
/* VQ34_MESSAGES_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_MESSAGES_H */

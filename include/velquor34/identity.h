/*
 * velquor34/identity.h - User identity and its exchange with the servers.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_IDENTITY_H
#define VELQUOR34_IDENTITY_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_IDENTITY_H */

/**
 * @file
 * @brief User identity and its exchange with the servers.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_identity
 */
#ifndef VELQUOR34_IDENTITY_H
#define VELQUOR34_IDENTITY_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== User identity ===================================================== */
/* VQ34_IDENTITY_BEGIN */
/**
 * @defgroup vq34_identity User identity
 * @brief The user identity that connections send to servers of protocol version 6 and above.
 *
 * The library keeps one identity per process: domain, user, computer name and
 * program file name. DaAddServer() takes it from the process (the effective
 * user's account name; the domain from the settings, else the computer name),
 * so an identity set with SetUserNameAndPassword() holds for the connections
 * made until the next server is added. A new connection sends it (version 6
 * and 7: domain and user; 8 to 10: all four texts; 11 and above: domain and
 * user Base64-encoded, each at most 189 bytes); a server that refuses it fails
 * the connection with -1025.
 *
 * @par Thread safety
 * Any thread. The identity store has its own lock; texts are copied out of it
 * before any remote call. When several threads set or refresh the identity at
 * once, the last writer wins.
 * @{
 */

/**
 * @brief Sets the identity that connections send from now on (domain and user; the
 * password is kept in the process and never sent or logged).  Result 1; 0
 * (nothing changed) when a text is longer than 255 characters.
 * @param[in] domain   NUL-terminated domain name (null counts as empty).
 * @param[in] user     NUL-terminated user name (null counts as empty).
 * @param[in] password NUL-terminated password (null counts as empty); kept in the
 *                     process (wiped when replaced), never sent or logged.
 * @return 1, or 0 (nothing changed) when a text is longer than 255 characters.
 */
VQ34_API int32_t SetUserNameAndPassword(const char* domain, const char* user, const char* password);
/**
 * @brief Takes the identity of the process again (`source` 0; a non-zero source,
 * a calling COM client, is not available on this platform: -1027) and sends
 * it to the default server.  Result: 0 sent; 1 the remote call failed (eb
 * holds -1000 or -1023); else the status also put in eb->code (-1027,
 * -1056, -1001, -1002).  A null eb gives -3.
 *
 * Servers of version 11 and above get domain and user Base64-encoded, older
 * ones plain. The server's answer is not looked at.
 * @param[in]  source 0: the process's own identity; non-zero: a calling COM client (-1027 here).
 * @param[out] eb     Must not be null (else the result is -3 and nothing is done).
 *                    `code` 0, or the failure: -1027 no identity, -1056 cannot be
 *                    encoded, -1001/-1002 (`arg1` the default server's index),
 *                    -1000 (`arg1` RPC status, `arg2` system error) or -1023.
 * @return 0 sent; 1 the remote call failed; -1027, -1056, -1001, -1002 as in @p eb; -3 for a null @p eb.
 */
VQ34_API int32_t REFRESHUSERCONTEXT(int32_t source, ERRBLOCK* eb);
/**
 * @brief Sends the given domain and user (Base64) to the default server without
 * changing the process's identity.  `key` must match the configured refresh
 * key (case-insensitive): else -1055.  -1056 when domain or user cannot be
 * encoded (empty, or over 189 bytes); -1023 below server version 11;
 * otherwise as REFRESHUSERCONTEXT.
 *
 * The refresh key is $VELQUOR34_REFRESH_KEY, else the settings value
 * `RefreshKey` of `HKLM\SOFTWARE\Korvalis\Security`, else a built-in key;
 * the comparison takes the same time wherever the texts differ.
 * @param[in]  key    NUL-terminated key (null never matches).
 * @param[in]  domain NUL-terminated domain name (1..189 bytes).
 * @param[in]  user   NUL-terminated user name (1..189 bytes).
 * @param[out] eb     Must not be null (else the result is -3). `code` 0 or the failure
 *                    (-1055, -1056, -1001, -1002, -1023, -1000).
 * @return 0 sent; 1 the remote call failed; else the status put in @p eb; -3 for a null @p eb.
 */
VQ34_API int32_t REFRESHUSERCONTEXTEX(const char* key, const char* domain, const char* user, ERRBLOCK* eb);
/**
 * @brief Sends `text` to the thread's current (else default) server and copies its
 * answer back, cut to the length of the text sent.  Result: the server's
 * status, -1 when the call failed or the text is longer than 4096.
 * @param[in,out] text NUL-terminated text (at most 4096 characters); replaced by the
 *                     server's answer, cut to the length of the text sent and NUL-terminated.
 * @return The server's status; -1 when @p text is null or too long, there is no
 *         server, or the call failed (the thread's last error then says why).
 */
VQ34_API int32_t GetUserNameTest(char* text);
/** @} */
/* VQ34_IDENTITY_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_IDENTITY_H */

/*
 * velquor34/connect.h - Connections: shutdown callbacks, reconnection and the probes.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_CONNECT_H
#define VELQUOR34_CONNECT_H

#include "velquor34/types.h"
#include "velquor34/servers.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Connections: probes and shutdown callbacks ========================= */
/* VQ34_CONNECT_BEGIN */
/* Registers a routine to run when a server announces its shutdown (its
   argument is that server's index).  A thread-bound registration (`bound`
   non-zero) runs on the registering thread when it next enters a library
   call; any other runs on the library's listener thread. */
VQ34_API void Velquor34RegisterShutdownCallback(int32_t bound, DA_SHUTDOWN_CALLBACK callback, int32_t context);
/* Reconnects server `index` (0 = the thread's current server) unless it is
   connected or being connected.  *status: 0 connected, -1001 no such server,
   -1002 the attempt failed (the server stays not connected).  Result: the
   status. */
VQ34_API int32_t DaReconnectServer(int16_t index, int16_t* status);
/* Measures the round trip to the thread's current (else default) server in
   milliseconds.  Result: the server's status word, -1 when the call failed. */
VQ34_API int32_t GetNetWorkRoundTripTime(uint32_t* ms);
/* Protocol version of the thread's current (else default) server, flag bit
   28 cleared.  0 success; -1 failure with *version set to 1. */
VQ34_API int32_t GetDAServerVersion(int32_t* version);
/* As GetDAServerVersion with bit 28 left in. */
VQ34_API int32_t GetDAServerVersionEx(int32_t* version);
/* VQ34_CONNECT_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_CONNECT_H */

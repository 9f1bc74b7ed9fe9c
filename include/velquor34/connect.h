/**
 * @file
 * @brief Connections: shutdown callbacks, reconnection and the probes.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_connect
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
/**
 * @defgroup vq34_connect Connections: probes and shutdown callbacks
 * @brief Reconnecting a server, measuring the round trip, asking the protocol version,
 * and routines to run when a server shuts down.
 *
 * A server is connected when it is added (DaAddServer()), when it is selected
 * (DaSelectServer()) or reconnected (DaReconnectServer()), and by the
 * library's background thread, which every 15 seconds retries lost
 * connections and probes idle ones. A call on a server whose connection is not
 * up fails at once with -1002 and sends nothing.
 *
 * The probes (GetNetWorkRoundTripTime(), GetDAServerVersion(),
 * GetDAServerVersionEx()) go to the thread's current server, else its default
 * server; they have no error block: a failure leaves its reason in the thread's
 * last error (-1000 or -1023), and a failed remote call other than -1023 marks
 * the connection lost (the background thread reconnects it).
 *
 * @par Thread safety
 * Any thread. Each probe is one remote call, serialised with the other calls
 * to that server and bounded by the call time-out. A connection attempt is
 * bounded by the connect time-out (10 s) and the call time-outs of the
 * hand-shake; the background thread and DaReconnectServer() hold no library-wide
 * lock while they connect.
 * @{
 */

/**
 * @brief Registers a routine to run when a server announces its shutdown.
 *
 * The routine's argument is the index of the server that announced it. A
 * thread-bound registration (`bound` non-zero) runs on the registering thread
 * when it next enters a library call (a thread that has ended never gets it);
 * any other runs on the library's listener thread, with exceptions caught.
 * Registrations are kept until the library stops (the last DaShutdown()
 * discards them without calling them). No lock is held while a routine runs.
 *
 * @note The notice reaches the library through the connection's callback
 * service (the one that carries the answers of asynchronous requests); a
 * connection without that service never delivers it.
 *
 * @param[in] bound    Non-zero: run the routine on the calling thread; 0: on the listener thread.
 * @param[in] callback The routine (a null routine is registered and never called).
 * @param[in] context  Kept with the registration; not passed to the routine.
 */
VQ34_API void Velquor34RegisterShutdownCallback(int32_t bound, DA_SHUTDOWN_CALLBACK callback, int32_t context);
/**
 * @brief Reconnects a server unless it is connected or being connected.
 *
 * On success the round trip is measured once. The thread's default and current
 * servers are the same afterwards as before.
 *
 * @param[in]  index  Server index; 0 = the thread's current server.
 * @param[out] status May be null. 0 connected (also when it already was, or
 *                    another thread is connecting it: then nothing is sent),
 *                    -1001 no such server (also for an index below 0), -1002 the
 *                    attempt failed (the server stays not connected).
 * @return The status (also -1000 when the library ran out of memory).
 * @par Thread safety
 * Connects without holding the server table's lock; of two threads that ask at
 * once, one connects and the other returns 0 at once.
 */
VQ34_API int32_t DaReconnectServer(int16_t index, int16_t* status);
/**
 * @brief Measures the round trip to the thread's current (else default) server in milliseconds.
 *
 * The time covers encoding, transport and decoding of one small remote call.
 * @param[out] ms May be null. The elapsed milliseconds; 0 when the call failed.
 * @return The server's status word; -1 when there is no server or the call
 *         failed (the thread's last error then says why; only -1 counts as failure).
 */
VQ34_API int32_t GetNetWorkRoundTripTime(uint32_t* ms);
/**
 * @brief Protocol version of the thread's current (else default) server, flag bit 28 cleared.
 * @param[out] version Must not be null. The version; 1 on failure.
 * @return 0 success; -1 failure (no server, the call failed, or a null @p version).
 */
VQ34_API int32_t GetDAServerVersion(int32_t* version);
/**
 * @brief As GetDAServerVersion() with bit 28 left in.
 * @param[out] version Must not be null. The version with its flag bit; 1 on failure.
 * @return 0 success; -1 failure.
 */
VQ34_API int32_t GetDAServerVersionEx(int32_t* version);
/** @} */
/* VQ34_CONNECT_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_CONNECT_H */

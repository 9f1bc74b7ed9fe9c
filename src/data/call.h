// The remote-call step shared by the data family's workers (internal).
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "frame/frame.h"
#include "velquor34_api.h"

namespace vq34::data {

// One remote call on the thread's current server: DaBeginRemoteCall (which
// zeroes `res`), then `prepare()` (the worker stores pointers to the
// caller's buffers in the result record), the procedure's stub, and on
// failure DaCheckCallStatus (result freed, lock and reference given back).
// Returns true on success: the caller copies its results out and then calls
// call_end().
bool call_begin_run(uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres,
                    void* res, size_t res_size, void (*prepare)(void*) = nullptr, void* ctx = nullptr);

template <class F>
bool call(uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres, void* res,
          size_t res_size, F&& prepare) {
    using G = std::remove_reference_t<F>;
    return call_begin_run(proc, xargs, args, xres, res, res_size,
                          [](void* c) { (*static_cast<G*>(c))(); }, static_cast<void*>(&prepare));
}
inline bool call(uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres, void* res,
                 size_t res_size) {
    return call_begin_run(proc, xargs, args, xres, res, res_size);
}

// Frees the decoded result and ends the remote call (lock and reference given back).
void call_end(xdrproc_t xres, void* res);

// Copies a decoded optional error block into the caller's and zeroes the decoded copy.
template <class Opt>
inline void copy_eb(Opt& decoded, ERRBLOCK* eb) {
    if (decoded.present && eb) *eb = decoded.value;
    decoded.value = ERRBLOCK{};
}

// Frame entry with the protocol version.
inline bool enter(int32_t* recid, ERRBLOCK* eb, int16_t* index, uint32_t* version = nullptr) {
    return frame_enter(recid, eb, index, version);
}

// The library's own -1003 for values or records on another server.
constexpr int16_t kMismatch = -1003;

inline int32_t embed(int32_t id, int16_t index) { return id > 0 ? DaEmbedServerIndex(id, index) : id; }

}  // namespace vq34::data

// The remote-call step shared by the data family's workers (internal).
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "servers/call_step.h"
#include "velquor34_api.h"

namespace vq34::data {

// A typed record coder and the same as the runtime's untyped xdrproc_t.
template <class R>
using Coder = bool_t (*)(XDR*, R*);
template <class R>
inline xdrproc_t coder(Coder<R> f) {
    return reinterpret_cast<xdrproc_t>(f);
}

// One remote call through the frame's remote-call step (frame/remote_call.h):
// `prepare()` stores pointers to the caller's buffers in the zeroed result
// record before the stub runs. True on success: the caller copies its
// results out and then calls call_end().
template <class F>
bool call(uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres, void* res, size_t res_size,
          F&& prepare) {
    return remote_begin_prepared(proc, xargs, args, xres, res, res_size, std::forward<F>(prepare)) == 0;
}
inline bool call(uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres, void* res, size_t res_size) {
    return remote_begin(proc, xargs, args, xres, res, res_size) == 0;
}
inline void call_end(xdrproc_t xres, void* res) { remote_end(xres, res); }

// Copies a decoded optional error block into the caller's and zeroes the decoded copy.
template <class Opt>
inline void copy_eb(Opt& decoded, ERRBLOCK* eb) {
    if (decoded.present && eb) *eb = decoded.value;
    decoded.value = ERRBLOCK{};
}

// One call answered with (short? done, ERRBLOCK?): the done count (0 when
// absent) to *done, the server's error block to *eb. False when the call failed.
template <class R>
bool done_call(uint32_t proc, xdrproc_t xargs, const void* args, Coder<R> xres, int16_t* done, ERRBLOCK* eb) {
    R r;
    if (!call(proc, xargs, args, coder(xres), &r, sizeof r)) return false;
    if (done) *done = r.done.present ? r.done.value : 0;
    copy_eb(r.eb, eb);
    call_end(coder(xres), &r);
    return true;
}

// The library's own -1003 for values or records on another server.
constexpr int16_t kMismatch = -1003;
// A variable-text value with a length below 1 (-10); variable text for a
// server below version 9 (-21).
constexpr int16_t kTextSize = -10;
constexpr int16_t kTooOld = -21;

inline int32_t embed(int32_t id, int16_t index) { return id > 0 ? DaEmbedServerIndex(id, index) : id; }

// Server index that a record identifier names (0: the default server).
inline int16_t index_of(int32_t id) { return frame_server_index(id); }

// Sets -1003 for a value naming server `other` in a call on server `index`.
inline void set_mismatch(ERRBLOCK* eb, int16_t index, int16_t other) {
    eb->code = kMismatch;
    eb->arg1 = index;
    eb->arg2 = other;
}

// Data types -1 and -2: values that carry a record identifier first.
inline bool is_pointer_type(int16_t t) { return t == DA_DT_RECID || t == DA_DT_RECID_FT; }

// The record identifier at the start of a value, and its replacement.
inline int32_t id_at(const void* v) {
    int32_t id;
    std::memcpy(&id, v, 4);
    return id;
}
inline void set_id_at(void* v, int32_t id) { std::memcpy(v, &id, 4); }

// The length member of a variable-text value (it follows the text pointer).
inline int16_t text_length_at(const void* v) {
    int16_t len;
    std::memcpy(&len, static_cast<const char*>(v) + sizeof(char*), 2);
    return len;
}

// The room a variable-text value offers: its length member, or 0 when it has
// no text buffer (such a value can neither be read into nor sent).
inline int16_t text_room_at(const void* v) {
    const char* text;
    std::memcpy(&text, v, sizeof text);
    return text ? text_length_at(v) : 0;
}

// Rewrites one timestamp value in place: XTS to XUST (after a read from a
// server below version 7) and back (before a write to one).
void xts_to_xust_at(void* v);
void xust_to_xts_at(void* v);

// The type list that is sent: the caller's, or below version 7 a copy with
// every -17 replaced by -8.
const int16_t* sent_types(const int16_t* types, int count, uint32_t version, std::vector<int16_t>* copy);

// Runs the body of an export; an exception (no memory for the call's lists)
// leaves DA_SERVER_DOWN in *eb (and is the status of a status-returning export).
template <class F>
void guard(ERRBLOCK* eb, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        if (eb) eb->code = DA_SERVER_DOWN;
    }
}
template <class F>
int32_t guard_status(ERRBLOCK* eb, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        if (eb) eb->code = DA_SERVER_DOWN;
        return DA_SERVER_DOWN;
    }
}

}  // namespace vq34::data

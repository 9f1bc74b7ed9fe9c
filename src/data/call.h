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
#include "frame/rules.h"
#include "servers/call_step.h"
#include "velquor34_api.h"

namespace vq34::data {

// The rules every family shares (frame/rules.h) are the data family's too.
using namespace vq34::rules;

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

// Calls by descriptor (servers/call_step.h): call<P>, call_prepared<P>, call_end<P>.
using vq34::call;
using vq34::call_end;
using vq34::call_prepared;

// One call of P answered with (short? done, ERRBLOCK?): the done count (0
// when absent) to *done, the server's error block to *eb. False when the
// call failed.
template <class P>
bool done_call(const typename P::Args& a, int16_t* done, ERRBLOCK* eb) {
    typename P::Result r;
    if (!call<P>(a, r)) return false;
    if (done) *done = r.done.present ? r.done.value : 0;
    copy_eb(r.eb, eb);
    call_end<P>(r);
    return true;
}

template <class R>
bool done_call(uint32_t proc, xdrproc_t xargs, const void* args, Coder<R> xres, int16_t* done, ERRBLOCK* eb) {
    R r;
    if (!call(proc, xargs, args, coder(xres), &r, sizeof r)) return false;
    if (done) *done = r.done.present ? r.done.value : 0;
    copy_eb(r.eb, eb);
    call_end(coder(xres), &r);
    return true;
}

}  // namespace vq34::data

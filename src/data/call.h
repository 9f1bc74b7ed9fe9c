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

}  // namespace vq34::data

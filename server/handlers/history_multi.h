// velquor34d's multi-point history computations, shared by the synchronous
// reads and the asynchronous ones (which run them on a worker thread): each
// answers the decoded entries in place (result lists malloc'd, as the free
// pass of the request expects) and sets the result's count of failed
// entries, first failure and entry list (the request's own entries).
#pragma once

#include "kernel/dispatch.h"
#include "proto/history_multi.h"

namespace vq34::srv {

// `ex`: the form of 343 (variable texts allowed from version 9), else 281.
Outcome serve_smr_data(SmrHisDataArgs& a, SmrHisDataResult& r, bool ex);
Outcome serve_smr_interp(SmrHisInterpArgs& a, SmrHisInterpResult& r);
Outcome serve_smr_aggr(SmrHisAggrArgs& a, SmrHisAggrResult& r);

}  // namespace vq34::srv

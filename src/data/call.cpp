#include "data/call.h"

#include "rpc/procedures.h"
#include "rpc/runtime.h"
#include "util/timeconv.h"

namespace vq34::data {

bool call_begin_run(uint32_t proc, xdrproc_t xargs, const void* args, xdrproc_t xres, void* res, size_t res_size,
                    void (*prepare)(void*), void* ctx) {
    DaBeginRemoteCall(0, res, res_size);
    if (prepare) prepare(ctx);
    int status = rpc_stub(proc, xargs, args, DaGetClientHandle(), xres, res);
    if (status == 0) return true;
    // Whatever a failed decoding allocated is freed before the record is spoilt.
    rpc_free_result(nullptr, xres, res);
    DaCheckCallStatus(1, status, res, res_size);
    return false;
}

void call_end(xdrproc_t xres, void* res) {
    rpc_free_result(DaGetClientHandle(), xres, res);
    DaEndRemoteCall(0);
}

void xts_to_xust_at(void* v) {
    XTS t;
    XUST u;
    std::memcpy(&t, v, 8);
    util_xts_to_xust(&t, &u);
    std::memcpy(v, &u, 8);
}

void xust_to_xts_at(void* v) {
    XUST u;
    XTS t;
    std::memcpy(&u, v, 8);
    util_xust_to_xts(&u, &t);
    std::memcpy(v, &t, 8);
}

const int16_t* sent_types(const int16_t* types, int count, uint32_t version, std::vector<int16_t>* copy) {
    if (version >= 7) return types;
    copy->assign(types, types + count);
    for (auto& t : *copy)
        if (t == DA_DT_XUST) t = DA_DT_XTS;
    return copy->data();
}

}  // namespace vq34::data

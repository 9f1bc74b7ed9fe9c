// Procedure table, the shared call time-out and the client stub.
#include "proto/procedures.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>


namespace vq34 {
namespace {

// Rows come from procedures.def, the same list that builds the kProc_ enum, so numbers and labels
// stay in step.
constexpr ProcedureInfo kProcedures[] = {
#define VQ34_PROC(num, name, users, into) {num, #name, users, into != 0},
#include "proto/procedures.def"
#undef VQ34_PROC
};

// procedure_info relies on strictly ascending numbers for its binary search. A repeated or
// out-of-order row stops the build here.
constexpr bool table_sorted() {
    for (size_t i = 1; i < std::size(kProcedures); ++i)
        if (kProcedures[i - 1].number >= kProcedures[i].number) return false;
    return true;
}
static_assert(table_sorted(), "procedure table must be ordered by number without repeats");

// Seconds in the high word, microseconds in the low word.
constexpr uint64_t pack(RpcTimeout t) { return (uint64_t(uint32_t(t.sec)) << 32) | uint32_t(t.usec); }
// Both halves live in one atomic word, so a reader never sees the seconds of one set_call_timeout
// with the microseconds of another. The initial 25 s 0 us packs to 25 << 32.
std::atomic<uint64_t> g_call_timeout{pack(RpcTimeout{25, 0})};

// Longest label plus the longest suffix.
constexpr size_t kLabelRoom = 96;

}  // namespace

const ProcedureInfo* procedure_table(size_t* count) {
    if (count != nullptr) *count = std::size(kProcedures);
    return kProcedures;
}

const ProcedureInfo* procedure_info(uint32_t number) {
    auto it = std::lower_bound(std::begin(kProcedures), std::end(kProcedures), number,
                               [](const ProcedureInfo& p, uint32_t n) { return p.number < n; });
    // lower_bound stops at the first row not below the number; a row with another number, or none,
    // means the number is unused.
    return it != std::end(kProcedures) && it->number == number ? &*it : nullptr;
}

const char* procedure_label(uint32_t number) {
    const ProcedureInfo* p = procedure_info(number);
    return p != nullptr ? p->label : "unknown_procedure";
}

RpcTimeout call_timeout() {
    uint64_t v = g_call_timeout.load(std::memory_order_relaxed);
    // The casts through uint32_t return each half's bits unchanged, negative values included.
    return RpcTimeout{int32_t(uint32_t(v >> 32)), int32_t(uint32_t(v))};
}

void set_call_timeout(RpcTimeout t) { g_call_timeout.store(pack(t), std::memory_order_relaxed); }

const char* stub_failure_label(uint32_t proc, bool null_handle, char* buf, size_t len) {
    // Without a usable buffer nothing is written and buf comes back as given; a label longer than
    // len is cut short by snprintf.
    if (buf == nullptr || len == 0) return buf;
    std::snprintf(buf, len, null_handle ? "%s:Client Handle=(nil)!" : "%s_V1", procedure_label(proc));
    return buf;
}

int rpc_stub(uint32_t proc, RpcCoder xargs, const void* args, RpcClient* client, RpcCoder xres, void* res,
             const RpcTimeout* timeout, StubFailure report) {
    // The label lives on this stack, so a reporter that keeps it must copy it.
    char label[kLabelRoom];
    if (client == nullptr) {
        if (report) report(nullptr, stub_failure_label(proc, true, label, sizeof label));
        return kRpcFailed;
    }
    RpcTimeout t = timeout != nullptr ? *timeout : call_timeout();
    int status = rpc_call(client, proc, xargs, args, xres, res, t);
    if (status != kRpcSuccess && report) report(client, stub_failure_label(proc, false, label, sizeof label));
    return status;
}

int rpc_stub_into(uint32_t proc, RpcCoder xargs, const void* args, RpcClient* client, RpcCoder xres, void* res,
                  size_t res_size, const size_t* keep, size_t nkeep, const RpcTimeout* timeout,
                  StubFailure report) {
    // At most 16 pointer members survive, and only those whose whole pointer lies inside res_size.
    // With res_size 24 and 8-byte pointers, offset 16 is kept but offset 20 is zeroed with the
    // rest, as are offsets past the sixteenth.
    if (res != nullptr && res_size > 0) {
        constexpr size_t kMaxKeep = 16;
        void* saved[kMaxKeep];
        nkeep = std::min(nkeep, kMaxKeep);
        auto* bytes = static_cast<unsigned char*>(res);
        for (size_t i = 0; i < nkeep; ++i) {
            if (keep[i] + sizeof(void*) <= res_size) std::memcpy(&saved[i], bytes + keep[i], sizeof(void*));
        }
        std::memset(res, 0, res_size);
        for (size_t i = 0; i < nkeep; ++i) {
            if (keep[i] + sizeof(void*) <= res_size) std::memcpy(bytes + keep[i], &saved[i], sizeof(void*));
        }
    }
    // A null res or a size of 0 reaches rpc_stub untouched.
    return rpc_stub(proc, xargs, args, client, xres, res, timeout, report);
}

}  // namespace vq34

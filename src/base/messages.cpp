// The calling thread's last error and ERRMESS: texts of the library's own
// status codes, RPC failure texts, and the server's texts for its codes.
#include "base/messages.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>


namespace vq34 {

namespace {

struct DaRow {
    int code;
    const char* text;
};

#define VQ34_DA_ROW(name, code, text) {code, text},
constexpr DaRow kDaRows[] = {VQ34_DA_STATUS_TABLE(VQ34_DA_ROW)};
#undef VQ34_DA_ROW

#define VQ34_RPC_ROW(status, text) text,
constexpr const char* kRpcTexts[] = {VQ34_RPC_STATUS_TABLE(VQ34_RPC_ROW)};
#undef VQ34_RPC_ROW

const char* da_format(int code) {
    for (const DaRow& r : kDaRows)
        if (r.code == code) return r.text;
    return nullptr;
}

std::atomic<ServerNameFn> g_server_name{nullptr};

// Server name of the -1002 text: "Group %d on %s " with the alias (else the
// host name) up to its first ".", or "Server Index %d " when unknown.
void down_name(int16_t index, char* name, size_t cap) {
    int16_t group = 0;
    char base[160];
    ServerNameFn fn = g_server_name.load(std::memory_order_acquire);
    if (!fn || !fn(index, &group, base, sizeof base)) {
        snprintf(name, cap, "Server Index %d ", index);
        return;
    }
    int part = static_cast<int>(strcspn(base, "."));
    snprintf(name, cap, "Group %d on %.*s ", group, part, base);
}

int finish(char* text, size_t cap, int n) {
    if (n < 0) {
        text[0] = '\0';
        return 0;
    }
    size_t len = std::min({static_cast<size_t>(n), cap - 1, kMessageMax});
    text[len] = '\0';
    return static_cast<int>(len);
}

}  // namespace

void set_server_name_source(ServerNameFn fn) { g_server_name.store(fn, std::memory_order_release); }

const char* rpc_status_text(int32_t status, char* buf, size_t cap) {
    if (status >= 0 && status < static_cast<int32_t>(sizeof kRpcTexts / sizeof kRpcTexts[0])) return kRpcTexts[status];
    snprintf(buf, cap, "RPC error code %d.", status);
    return buf;
}

int da_status_text(const ERRBLOCK* eb, char* text, size_t cap) {
    if (!text || cap == 0) return 0;
    text[0] = '\0';
    if (!eb) return 0;
    const char* fmt = da_format(eb->code);
    if (!fmt) return 0;
    char line[256];
    int n;
    switch (eb->code) {
        case DA_RPC_ERROR: {
            char own[40];
            const char* rpc = rpc_status_text(eb->arg1, own, sizeof own);
            n = eb->arg2 != 0 ? snprintf(line, sizeof line, "%s SYSERR=0x%X.", rpc, static_cast<unsigned>(eb->arg2))
                              : snprintf(line, sizeof line, "%s", rpc);
            break;
        }
        case DA_SERVER_DOWN: {
            char name[81];
            down_name(static_cast<int16_t>(eb->arg1 & 0xFFFF), name, sizeof name);
            n = snprintf(line, sizeof line, "%s is down.", name);
            break;
        }
        default:
            // The table's texts take at most arg1 and arg2, both as %d.
            n = snprintf(line, sizeof line, fmt, eb->arg1, eb->arg2);
            break;
    }
    if (n < 0) return 0;
    size_t len = std::min({static_cast<size_t>(n), sizeof line - 1, kMessageMax, cap - 1});
    memcpy(text, line, len);
    return finish(text, cap, static_cast<int>(len));
}

int histadmin_status_text(const ERRBLOCK* eb, char* text, size_t cap) {
    // The history-administration texts are not in the library yet.
    (void)eb;
    if (text && cap) text[0] = '\0';
    return 0;
}

}  // namespace vq34

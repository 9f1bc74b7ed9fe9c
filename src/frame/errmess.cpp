// ERRMESS: texts of the library's own status codes, and the server's texts
// for its codes, asked of the server concerned.
#include <cstring>

#include "base/messages.h"
#include "frame/frame.h"
#include "proto/handshake.h"
#include "servers/call_step.h"

namespace vq34 {
namespace {

// Asks the thread's current server for the text of a database status code.
// 1: text (78-byte field) and length filled; 0: no text.
int errmess_from_server(ERRBLOCK* eb, char* text, int16_t* len) {
    if (len) *len = 0;
    if (!eb || !text || !len) return 0;
    text[0] = '\0';
    DaClearError();
    ErrmessArgs a;
    a.eb.set(*eb);
    ErrmessResult r;
    const bool called =
        call<proto::Errmess>(a, r);
    int16_t n = 0;
    if (called) {
        // The text field is 78 bytes; the caller's buffer holds 78 with the terminator.
        std::memcpy(text, r.text, kErrmessTextMax);
        text[kErrmessTextMax - 1] = '\0';
        n = r.length.present ? r.length.value : int16_t(r.text_count);
        const int16_t held = int16_t(strnlen(text, kErrmessTextMax - 1));
        if (n > held) n = held;
        if (n < 0) n = 0;
        call_end<proto::Errmess>(r);
    }
    const int failed = DaFinishCall(eb);
    if (!called || (failed && n < 1)) {
        text[0] = '\0';
        return 0;
    }
    *len = n;
    return 1;
}

}  // namespace
}  // namespace vq34

extern "C" {

VQ34_API int32_t ERRMESS(ERRBLOCK* eb, char* text, int16_t* length) {
    try {
        if (length) *length = 0;
        if (!text) return 0;
        text[0] = '\0';
        if (!eb || !length) return 0;
        const int code = eb->code;
        int n = 0;
        if (code >= -1999 && code <= -1000) n = vq34::da_status_text(eb, text, vq34::kMessageMax + 1);
        else if (code >= -2999 && code <= -2000) n = vq34::histadmin_status_text(eb, text, vq34::kMessageMax + 1);
        if (n > 0) {
            *length = static_cast<int16_t>(n);
            return 1;
        }
        // Any other code is the server's: ask the server concerned.
        int32_t probe = 0;
        if (vq34::is_record_carrying_code(code) && eb->arg1 > 0) {
            probe = DaEmbedServerIndex(0, static_cast<int16_t>(DaGetServerIndex(eb->arg1)));
            eb->arg1 = DaGetRecordId(eb->arg1);
        }
        if (vq34::DaAcquireServer(&probe) != vq34::kAcquireGo) return 0;
        int16_t len = 0;
        if (!vq34::errmess_from_server(eb, text, &len) || len < 1) {
            text[0] = '\0';
            return 0;
        }
        *length = len;
        return 1;
    } catch (...) {
        if (length) *length = 0;
        return 0;
    }
}

}  // extern "C"

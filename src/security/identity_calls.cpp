// The identity exports: REFRESHUSERCONTEXT(EX),
// SetUserNameAndPassword and GetUserNameTest.
#include <strings.h>

#include <cstring>

#include "frame/frame.h"
#include "proto/procedures.h"
#include "servers/base64.h"
#include "servers/identity.h"
#include "proto/identity.h"
#include "servers/call_step.h"
#include "servers/server.h"

namespace vq34 {

namespace {

// The encoded domain and user of the refresh procedures (lengths count the terminator).
struct EncodedPair {
    // Each buffer holds a base64 encoding plus one byte for the terminator, which with_terminators
    // counts in the length it sends.
    char domain[kBase64MaxEncoded + 1];
    char user[kBase64MaxEncoded + 1];
    size_t domain_len = 0;
    size_t user_len = 0;
    // Inputs are cut at kIdentityText characters and a null text encodes as empty; because of the
    // short circuit, the user is not encoded when the domain fails.
    bool encode(const char* d, const char* u) {
        return base64_encode(d, d ? strnlen(d, kIdentityText) : 0, domain, &domain_len) &&
               base64_encode(u, u ? strnlen(u, kIdentityText) : 0, user, &user_len);
    }
    // The lengths sent count the terminator, so a 12-character encoding goes out with length 13.
    IdentityPairArgs with_terminators() {
        IdentityPairArgs a;
        a.domain = IdText{domain, int16_t(domain_len + 1)};
        a.user = IdText{user, int16_t(user_len + 1)};
        return a;
    }
};

// Letters compared without regard to case; the time taken does not depend
// on where the texts differ.
bool key_matches(const char* given, const char* expected) {
    // A null key never matches; strnlen stops at n + 1, so a longer key differs in length without
    // being read whole.
    if (!given) return false;
    const size_t n = strlen(expected);
    const size_t m = strnlen(given, n + 1);
    // Any length difference alone makes the result false: expected "Key" with given "KEYS" gives n
    // = 3 and m = 4, so diff is nonzero even though the letters agree.
    unsigned diff = unsigned(n ^ m);
    for (size_t i = 0; i < n; ++i) {
        unsigned char a = i < m ? static_cast<unsigned char>(given[i]) : 0;
        unsigned char b = static_cast<unsigned char>(expected[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        diff |= unsigned(a ^ b);
    }
    return diff == 0;
}

int32_t refresh(int32_t source, ERRBLOCK* eb) {
    eb->code = 0;
    // The identity of a COM client has no counterpart on this platform.
    if (source != 0 || identity_from_process() != 0) {
        eb->code = DA_NO_USER_CONTEXT;
        return DA_NO_USER_CONTEXT;
    }
    int16_t index = 0;
    uint32_t v = 0;
    if (!frame_enter(nullptr, eb, &index, &v)) return eb->code;
    IdentityCopy id;
    identity_copy(&id);
    // When v is 11 or more, the pair goes out base64-encoded through RefreshIdentityEx; otherwise
    // the plain texts go through RefreshIdentity.
    if (v >= 11) {
        EncodedPair enc;
        if (!enc.encode(id.domain, id.user)) {
            eb->code = DA_IDENTITY_ENCODE;
            return DA_IDENTITY_ENCODE;
        }
        IdentityPairArgs a = enc.with_terminators();
        send_identity<proto::RefreshIdentityEx>(a);
    } else {
        IdentityPairArgs a;
        a.domain = plain(id.domain);
        a.user = plain(id.user);
        send_identity<proto::RefreshIdentity>(a);
    }
    return DaFinishCall(eb);
}

// Unlike refresh, the key and the encoding are checked before frame_enter, and a v below 11 is
// refused instead of falling back to the plain record.
int32_t refresh_ex(const char* key, const char* domain, const char* user, ERRBLOCK* eb) {
    eb->code = 0;
    char expected[512];
    identity_refresh_key(expected, sizeof expected);
    if (!key_matches(key, expected)) {
        eb->code = DA_INVALID_KEY;
        return DA_INVALID_KEY;
    }
    EncodedPair enc;
    if (!enc.encode(domain, user)) {
        eb->code = DA_IDENTITY_ENCODE;
        return DA_IDENTITY_ENCODE;
    }
    int16_t index = 0;
    uint32_t v = 0;
    if (!frame_enter(nullptr, eb, &index, &v)) return eb->code;
    if (v < 11) {
        eb->code = DA_NOT_SUPPORTED_BY_SERVER;
        return DA_NOT_SUPPORTED_BY_SERVER;
    }
    IdentityPairArgs a = enc.with_terminators();
    send_identity<proto::RefreshIdentityEx>(a);
    return DaFinishCall(eb);
}

int32_t user_name_test(char* text) {
    // -1 covers a null buffer, no probe target, a text too long to encode and a failed call; any
    // other result is the server's status.
    if (!text || !probe_target()) return -1;
    DaClearError();
    // The caller's buffer is known to hold what it sent: the answer is cut to that.
    const size_t room = strlen(text);
    if (room > kUserNameTestMax) return -1;  // never sent: the record could not be encoded
    UserNameTestArgs a;
    a.text = text;
    UserNameTestResult r;
    if (!call<proto::UserNameTest>(a, r)) return -1;
    const int32_t status = r.status;
    const char* answer = r.text ? r.text : "";
    // The answer is cut to the length of the text the caller sent, so the buffer is written only
    // over what it already held, plus the terminator.
    size_t n = strnlen(answer, room);
    std::memcpy(text, answer, n);
    text[n] = '\0';
    // call_end runs only after the copy, because the answer may point into r.
    call_end<proto::UserNameTest>(r);
    return status;
}

}  // namespace

}  // namespace vq34

extern "C" {

// Null texts pass the length check and go to identity_set unchanged; 1 means stored, 0 means
// refused or an exception.
VQ34_API int32_t SetUserNameAndPassword(const char* domain, const char* user, const char* password) {
    try {
        // A text the store cannot hold whole is refused rather than cut.
        for (const char* t : {domain, user, password})
            if (t && strnlen(t, vq34::kIdentityText) >= vq34::kIdentityText) return 0;
        vq34::identity_set(domain, user, password);
        return 1;
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t REFRESHUSERCONTEXT(int32_t source, ERRBLOCK* eb) {
    // Without an error block, nothing is written and no call is made.
    if (!eb) return DA_ARGUMENT_OUT_OF_RANGE;
    try {
        return vq34::refresh(source, eb);
    } catch (...) {
        eb->code = DA_NO_USER_CONTEXT;
        return DA_NO_USER_CONTEXT;
    }
}

VQ34_API int32_t REFRESHUSERCONTEXTEX(const char* key, const char* domain, const char* user, ERRBLOCK* eb) {
    if (!eb) return DA_ARGUMENT_OUT_OF_RANGE;
    try {
        return vq34::refresh_ex(key, domain, user, eb);
    } catch (...) {
        eb->code = DA_NO_SECURITY_CONTEXT;
        return DA_NO_SECURITY_CONTEXT;
    }
}

VQ34_API int32_t GetUserNameTest(char* text) {
    try {
        return vq34::user_name_test(text);
    } catch (...) {
        return -1;
    }
}

}  // extern "C"

// The identity exchange of the connection hand-shake.
#include <cstring>

#include "proto/identity.h"
#include "servers/base64.h"
#include "servers/call_step.h"
#include "servers/identity.h"

namespace vq34 {

int identity_exchange(uint32_t version) {
    // Below version 6 nothing is exchanged and the connection goes on as accepted.
    if (version < 6) return 0;
    IdentityCopy id;
    identity_copy(&id);
    // Without a known identity nothing is sent and the exchange counts as refused.
    if (!id.known) return DA_NO_SECURITY_CONTEXT;
    int32_t status;
    // Versions 6 and 7 send domain and user only; 8 to 10 add computer and program; 11 and above
    // send domain and user base64-encoded.
    if (version < 8) {
        IdentityPairArgs a;
        a.domain = plain(id.domain);
        a.user = plain(id.user);
        status = send_identity<proto::SendIdentity>(a);
    } else if (version < 11) {
        IdentityQuadArgs a;
        a.domain = plain(id.domain);
        a.user = plain(id.user);
        a.computer = plain(id.computer);
        a.program = plain(id.program);
        status = send_identity<proto::SendIdentityEx>(a);
    } else {
        char domain[kBase64MaxEncoded + 1];
        char user[kBase64MaxEncoded + 1];
        size_t dn = 0, un = 0;
        // If either encoding fails, nothing is sent.
        if (!base64_encode(id.domain, strlen(id.domain), domain, &dn) || !base64_encode(id.user, strlen(id.user), user, &un))
            return DA_IDENTITY_ENCODE;
        IdentityQuadArgs a;
        // The lengths are the encoded ones from base64_encode, not those of the plain texts.
        a.domain = IdText{domain, int16_t(dn)};
        a.user = IdText{user, int16_t(un)};
        a.computer = plain(id.computer);
        a.program = plain(id.program);
        status = send_identity<proto::SendEncodedIdentityEx>(a);
    }
    // 0 refuses; anything else (a failed call too) accepts.
    return status == 0 ? DA_NO_SECURITY_CONTEXT : 0;
}

}  // namespace vq34

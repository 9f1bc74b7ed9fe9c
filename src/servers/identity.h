// The process's user identity and its exchange with the servers (internal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "proto/identity.h"
#include "servers/call_step.h"

namespace vq34 {

// Capacity of every identity text (255 characters and a terminator).
constexpr size_t kIdentityText = 256;

// A copy of the identity store, taken under its lock before any remote call.
// The password is never copied out: nothing sends it.
struct IdentityCopy {
    bool known = false;
    char domain[kIdentityText] = {};
    char user[kIdentityText] = {};
    char computer[kIdentityText] = {};
    char program[kIdentityText] = {};
};

// Finds the identity of the process (its effective user; the domain from the
// setting "Domain" of HKLM\SOFTWARE\Korvalis\Security in the registry
// stand-in, else the computer name) and stores domain and user. Users without
// an account entry fall back to the registry values of old systems.
// 0 success, -1025 failure (the store is left as it was).
int identity_from_process();

// Notes the computer name and the executable's full path in the store.
void identity_note_names();

// Stores domain, user and password and marks the identity known.
void identity_set(const char* domain, const char* user, const char* password);

// Copies the store out (under its lock).
void identity_copy(IdentityCopy* out);

// Empties the store (the password is wiped).
void identity_clear();

// The key REFRESHUSERCONTEXTEX checks: $VELQUOR34_REFRESH_KEY, else the value
// "RefreshKey" of HKLM\SOFTWARE\Korvalis\Security in the registry stand-in,
// else the built-in default.
void identity_refresh_key(char* out, size_t cap);

// Exchanges the identity on the thread's current server, which has just been
// connected at protocol version `version` (bit 28 cleared; nothing is sent
// below 6). 0 accepted, -1025 refused or identity not known, -1056 not
// encodable. Runs inside the connection hand-shake (the caller holds the
// entry as its current server).
int identity_exchange(uint32_t version);

// A text of the process's identity as an identity record's text (up to its
// terminator).
inline IdText plain(char* s) { return IdText{s, int16_t(strnlen(s, kIdentityText - 1))}; }

// Sends one identity record by procedure P on the thread's current server;
// the status word, or -1 when the call failed.
template <class P>
int32_t send_identity(const typename P::Args& args) {
    IdentityResult r;
    if (!call<P>(args, r)) return -1;
    const int32_t status = r.status;
    call_end<P>(r);
    return status;
}

}  // namespace vq34

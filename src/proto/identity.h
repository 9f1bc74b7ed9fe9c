// Wire records of the identity procedures (shared by the library and velquor34d).
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

#include <cstdint>

#include "proto/descriptor.h"

namespace vq34 {

// Largest text a decoder accepts in GetUserNameTest.
constexpr u_int kUserNameTestMax = 4096;

// One text of an identity record: the bytes (no terminator unless the
// length counts it) and their count. On the wire: the length as a short in
// the head of the record, the bytes as xdr_bytes further on.
struct IdText {
    char* ptr = nullptr;
    int16_t len = 0;
};

// Procedures 317, 318 and 347: domain and user.
// Wire: short domain.len, short user.len, long lead, bytes domain, bytes user.
struct IdentityPairArgs {
    int32_t lead = 0;
    IdText domain;
    IdText user;
};

// Procedures 323 and 348: domain, user, computer and program.
// Wire: four shorts (the lengths), long lead, then the four texts as bytes.
struct IdentityQuadArgs {
    int32_t lead = 0;
    IdText domain;
    IdText user;
    IdText computer;
    IdText program;
};

// Result of the identity procedures: long status.
struct IdentityResult {
    int32_t status = 0;
};

// Procedure 307. Argument: long lead, string text. Result: long status, string text.
struct UserNameTestArgs {
    int32_t lead = 0;
    char* text = nullptr;
};
struct UserNameTestResult {
    int32_t status = 0;
    char* text = nullptr;
};

// XDR coders (encode, decode and free). Decoding fails when the leading
// word's low byte is not 0, a length is negative, or a text is longer than
// the length coded before it.
bool_t xdr_IdentityPairArgs(XDR* xdrs, IdentityPairArgs* a);
bool_t xdr_IdentityQuadArgs(XDR* xdrs, IdentityQuadArgs* a);
bool_t xdr_IdentityResult(XDR* xdrs, IdentityResult* r);
bool_t xdr_UserNameTestArgs(XDR* xdrs, UserNameTestArgs* a);
bool_t xdr_UserNameTestResult(XDR* xdrs, UserNameTestResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(SendIdentity, SendDomainAndUserName, IdentityPairArgs, xdr_IdentityPairArgs, IdentityResult,
               xdr_IdentityResult);
VQ34_PROCEDURE(RefreshIdentity, RefreshDomainAndUserName, IdentityPairArgs, xdr_IdentityPairArgs, IdentityResult,
               xdr_IdentityResult);
VQ34_PROCEDURE(SendIdentityEx, SendDomainAndUserNameEx, IdentityQuadArgs, xdr_IdentityQuadArgs, IdentityResult,
               xdr_IdentityResult);
VQ34_PROCEDURE(RefreshIdentityEx, RefreshDomainAndUserNameEx, IdentityPairArgs, xdr_IdentityPairArgs,
               IdentityResult, xdr_IdentityResult);
VQ34_PROCEDURE(SendEncodedIdentityEx, SendEncodedDomainAndUserNameEx, IdentityQuadArgs, xdr_IdentityQuadArgs,
               IdentityResult, xdr_IdentityResult);
VQ34_PROCEDURE(UserNameTest, GetUserNameTest, UserNameTestArgs, xdr_UserNameTestArgs, UserNameTestResult,
               xdr_UserNameTestResult);
using IdentityProcedures = ProcedureList<SendIdentity, RefreshIdentity, SendIdentityEx, RefreshIdentityEx,
                                         SendEncodedIdentityEx, UserNameTest>;
}  // namespace proto

}  // namespace vq34

// velquor34d: the identity procedures (317, 318, 323, 347, 348) and
// GetUserNameTest (307).
//
// Every identity procedure is accepted (status 1) unless the environment
// variable VQ34D_REFUSE_USER names the user sent (after Base64 decoding for
// 347 and 348): then the status is 0, which the library takes as a refusal.
// The server remembers the last identity it accepted; GetUserNameTest answers
// with it as "DOMAIN\user" (status 1), or echoes the text sent when no
// identity has been received yet.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/dispatch.h"
#include "proto/procedures.h"
#include "proto/identity.h"

namespace vq34::srv {
namespace {

std::mutex g_lock;
std::string g_domain, g_user;
bool g_known = false;

std::string text_of(const IdText& t) {
    std::string s(t.ptr ? t.ptr : "", t.ptr ? size_t(t.len) : 0);
    if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);  // lengths may count a terminator
    return s;
}

std::string base64_decode(const std::string& in) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : in) {
        int v = val(c);
        if (v < 0) break;  // '=' padding or the end
        acc = (acc << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

int32_t accept_identity(const std::string& domain, const std::string& user) {
    const char* refused = std::getenv("VQ34D_REFUSE_USER");
    if (refused && user == refused) return 0;
    std::lock_guard<std::mutex> g(g_lock);
    g_domain = domain;
    g_user = user;
    g_known = true;
    return 1;
}

void rec_lead(Recorder& r, int32_t lead) {
    if (lead != 0) r.num("lead", lead);
}

void rec_text(Recorder& r, const char* key, const IdText& t) { r.text(key, t.ptr ? t.ptr : "", t.ptr ? size_t(t.len) : 0); }

void rec_pair(Recorder& r, const IdentityPairArgs& a) {
    rec_lead(r, a.lead);
    rec_text(r, "domain", a.domain);
    rec_text(r, "user", a.user);
}

void rec_quad(Recorder& r, const IdentityQuadArgs& a) {
    rec_lead(r, a.lead);
    rec_text(r, "domain", a.domain);
    rec_text(r, "user", a.user);
    rec_text(r, "computer", a.computer);
    rec_text(r, "program", a.program);
}

// The identity procedures differ only in their argument record: a domain
// and user name (pair) or those with computer and program (quad), either
// plain or Base64-encoded.
template <class P>
Handler identity_handler(void (*record)(Recorder&, const typename P::Args&), bool encoded) {
    using Args = typename P::Args;
    return serve<P>(
        [encoded](Request&, Args& a, IdentityResult& r) {
            std::string d = text_of(a.domain), u = text_of(a.user);
            if (encoded) {
                d = base64_decode(d);
                u = base64_decode(u);
            }
            r.status = accept_identity(d, u);
            return kReply;
        },
        record);
}

template <class P>
Handler pair_handler(bool encoded) {
    return identity_handler<P>(rec_pair, encoded);
}

template <class P>
Handler quad_handler(bool encoded) {
    return identity_handler<P>(rec_quad, encoded);
}

Registration g_identity{{
    pair_handler<proto::SendIdentity>(false),
    pair_handler<proto::RefreshIdentity>(false),
    quad_handler<proto::SendIdentityEx>(false),
    pair_handler<proto::RefreshIdentityEx>(true),
    quad_handler<proto::SendEncodedIdentityEx>(true),
    serve<proto::UserNameTest>(
        [](Request&, UserNameTestArgs& a, UserNameTestResult& r) {
            std::string answer;
            {
                std::lock_guard<std::mutex> g(g_lock);
                answer = g_known ? g_domain + "\\" + g_user : std::string(a.text ? a.text : "");
            }
            r.status = 1;
            r.text = strdup(answer.c_str());  // freed by the dispatcher's XDR_FREE pass
            return r.text ? kReply : kSystemError;
        },
        [](Recorder& rec, const UserNameTestArgs& a) {
            rec_lead(rec, a.lead);
            rec.text("text", a.text ? a.text : "");
        }),
}};

}  // namespace
}  // namespace vq34::srv

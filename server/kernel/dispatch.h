// velquor34d's dispatch table (internal to the server).
//
// Each family adds its procedures from a file of its own
// (server/handlers/<family>.cpp) with a static registration, naming each
// procedure by its descriptor (proto/descriptor.h):
//
//   static vq34::srv::Registration reg{{
//       vq34::srv::serve<proto::Xyz>(
//           [](vq34::srv::Request& rq, XyzArgs& a, XyzResult& r) { ...; return vq34::srv::kReply; },
//           [](vq34::srv::Recorder& rec, const XyzArgs& a) { rec.num("count", a.count); }),
//   }};
//
// The dispatcher decodes the arguments with the procedure's coder (a
// decode failure gets the "cannot decode arguments" reply), writes the
// record line (--record), runs the handler, replies with the result coder
// and frees arguments and result (XDR_FREE passes). A procedure without a
// handler, or named by --refuse, gets the no-such-procedure reply.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "proto/descriptor.h"

namespace vq34::srv {

// What a handler asks the dispatcher to do.
enum Outcome { kReply = 0, kNoProcedure = 1, kSystemError = 2 };

// Options of the running server that handlers may read.
struct ServerOptions {
    int32_t protocol_version = 12;   // reported through GetDAServerVersion (6..12)
    int32_t init_status = 1;         // status that init_da answers
    uint32_t version_min = 1;        // program versions served
    uint32_t version_max = 16;
};
const ServerOptions& options();

// One request being served.
struct Request {
    uint32_t proc = 0;
    uint32_t version = 0;   // program version of the call
    SVCXPRT* xprt = nullptr;
};

// Builds the text form of a call's arguments for the record file:
// space-separated key=value tokens. Texts are escaped: bytes outside
// 0x21..0x7E and the characters '%' and '=' become %XX.
class Recorder {
public:
    void num(std::string_view key, long long v);
    void text(std::string_view key, const char* p, size_t n);
    void text(std::string_view key, std::string_view s) { text(key, s.data(), s.size()); }
    // A list of numbers, comma-separated: key=1,2,3
    template <class T>
    void list(std::string_view key, const T* v, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            if (i) s += ',';
            s += std::to_string(static_cast<long long>(v[i]));
        }
        raw(key, s);
    }
    void raw(std::string_view key, std::string_view value);
    const std::string& str() const { return out_; }

private:
    std::string out_;
};

struct Handler {
    uint32_t proc = 0;
    // Decodes, runs, replies and frees (built by serve<P>).
    std::function<void(Request&)> serve;
};

// Decodes the arguments (replying "cannot decode" on failure) and writes the
// record line; false when the request has been answered already.
bool decode_args(Request& rq, xdrproc_t xargs, void* args, const std::function<void(Recorder&)>& record);
// Replies according to the outcome and frees args and result.
void finish(Request& rq, Outcome o, xdrproc_t xargs, void* args, xdrproc_t xres, void* res);

namespace detail {
// The handler of a procedure number with its argument and result coders;
// the families name a procedure by its descriptor through serve<P>.
template <class A, class R>
Handler make_handler(uint32_t proc, bool_t (*xargs)(XDR*, A*), bool_t (*xres)(XDR*, R*),
                     std::function<Outcome(Request&, A&, R&)> fn,
                     std::function<void(Recorder&, const A&)> rec = {}) {
    Handler h;
    h.proc = proc;
    h.serve = [=](Request& rq) {
        A a{};
        R r{};
        auto xa = reinterpret_cast<xdrproc_t>(xargs);
        auto xr = reinterpret_cast<xdrproc_t>(xres);
        if (!decode_args(rq, xa, &a, [&](Recorder& out) {
                if (rec) rec(out, a);
            }))
            return;
        Outcome o = fn(rq, a, r);
        finish(rq, o, xa, &a, xr, &r);
    };
    return h;
}
}  // namespace detail

// The handler of procedure P (its descriptor gives the number and coders).
template <class P>
Handler serve(std::function<Outcome(Request&, typename P::Args&, typename P::Result&)> fn,
              std::function<void(Recorder&, const typename P::Args&)> rec = {}) {
    return detail::make_handler<typename P::Args, typename P::Result>(P::number, P::args_coder, P::result_coder,
                                                                      std::move(fn), std::move(rec));
}

// Adds handlers to the table (static objects of the handler files). A
// later registration of the same procedure replaces the earlier one.
struct Registration {
    Registration(std::initializer_list<Handler> handlers);
};

// Server status texts for r_errmess: a table that the families extend. A
// text may use %d for arg1 and then arg2 (printf conversions of int only).
struct StatusText {
    int16_t code;
    const char* text;
};
struct StatusTextRegistration {
    StatusTextRegistration(std::initializer_list<StatusText> texts);
};
// The text for a status code (null when the server has none).
const char* status_text(int16_t code);

// Command-line options that a family adds (e.g. a database file): `apply`
// gets the value (null for an option without one) and returns false to
// refuse it.
struct OptionRegistration {
    OptionRegistration(const char* name, bool has_value, std::function<bool(const char*)> apply, const char* help);
};
// Work run once the options are read, before the server listens (e.g.
// loading a database); false stops the server with exit status 1.
struct StartupRegistration {
    explicit StartupRegistration(std::function<bool()> start);
};

// Told of every client connection that ends (its peer address), on the
// serving thread; a family keeps per-connection state by that address.
struct DisconnectRegistration {
    explicit DisconnectRegistration(std::function<void(const sockaddr* peer, socklen_t len)> closed);
};
// Work run when the server stops: after its service loop has ended, before
// the connections are closed (e.g. telling clients that it goes away).
struct StopRegistration {
    explicit StopRegistration(std::function<void()> stop);
};

}  // namespace vq34::srv

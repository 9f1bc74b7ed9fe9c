// velquor34d's dispatch table, record file and status texts.
#include "kernel/dispatch.h"
#include "kernel/log.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "proto/procedures.h"
#include "rpc/runtime.h"
#include "kernel/server_internal.h"

namespace vq34::srv {
namespace {

std::map<uint32_t, Handler>& table() {
    static std::map<uint32_t, Handler> t;
    return t;
}
std::map<int16_t, const char*>& texts() {
    static std::map<int16_t, const char*> t;
    return t;
}

ServerOptions g_options;
std::set<uint32_t> g_refused;
std::map<uint32_t, int> g_stall_ms;
FILE* g_record = nullptr;
std::mutex g_record_lock;

void write_record(const Request& rq, const std::string& args) {
    if (g_record == nullptr) return;
    std::lock_guard<std::mutex> lock(g_record_lock);
    std::fprintf(g_record, "%u %u %s%s%s\n", rq.proc, rq.version, procedure_label(rq.proc), args.empty() ? "" : " ",
                 args.c_str());
    std::fflush(g_record);
}

bool_t xdr_nothing(XDR*, void*) { return TRUE; }

std::string peer_of(SVCXPRT* xprt) {
    return peer_text(reinterpret_cast<const sockaddr*>(&xprt->xp_raddr), socklen_t(xprt->xp_addrlen));
}

}  // namespace

std::atomic<bool> g_stop_requested{false};

const ServerOptions& options() { return g_options; }
ServerOptions& mutable_options() { return g_options; }
void refuse_procedure(uint32_t proc) { g_refused.insert(proc); }
void stall_procedure(uint32_t proc, int ms) { g_stall_ms[proc] = ms; }

bool open_record_file(const char* path) {
    g_record = std::fopen(path, "a");
    return g_record != nullptr;
}
void close_record_file() {
    if (g_record != nullptr) std::fclose(g_record);
    g_record = nullptr;
}

// ---- Recorder ---------------------------------------------------------------------

void Recorder::raw(std::string_view key, std::string_view value) {
    if (!out_.empty()) out_ += ' ';
    out_.append(key);
    out_ += '=';
    out_.append(value);
}

void Recorder::num(std::string_view key, long long v) { raw(key, std::to_string(v)); }

void Recorder::text(std::string_view key, const char* p, size_t n) {
    std::string s;
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n && p != nullptr; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x21 || c > 0x7E || c == '%' || c == '=') {
            s += '%';
            s += hex[c >> 4];
            s += hex[c & 15];
        } else {
            s += char(c);
        }
    }
    raw(key, s);
}

// ---- serving -------------------------------------------------------------------------

bool decode_args(Request& rq, xdrproc_t xargs, void* args, const std::function<void(Recorder&)>& record) {
    if (!svc_getargs(rq.xprt, xargs, static_cast<caddr_t>(args))) {
        log(LogLevel::Warning, "malformed arguments of procedure %u (%s, version %u) from %s", rq.proc,
            procedure_label(rq.proc), rq.version, peer_of(rq.xprt).c_str());
        svc_freeargs(rq.xprt, xargs, static_cast<caddr_t>(args));
        svcerr_decode(rq.xprt);
        return false;
    }
    if (g_record != nullptr) {
        Recorder rec;
        record(rec);
        write_record(rq, rec.str());
    }
    return true;
}

void finish(Request& rq, Outcome o, xdrproc_t xargs, void* args, xdrproc_t xres, void* res) {
    switch (o) {
    case kReply:
        if (!svc_sendreply(rq.xprt, xres, static_cast<caddr_t>(res))) svcerr_systemerr(rq.xprt);
        break;
    case kNoProcedure:
        svcerr_noproc(rq.xprt);
        break;
    default:
        svcerr_systemerr(rq.xprt);
        break;
    }
    svc_freeargs(rq.xprt, xargs, static_cast<caddr_t>(args));
    rpc_free_result(nullptr, xres, res);
}

void dispatch(svc_req* r, SVCXPRT* xprt, void*) {
    Request rq;
    rq.proc = r->rq_proc;
    rq.version = r->rq_vers;
    rq.xprt = xprt;
    if (rq.proc == NULLPROC) {
        svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(&xdr_nothing), nullptr);
        return;
    }
    auto it = table().find(rq.proc);
    if (it == table().end() || g_refused.count(rq.proc) != 0) {
        log(LogLevel::Warning, "refused procedure %u (version %u) from %s: %s", rq.proc, rq.version,
            peer_of(xprt).c_str(), it == table().end() ? "no such procedure" : "refused by --refuse");
        svcerr_noproc(xprt);
        return;
    }
    if (log_enabled(LogLevel::Debug))
        log(LogLevel::Debug, "call %u (%s, version %u) from %s", rq.proc, procedure_label(rq.proc), rq.version,
            peer_of(xprt).c_str());
    auto st = g_stall_ms.find(rq.proc);
    if (st != g_stall_ms.end() && st->second > 0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(st->second);
        while (!g_stop_requested.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    it->second.serve(rq);
}

Registration::Registration(std::initializer_list<Handler> handlers) {
    for (const Handler& h : handlers) table()[h.proc] = h;
}

StatusTextRegistration::StatusTextRegistration(std::initializer_list<StatusText> list) {
    for (const StatusText& t : list) texts()[t.code] = t.text;
}

const char* status_text(int16_t code) {
    auto it = texts().find(code);
    return it != texts().end() ? it->second : nullptr;
}

// ---- family options and start-up work ----------------------------------------------------

std::vector<FamilyOption>& family_options() {
    static std::vector<FamilyOption> v;
    return v;
}
std::vector<std::function<bool()>>& startup_work() {
    static std::vector<std::function<bool()>> v;
    return v;
}

OptionRegistration::OptionRegistration(const char* name, bool has_value, std::function<bool(const char*)> apply,
                                       const char* help) {
    family_options().push_back(FamilyOption{name, has_value, std::move(apply), help});
}

StartupRegistration::StartupRegistration(std::function<bool()> start) { startup_work().push_back(std::move(start)); }

std::vector<std::function<void(const sockaddr*, socklen_t)>>& disconnect_work() {
    static std::vector<std::function<void(const sockaddr*, socklen_t)>> v;
    return v;
}
std::vector<std::function<void()>>& stop_work() {
    static std::vector<std::function<void()>> v;
    return v;
}
DisconnectRegistration::DisconnectRegistration(std::function<void(const sockaddr*, socklen_t)> closed) {
    disconnect_work().push_back(std::move(closed));
}
StopRegistration::StopRegistration(std::function<void()> stop) { stop_work().push_back(std::move(stop)); }

}  // namespace vq34::srv

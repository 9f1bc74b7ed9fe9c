// velquor34d: the reference database server (ONC RPC program 300363 over TCP).
//
// Usage: velquor34d [--port N | --portmap] [options]
//   --port N               listen on port N (1..32767); 0 (the default) picks a
//                          free port in 1024..32767, which a configuration line
//                          can name
//   --portmap              register program 300363 (every served version) with
//                          the port mapper; released at exit
//   --loopback             listen on 127.0.0.1 only
//   --versions LOW-HIGH    program versions served (default 1-16)
//   --protocol-version N   protocol version reported by GetDAServerVersion (6..12, default 12)
//   --init-status N        status that init_da answers (default 1)
//   --refuse PROC          answer PROC with "no such procedure" (repeatable)
//   --stall PROC:MS        sleep MS milliseconds before serving PROC (repeatable)
//   --record FILE          append one line per served call to FILE:
//                          "<proc> <version> <label>[ key=value...]"
//   --max-request BYTES    largest request record (default 16 MiB); a larger
//                          one closes its connection
//   --idle-timeout SECONDS close a connection silent for that long (default
//                          300; 0: never)
//   --max-connections N    connections served at once (default: from the
//                          open-file limit); further ones are closed at once
// Once it listens it prints "PORT <n>" on a line of its own on stdout.
// SIGTERM or SIGINT stop it cleanly (the port-mapper entry is released).
//
// One thread serves every connection, one request at a time: a stalled
// procedure holds up the other connections for the stall.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dispatch.h"
#include "rpc/procedures.h"
#include "rpc/runtime.h"
#include "server_internal.h"

namespace {

using namespace vq34;

std::atomic<RpcService*> g_service{nullptr};

extern "C" void on_signal(int) {
    srv::g_stop_requested.store(true);
    RpcService* s = g_service.load();
    if (s != nullptr) rpc_service_stop(s);  // only sets a flag and writes one byte
}

bool parse_long(const char* s, long lo, long hi, long* out) {
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Connection limits of the service (defaults in rpc/runtime.h).
RpcServiceOptions g_limits;
srv::OptionRegistration g_opt_max_request("--max-request", true, [](const char* v) {
    long n = 0;
    if (!parse_long(v, 1024, UINT32_MAX, &n)) return false;
    g_limits.max_request = size_t(n);
    return true;
}, "largest request record in bytes (default 16777216); a larger one closes its connection");
srv::OptionRegistration g_opt_idle("--idle-timeout", true, [](const char* v) {
    long n = 0;
    if (!parse_long(v, 0, 86400, &n)) return false;
    g_limits.idle_timeout_ms = int(n * 1000);
    return true;
}, "close a connection that sends nothing for SECONDS (default 300; 0: never)");
srv::OptionRegistration g_opt_max_conns("--max-connections", true, [](const char* v) {
    long n = 0;
    if (!parse_long(v, 1, 1000000, &n)) return false;
    g_limits.max_connections = int(n);
    return true;
}, "connections served at once (default: from the open-file limit); more are closed at once");

void usage() {
    std::fprintf(stderr,
                 "usage: velquor34d [--port N | --portmap] [--loopback] [--versions LOW-HIGH]\n"
                 "                  [--protocol-version N] [--init-status N] [--refuse PROC]...\n"
                 "                  [--stall PROC:MS]... [--record FILE]\n");
    for (const auto& o : srv::family_options())
        std::fprintf(stderr, "  %s%s  %s\n", o.name, o.has_value ? " VALUE" : "", o.help);
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);  // a client that went away must not end the server
    srv::ServerOptions& opt = srv::mutable_options();
    long port = 0;
    bool portmap = false, loopback = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        if (a == "--port" && parse_long(v, 0, 32767, &port)) {
            ++i;
        } else if (a == "--portmap") {
            portmap = true;
        } else if (a == "--loopback") {
            loopback = true;
        } else if (a == "--protocol-version" && parse_long(v, 6, 12, &n)) {
            opt.protocol_version = int32_t(n);
            ++i;
        } else if (a == "--init-status" && parse_long(v, INT32_MIN, INT32_MAX, &n)) {
            opt.init_status = int32_t(n);
            ++i;
        } else if (a == "--versions" && v != nullptr) {
            long lo = 0, hi = 0;
            std::string s = v;
            size_t dash = s.find('-');
            if (dash == std::string::npos || !parse_long(s.substr(0, dash).c_str(), 1, 1000, &lo) ||
                !parse_long(s.substr(dash + 1).c_str(), lo, 1000, &hi)) {
                usage();
                return 2;
            }
            opt.version_min = uint32_t(lo);
            opt.version_max = uint32_t(hi);
            ++i;
        } else if (a == "--refuse" && parse_long(v, 0, UINT32_MAX, &n)) {
            srv::refuse_procedure(uint32_t(n));
            ++i;
        } else if (a == "--stall" && v != nullptr) {
            std::string s = v;
            size_t colon = s.find(':');
            long proc = 0, ms = 0;
            if (colon == std::string::npos || !parse_long(s.substr(0, colon).c_str(), 0, UINT32_MAX, &proc) ||
                !parse_long(s.substr(colon + 1).c_str(), 0, 3600000, &ms)) {
                usage();
                return 2;
            }
            srv::stall_procedure(uint32_t(proc), int(ms));
            ++i;
        } else if (a == "--record" && v != nullptr) {
            if (!srv::open_record_file(v)) {
                std::fprintf(stderr, "velquor34d: cannot open %s: %s\n", v, std::strerror(errno));
                return 1;
            }
            ++i;
        } else {
            bool taken = false;
            for (auto& o : srv::family_options()) {
                if (a != o.name) continue;
                if (o.has_value && v == nullptr) break;
                if (!o.apply(o.has_value ? v : nullptr)) break;
                if (o.has_value) ++i;
                taken = true;
                break;
            }
            if (!taken) {
                usage();
                return 2;
            }
        }
    }
    for (auto& start : srv::startup_work())
        if (!start()) return 1;

    RpcServiceOptions so;
    so.program = kDatabaseProgram;
    so.version_min = opt.version_min;
    so.version_max = opt.version_max;
    so.port = int(port);
    so.port_low = 1024;
    so.port_high = 32767;
    so.loopback_only = loopback;
    so.portmap = portmap;
    so.max_request = g_limits.max_request;
    so.idle_timeout_ms = g_limits.idle_timeout_ms;
    so.max_connections = g_limits.max_connections;
    char err[256];
    RpcService* svc = rpc_service_open(so, srv::dispatch, nullptr, err, sizeof err);
    if (svc == nullptr) {
        std::fprintf(stderr, "velquor34d: cannot listen: %s\n", err);
        return 1;
    }
    g_service.store(svc);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    std::printf("PORT %u\n", unsigned(rpc_service_port(svc)));
    std::fflush(stdout);
    rpc_service_run(svc);
    g_service.store(nullptr);
    rpc_service_close(svc);
    srv::close_record_file();
    return 0;
}

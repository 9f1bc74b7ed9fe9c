// velquor34d: the reference database server (ONC RPC program 300363 over TCP).
//
// Usage: velquor34d [OPTIONS]        (velquor34d --help lists every option)
// Once it listens it prints "PORT <n>" on a line of its own on stdout; its
// log goes to standard error (log.h). It listens on 127.0.0.1 unless
// --listen names another address. SIGTERM or SIGINT stop it cleanly (the
// port-mapper entry is released); SIGHUP is ignored (the database is read
// once, at start).
//
// One thread serves every connection, one request at a time: a stalled
// procedure holds up the other connections for the stall.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/dispatch.h"
#include "kernel/log.h"
#include "kernel/server_internal.h"
#include "proto/procedures.h"
#include "rpc/runtime.h"
#include "velquor34_api.h"

namespace {

using namespace vq34;
using srv::LogLevel;

// Holds the open service while its loop runs, so that the signal handler can stop it; it is null
// before the service opens and after the loop ends.
std::atomic<RpcService*> g_service{nullptr};
// The signal that ended the loop, or 0 when the loop ended without one; it chooses the text of the
// stopping line.
std::atomic<int> g_signal{0};

// Besides stopping the loop, the handler sets g_stop_requested so that a stall in progress ends
// early.
extern "C" void on_signal(int sig) {
    g_signal.store(sig);
    srv::g_stop_requested.store(true);
    RpcService* s = g_service.load();
    if (s != nullptr) rpc_service_stop(s);  // only sets a flag and writes one byte
}

// strtol with base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so "010" is 8. An
// empty text, trailing characters, overflow (errno set) or a value outside lo..hi returns false
// and leaves *out unchanged.
bool parse_long(const char* s, long lo, long hi, long* out) {
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

void help() {
    std::printf(
        "usage: velquor34d [OPTIONS]\n"
        "\n"
        "The velquor34 reference database server: serves program 300363 over ONC RPC\n"
        "on TCP from an in-memory record store loaded at start. Once it listens it\n"
        "prints \"PORT n\" on standard output; its log goes to standard error.\n"
        "\n"
        "options:\n"
        "  --port N               listen on port N (1..32767); 0 (the default) picks a\n"
        "                         free port in 1024..32767\n"
        "  --listen ADDRESS       IPv4 address to listen on (default 127.0.0.1, the\n"
        "                         loopback only; 0.0.0.0 for every address)\n"
        "  --loopback             listen on 127.0.0.1 (the default; kept for scripts)\n"
        "  --portmap              register with the local port mapper (rpcbind);\n"
        "                         released at exit\n"
        "  --log-level LEVEL      least level logged: error, warning, info (default)\n"
        "                         or debug (debug adds one line per served call)\n"
        "  --versions LOW-HIGH    program versions served (default 1-16)\n"
        "  --protocol-version N   protocol version reported by GetDAServerVersion\n"
        "                         (6..12, default 12)\n"
        "  --init-status N        status that init_da answers (default 1)\n"
        "  --refuse PROC          answer procedure PROC with \"no such procedure\"\n"
        "                         (repeatable; for tests)\n"
        "  --stall PROC:MS        wait MS milliseconds before serving PROC\n"
        "                         (repeatable; for tests)\n"
        "  --record FILE          append one line per served call to FILE:\n"
        "                         \"<proc> <version> <label>[ key=value...]\"\n");
    // Family options follow the kernel's own. A value placeholder is "FILE" for --db and "VALUE"
    // for any other option that takes a value, and no placeholder is shown otherwise; %-22s aligns
    // the help column with the fixed text.
    for (const auto& o : srv::family_options()) {
        std::string name = std::string(o.name) + (o.has_value ? " FILE" : "");
        if (std::string(o.name) != "--db" && o.has_value) name = std::string(o.name) + " VALUE";
        std::printf("  %-22s %s\n", name.c_str(), o.help);
    }
    std::printf(
        "  -h, --help             this text\n"
        "  --version              the version\n"
        "\n"
        "Signals: SIGTERM and SIGINT stop the server cleanly; SIGHUP is ignored\n"
        "(the database is read once, at start; restart to load it again).\n"
        "Exit status: 0 stopped by a signal, 1 could not start, 2 usage error.\n");
}

// Exit status 2 is the usage-error status that --help lists.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "velquor34d: %s\nTry 'velquor34d --help'.\n", what.c_str());
    return 2;
}

const char* signal_name(int sig) {
    switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "a signal";
    }
}

// Connection limits of the service (defaults in rpc/runtime.h).
RpcServiceOptions g_limits;
// These three options are registered like family options; parsing them fills g_limits, which is
// copied into the service options after parsing. A limit that is not given keeps the default from
// RpcServiceOptions.
srv::OptionRegistration g_opt_max_request("--max-request", true, [](const char* v) {
    long n = 0;
    if (!parse_long(v, 1024, UINT32_MAX, &n)) return false;
    g_limits.max_request = size_t(n);
    return true;
}, "largest request record in bytes (default 16777216); a larger one closes its connection");
srv::OptionRegistration g_opt_idle("--idle-timeout", true, [](const char* v) {
    long n = 0;
    if (!parse_long(v, 0, 86400, &n)) return false;
    // Seconds become milliseconds: the largest value, 86400, gives 86,400,000, which fits in an
    // int.
    g_limits.idle_timeout_ms = int(n * 1000);
    return true;
}, "close a connection that sends nothing for SECONDS (default 300; 0: never)");
srv::OptionRegistration g_opt_max_conns("--max-connections", true, [](const char* v) {
    long n = 0;
    if (!parse_long(v, 1, 1000000, &n)) return false;
    g_limits.max_connections = int(n);
    return true;
}, "connections served at once (default: from the open-file limit); more are closed at once");

// The service's own lines (caps reached, refused records) go to the log.
void on_service_log(void*, const char* line) { srv::log(LogLevel::Warning, "%s", line); }

// Connection and disconnection lines (from the serving thread).
void on_connection(void*, bool connected, const sockaddr* peer, socklen_t len) {
    // Every connection logs one line. On a close, each family's disconnect work also runs with the
    // same peer address, in the order the families registered.
    srv::log(LogLevel::Info, "%s %s", connected ? "connection from" : "connection closed:",
             srv::peer_text(peer, len).c_str());
    if (!connected)
        for (auto& closed : srv::disconnect_work()) closed(peer, len);
}

}  // namespace

// The order is: options, startup work, opening the service, signal handlers, the PORT line, the
// service loop, stop work and then closing. Stop work therefore runs while connections are still
// open.
int main(int argc, char** argv) {
    // Without this, writing to a socket whose peer has gone raises SIGPIPE, whose default action
    // ends the process.
    signal(SIGPIPE, SIG_IGN);  // a client that went away must not end the server
    srv::ServerOptions& opt = srv::mutable_options();
    long port = 0;
    bool portmap = false;
    std::string listen = "127.0.0.1";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // v is the following argument, or null at the end. Only an option that consumes it
        // advances i; otherwise the next pass reads it as an option.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        // Builds the usage error for the current option, for example: --port 70000 gives: --port:
        // bad value "70000" (0..32767).
        auto bad_value = [&](const char* expected) {
            return usage_error(a + (v == nullptr ? ": missing value (" : ": bad value \"" + std::string(v) + "\" (") +
                               expected + ")");
        };
        if (a == "-h" || a == "--help") {
            help();
            // The exit status is 1 when the text could not be written to standard output, for
            // example to a closed pipe.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        } else if (a == "--version") {
            std::printf("velquor34d (velquor34) %s\n", VELQUOR34_VERSION_STRING);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        } else if (a == "--port") {
            // 0 leaves the choice of port to the service, within 1024..32767.
            if (!parse_long(v, 0, 32767, &port)) return bad_value("0..32767");
            ++i;
        } else if (a == "--portmap") {
            portmap = true;
        } else if (a == "--loopback") {
            listen = "127.0.0.1";
        } else if (a == "--listen") {
            in_addr addr{};
            // The address is checked here; the second inet_pton when the service options are built
            // therefore cannot fail.
            if (v == nullptr || inet_pton(AF_INET, v, &addr) != 1) return bad_value("an IPv4 address such as 0.0.0.0");
            listen = v;
            ++i;
        } else if (a == "--log-level") {
            if (!srv::set_log_level(v)) return bad_value("error, warning, info or debug");
            ++i;
        } else if (a == "--protocol-version") {
            if (!parse_long(v, 6, 12, &n)) return bad_value("6..12");
            opt.protocol_version = int32_t(n);
            ++i;
        } else if (a == "--init-status") {
            if (!parse_long(v, INT32_MIN, INT32_MAX, &n)) return bad_value("a 32-bit number");
            opt.init_status = int32_t(n);
            ++i;
        } else if (a == "--versions") {
            // Both ends are in 1..1000 and the high end is at least the low one, because lo is its
            // lower bound. "3-5" serves 3 to 5, while "5-3", "3" and "-5" are refused.
            long lo = 0, hi = 0;
            std::string s = v != nullptr ? v : "";
            size_t dash = s.find('-');
            if (dash == std::string::npos || !parse_long(s.substr(0, dash).c_str(), 1, 1000, &lo) ||
                !parse_long(s.substr(dash + 1).c_str(), lo, 1000, &hi))
                return bad_value("LOW-HIGH within 1..1000");
            opt.version_min = uint32_t(lo);
            opt.version_max = uint32_t(hi);
            ++i;
        } else if (a == "--refuse") {
            // The same rules apply as for --stall's procedure: any number from 0 to UINT32_MAX,
            // written in any base that strtol accepts.
            if (!parse_long(v, 0, UINT32_MAX, &n)) return bad_value("a procedure number");
            srv::refuse_procedure(uint32_t(n));
            ++i;
        } else if (a == "--stall") {
            // "7:250" stalls procedure 7 for 250 milliseconds; a missing colon or an MS value over
            // an hour is refused.
            std::string s = v != nullptr ? v : "";
            size_t colon = s.find(':');
            long proc = 0, ms = 0;
            if (colon == std::string::npos || !parse_long(s.substr(0, colon).c_str(), 0, UINT32_MAX, &proc) ||
                !parse_long(s.substr(colon + 1).c_str(), 0, 3600000, &ms))
                return bad_value("PROC:MS with MS in 0..3600000");
            srv::stall_procedure(uint32_t(proc), int(ms));
            ++i;
        } else if (a == "--record") {
            // The file is opened as soon as the option is seen; a failure to open it exits with
            // status 1 (could not start), not 2, and logs the errno text.
            if (v == nullptr) return bad_value("a file name");
            if (!srv::open_record_file(v)) {
                srv::log(LogLevel::Error, "cannot open the record file %s: %s", v, std::strerror(errno));
                return 1;
            }
            ++i;
        } else {
            // known separates an unknown option (a usage error) from a known family option whose
            // value is missing or refused by its apply (a bad value). Only the first option with a
            // matching name is tried.
            bool known = false, taken = false;
            for (auto& o : srv::family_options()) {
                if (a != o.name) continue;
                known = true;
                if (o.has_value && v == nullptr) break;
                if (!o.apply(o.has_value ? v : nullptr)) break;
                if (o.has_value) ++i;
                taken = true;
                break;
            }
            if (!known) return usage_error("unknown option " + a);
            if (!taken) return bad_value("see --help");
        }
    }
    srv::log(LogLevel::Info, "velquor34d %s starting", VELQUOR34_VERSION_STRING);
    // Startup work runs once every option has been applied, in registration order; the first one
    // that fails ends the server with status 1, and the rest are skipped.
    for (auto& start : srv::startup_work())
        if (!start()) {
            srv::log(LogLevel::Error, "could not start");
            return 1;
        }

    RpcServiceOptions so;
    so.program = kDatabaseProgram;
    so.version_min = opt.version_min;
    so.version_max = opt.version_max;
    so.port = int(port);
    so.port_low = 1024;
    so.port_high = 32767;
    in_addr addr{};
    // s_addr stays in network byte order, as inet_pton gives it.
    inet_pton(AF_INET, listen.c_str(), &addr);
    so.listen_address = addr.s_addr;
    so.portmap = portmap;
    so.on_connection = on_connection;
    so.log = on_service_log;
    so.max_request = g_limits.max_request;
    so.idle_timeout_ms = g_limits.idle_timeout_ms;
    so.max_connections = g_limits.max_connections;
    char err[256];
    // Each request goes to srv::dispatch, with a null context; on failure err holds the reason
    // that is logged below.
    RpcService* svc = rpc_service_open(so, srv::dispatch, nullptr, err, sizeof err);
    if (svc == nullptr) {
        srv::log(LogLevel::Error, "cannot listen on %s:%ld: %s", listen.c_str(), port, err);
        // The record file, which may have been opened during parsing, is closed on this exit as
        // well.
        srv::close_record_file();
        return 1;
    }
    // The service is published before the handlers are installed. A SIGTERM or SIGINT that arrives
    // before sigaction runs still has its default action and ends the process.
    g_service.store(svc);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // No configuration is re-read on SIGHUP; a hang-up of the controlling
    // terminal must not end the server either.
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGHUP, &ign, nullptr);

    srv::log(LogLevel::Info, "listening on %s:%u (TCP, program %u, versions %u-%u)%s", listen.c_str(),
             unsigned(rpc_service_port(svc)), unsigned(kDatabaseProgram), unsigned(opt.version_min),
             unsigned(opt.version_max), portmap ? ", registered with the port mapper" : "");
    if (listen != "127.0.0.1" && listen.compare(0, 4, "127.") != 0)
        srv::log(LogLevel::Warning, "reachable from other hosts; clients are not authenticated");
    // The line appears only once the service listens, so a parent process reading standard output
    // knows the port is ready. The flush matters because output to a pipe is not line-buffered.
    std::printf("PORT %u\n", unsigned(rpc_service_port(svc)));
    std::fflush(stdout);
    rpc_service_run(svc);
    // The signal recorded by on_signal, or 0 if rpc_service_run returned without one.
    int sig = g_signal.load();
    srv::log(LogLevel::Info, "stopping (%s)", sig != 0 ? signal_name(sig) : "service loop ended");
    // The service is cleared before it is closed, so a late signal does not call rpc_service_stop
    // on a closed service.
    g_service.store(nullptr);
    for (auto& stop : srv::stop_work()) stop();
    rpc_service_close(svc);
    srv::close_record_file();
    srv::log(LogLevel::Info, "stopped");
    // The exit status is 0 whether a signal stopped the loop or the loop ended on its own.
    return 0;
}

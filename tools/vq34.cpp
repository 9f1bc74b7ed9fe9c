// vq34: command-line client of the velquor34 database, built on the public
// exports of libvelquor34_api only.
//
//   vq34 [-s LINE]... [-c FILE] [--csv | --json] COMMAND [ARGS...]
//
// Exit codes (scripts may rely on them):
//   0  success
//   2  usage error (unknown command or option, missing arguments)
//   3  connection failure (no server configured or reachable)
//   4  database error (a name that no server knows, a refused read or write)
//   5  the demonstration could not run (velquor34d not found or not starting)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velquor34_api.h"

namespace {

enum Exit { kOk = 0, kUsage = 2, kConnection = 3, kDatabase = 4, kDemo = 5 };
enum class Format { Plain, Csv, Json };

Format g_format = Format::Plain;

const char* kUsageText =
    "usage: vq34 [-s LINE]... [-c FILE] [--csv | --json] COMMAND [ARGS...]\n"
    "\n"
    "Servers come from -s configuration lines (\"HOST GROUP [/PORT=N] ...\"), from\n"
    "-c FILE, or from the file named by $TARVOKRPC (one configuration line each).\n"
    "\n"
    "commands:\n"
    "  servers                          list the configured servers\n"
    "  resolve NAME...                  record identifiers of record names\n"
    "  read RECORD FIELD...             read fields of a record\n"
    "  write RECORD FIELD=VALUE...      write fields of a record\n"
    "  demo                             run the demonstration against the built-in\n"
    "                                   reference server (velquor34d --demo)\n"
    "\n"
    "exit codes: 0 ok, 2 usage error, 3 connection failure, 4 database error,\n"
    "            5 demonstration server not available\n";

// ---- output -------------------------------------------------------------------

std::string json_str(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\t': o += "\\t"; break;
        default:
            if (c < 0x20) {
                char b[8];
                snprintf(b, sizeof b, "\\u%04x", c);
                o += b;
            } else {
                o += char(c);
            }
        }
    }
    return o + "\"";
}

std::string csv_str(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string o = "\"";
    for (char c : s) o += c == '"' ? std::string("\"\"") : std::string(1, c);
    return o + "\"";
}

// A table printed at the end in the chosen format: plain columns, CSV with a
// header line, or a JSON array of objects.
struct Table {
    std::vector<std::string> cols;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> numeric;  // per column: JSON number instead of string

    void print() const {
        if (g_format == Format::Csv) {
            for (size_t i = 0; i < cols.size(); ++i) printf("%s%s", i ? "," : "", cols[i].c_str());
            printf("\n");
            for (auto& r : rows) {
                for (size_t i = 0; i < r.size(); ++i) printf("%s%s", i ? "," : "", csv_str(r[i]).c_str());
                printf("\n");
            }
        } else if (g_format == Format::Json) {
            printf("[");
            for (size_t k = 0; k < rows.size(); ++k) {
                printf("%s{", k ? ",\n " : "");
                for (size_t i = 0; i < cols.size(); ++i) {
                    bool num = i < numeric.size() && numeric[i] && !rows[k][i].empty();
                    printf("%s%s:%s", i ? "," : "", json_str(cols[i]).c_str(),
                           num ? rows[k][i].c_str() : json_str(rows[k][i]).c_str());
                }
                printf("}");
            }
            printf("]\n");
        } else {
            std::vector<size_t> w(cols.size(), 0);
            for (size_t i = 0; i < cols.size(); ++i) w[i] = cols[i].size();
            for (auto& r : rows)
                for (size_t i = 0; i < r.size(); ++i) w[i] = std::max(w[i], r[i].size());
            auto line = [&](const std::vector<std::string>& r) {
                std::string s;
                for (size_t i = 0; i < r.size(); ++i) {
                    s += r[i];
                    if (i + 1 < r.size()) s += std::string(w[i] - r[i].size() + 2, ' ');
                }
                printf("%s\n", s.c_str());
            };
            line(cols);
            for (auto& r : rows) line(r);
        }
    }
};

// The library's own text of a status.
std::string message(ERRBLOCK eb) {
    char text[128] = {};
    int16_t len = 0;
    ERRMESS(&eb, text, &len);
    std::string s(text, size_t(len > 0 ? len : 0));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    if (s.empty()) s = "status " + std::to_string(eb.code);
    return s;
}

bool is_connection_code(int code) { return code == -1000 || code == -1001 || code == -1002; }

int fail(ERRBLOCK eb, const std::string& what) {
    fprintf(stderr, "vq34: %s: %s (%d)\n", what.c_str(), message(eb).c_str(), eb.code);
    return is_connection_code(eb.code) ? kConnection : kDatabase;
}

// ---- servers -------------------------------------------------------------------

int connected_servers() {
    DA_SERVER_INFO info[64];
    memset(info, 0, sizeof info);
    for (auto& i : info) {
        i.size = sizeof(DA_SERVER_INFO);
        i.mask = DA_INFO_ALL;
    }
    int n = DaGetServerList(DA_INFO_ALL, info, 64);
    int up = 0;
    for (int i = 0; i < n; ++i) up += info[i].state == 1;
    return up;
}

int cmd_servers() {
    std::vector<DA_SERVER_INFO> info(1023);
    for (auto& i : info) {
        memset(&i, 0, sizeof i);
        i.size = sizeof(DA_SERVER_INFO);
        i.mask = DA_INFO_ALL;
    }
    int n = DaGetServerList(DA_INFO_ALL, info.data(), int32_t(info.size()));
    Table t{{"index", "host", "port", "alias", "state"}, {}, {true, false, true, false, false}};
    for (int k = 0; k < n; ++k) {
        const auto& i = info[size_t(k)];
        t.rows.push_back({std::to_string(i.server_index), i.identity.host_name, std::to_string(i.identity.port),
                          i.alias, i.state == 1 ? "connected" : "not connected"});
    }
    t.print();
    if (n == 0) {
        fprintf(stderr, "vq34: no server configured (use -s, -c or $TARVOKRPC)\n");
        return kConnection;
    }
    return kOk;
}

// ---- names and fields -------------------------------------------------------------

int cmd_resolve(const std::vector<std::string>& names) {
    Table t{{"name", "recid", "server", "record"}, {}, {false, true, true, true}};
    int rc = kOk;
    for (auto& name : names) {
        ERRBLOCK eb{};
        int32_t id = -1;
        DECODNAM(name.c_str(), int16_t(name.size()), &id, &eb);
        if (eb.code != 0 || id < 0) {
            fprintf(stderr, "vq34: %s: no server knows this name\n", name.c_str());
            rc = connected_servers() == 0 ? kConnection : kDatabase;
            continue;
        }
        t.rows.push_back({name, std::to_string(id), std::to_string(DaGetServerIndex(id)),
                          std::to_string(DaGetRecordId(id))});
    }
    t.print();
    return rc;
}

// Record and field tag of "RECORD FIELD" (search over the servers).
bool decode_field(const std::string& record, const std::string& field, int32_t* id, int32_t* ft, int* rc) {
    std::string text = record + " " + field;
    ERRBLOCK eb{};
    DECODRAF(text.c_str(), int16_t(text.size()), id, ft, &eb);
    if (eb.code == 0 && *id > 0 && *ft > 0) return true;
    if (connected_servers() == 0) {
        fprintf(stderr, "vq34: no server reachable\n");
        *rc = kConnection;
    } else {
        fprintf(stderr, "vq34: %s %s: no such record or field\n", record.c_str(), field.c_str());
        *rc = kDatabase;
    }
    return false;
}

// Reads one field as text: as variable text (-22), or on servers that do not
// know that type, as a 255-character field.
bool read_text(int32_t id, int32_t ft, std::string* out, ERRBLOCK* eb) {
    std::vector<char> buf(4096);
    DA_VARTEXT v{buf.data(), int16_t(buf.size()), {0, 0, 0}};
    int16_t type = DA_DT_VARTEXT, done = 0;
    RDBVALS(id, 1, &ft, &type, &v, &done, eb);
    if (eb->code == 0 && done == 1) {
        out->assign(buf.data(), size_t(v.length > 0 ? v.length : 0));
        return true;
    }
    if (eb->code != DA_SERVER_TOO_OLD) return false;
    char chars[256] = {};
    type = 255;
    RDBVALS(id, 1, &ft, &type, chars, &done, eb);
    if (eb->code != 0 || done != 1) return false;
    std::string s(chars, 255);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    *out = s;
    return true;
}

bool write_text(int32_t id, int32_t ft, const std::string& value, ERRBLOCK* eb) {
    std::string copy = value;
    DA_VARTEXT v{copy.data(), int16_t(copy.size()), {0, 0, 0}};
    int16_t type = DA_DT_VARTEXT, done = 0;
    if (copy.empty()) {
        // A text of no characters cannot travel as variable text.
        copy = " ";
        v = DA_VARTEXT{copy.data(), 1, {0, 0, 0}};
    }
    WDBVALS(id, 1, &ft, &type, &v, &done, eb);
    if (eb->code != DA_SERVER_TOO_OLD) return eb->code == 0;
    char chars[256];
    memset(chars, ' ', sizeof chars);
    memcpy(chars, value.data(), std::min<size_t>(value.size(), 255));
    type = 255;
    WDBVALS(id, 1, &ft, &type, chars, &done, eb);
    return eb->code == 0;
}

int cmd_read(const std::string& record, const std::vector<std::string>& fields) {
    Table t{{"record", "field", "value"}, {}, {}};
    int rc = kOk;
    for (auto& f : fields) {
        int32_t id = 0, ft = 0;
        if (!decode_field(record, f, &id, &ft, &rc)) continue;
        ERRBLOCK eb{};
        std::string value;
        if (!read_text(id, ft, &value, &eb)) {
            rc = fail(eb, record + " " + f);
            continue;
        }
        t.rows.push_back({record, f, value});
    }
    t.print();
    return rc;
}

int cmd_write(const std::string& record, const std::vector<std::string>& assigns) {
    Table t{{"record", "field", "value"}, {}, {}};
    int rc = kOk;
    for (auto& a : assigns) {
        size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) {
            fprintf(stderr, "vq34: write: expected FIELD=VALUE, got \"%s\"\n", a.c_str());
            return kUsage;
        }
    }
    for (auto& a : assigns) {
        size_t eq = a.find('=');
        std::string f = a.substr(0, eq), value = a.substr(eq + 1);
        int32_t id = 0, ft = 0;
        if (!decode_field(record, f, &id, &ft, &rc)) continue;
        ERRBLOCK eb{};
        if (!write_text(id, ft, value, &eb)) {
            rc = fail(eb, record + " " + f);
            continue;
        }
        t.rows.push_back({record, f, value});
    }
    t.print();
    return rc;
}

// ---- the demonstration ------------------------------------------------------------

std::string self_dir() {
    char p[4096];
    ssize_t n = readlink("/proc/self/exe", p, sizeof p - 1);
    if (n <= 0) return ".";
    p[n] = 0;
    std::string s(p);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

// velquor34d: $VQ34D, next to vq34, or in the build tree's server folder.
std::string find_server() {
    if (const char* e = getenv("VQ34D"); e && *e) return e;
    std::string dir = self_dir();
    for (std::string c : {dir + "/velquor34d", dir + "/../server/velquor34d"}) {
        char real[4096];
        if (access(c.c_str(), X_OK) == 0) return realpath(c.c_str(), real) ? std::string(real) : c;
    }
    return "";
}

struct DemoServer {
    pid_t pid = -1;
    int port = 0;

    bool start(const std::string& path) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(fds[1], 1);
            execl(path.c_str(), path.c_str(), "--demo", "--port", "0", "--loopback", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Wait (bounded) for the "PORT n" line.
        std::string out;
        for (int waited = 0; waited < 10000 && port == 0;) {
            pollfd p{fds[0], POLLIN, 0};
            int r = poll(&p, 1, 100);
            waited += 100;
            if (r <= 0) continue;
            char b[256];
            ssize_t n = read(fds[0], b, sizeof b);
            if (n <= 0) break;
            out.append(b, size_t(n));
            size_t at = out.find("PORT ");
            if (at != std::string::npos && out.find('\n', at) != std::string::npos) port = atoi(out.c_str() + at + 5);
        }
        close(fds[0]);
        return port > 0;
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            usleep(20000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~DemoServer() { stop(); }
};

void banner(const char* text) { printf("\n== %s\n", text); }

int cmd_demo() {
    std::string path = find_server();
    if (path.empty()) {
        fprintf(stderr, "vq34: demo: velquor34d not found (set VQ34D to its path)\n");
        return kDemo;
    }
    DemoServer server;
    if (!server.start(path)) {
        fprintf(stderr, "vq34: demo: %s did not start\n", path.c_str());
        return kDemo;
    }
    std::string line = "127.0.0.1 0 /PORT=" + std::to_string(server.port);
    printf("velquor34 demonstration: reference server %s (pid %d) on 127.0.0.1:%d\n", path.c_str(),
           int(server.pid), server.port);
    ERRBLOCK eb{};
    if (DaAddServer(line.c_str(), &eb) == 0 || connected_servers() == 0) {
        fprintf(stderr, "vq34: demo: cannot connect: %s\n", message(eb).c_str());
        return kConnection;
    }
    int rc = kOk;
    auto keep = [&](int r) {
        if (r != kOk && rc == kOk) rc = r;
    };

    banner("Servers (configuration line \"127.0.0.1 0 /PORT=...\")");
    keep(cmd_servers());

    banner("Name look-ups: record names to record identifiers (server index in bits 21..30)");
    keep(cmd_resolve({"TK101", "TK101_LEVEL", "P101"}));

    banner("Reads: tank 101 and its level point, as text");
    keep(cmd_read("TK101", {"IP_DESCRIPTION", "CAPACITY_M3", "PRODUCT", "LAST_INSPECTION"}));
    keep(cmd_read("TK101_LEVEL", {"IP_VALUE", "IP_ENG_UNITS", "IP_VALUE_TIME"}));

    banner("Typed read of several fields in one call (RDBVALS: double, short, 12 characters)");
    {
        int32_t id = 0, ft[3] = {0, 0, 0};
        const char* names[3] = {"IP_VALUE", "IP_QUALITY", "IP_ENG_UNITS"};
        int dummy = 0;
        for (int i = 0; i < 3; ++i) decode_field("TK101_LEVEL", names[i], &id, &ft[i], &dummy);
        struct {
            double value;
            int16_t quality;
            char units[12];
        } buf{};
        int16_t types[3] = {DA_DT_DOUBLE, DA_DT_INT16, 12}, done = 0;
        eb = ERRBLOCK{};
        RDBVALS(id, 3, ft, types, &buf, &done, &eb);
        if (eb.code != 0)
            keep(fail(eb, "RDBVALS"));
        else
            printf("IP_VALUE=%g IP_QUALITY=%d IP_ENG_UNITS=\"%.12s\" (%d values)\n", buf.value, buf.quality,
                   buf.units, done);
    }

    banner("Write: set TK101_LEVEL IP_VALUE to 13.75, then read it back");
    keep(cmd_write("TK101_LEVEL", {"IP_VALUE=13.75"}));
    keep(cmd_read("TK101_LEVEL", {"IP_VALUE"}));

    banner("Record pointers: pump P101 draws from the tank named by SUPPLY_TANK");
    {
        int32_t id = 0, ft = 0;
        int dummy = 0;
        if (decode_field("P101", "SUPPLY_TANK", &id, &ft, &dummy)) {
            int32_t tank = 0;
            eb = ERRBLOCK{};
            DB2REID(id, ft, &tank, &eb);
            char name[24];
            int16_t st = 0;
            int32_t named = tank;
            if (eb.code == 0 && GETNAMDB(&named, name, &st) == 0 && named != 0) {
                int n = 24;
                while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
                printf("SUPPLY_TANK = record %d on server %d, named %.*s\n", DaGetRecordId(tank),
                       DaGetServerIndex(tank), n, name);
            }
            else
                keep(fail(eb, "P101 SUPPLY_TANK"));
        }
    }

    banner("Occurrences: the last three level readings (RDBOCCS of IP_HIST_VALUE 1..3)");
    {
        int32_t id = 0, ft = 0;
        int dummy = 0;
        if (decode_field("TK101_LEVEL", "IP_HIST_VALUE", &id, &ft, &dummy)) {
            double v[3] = {0, 0, 0};
            int16_t done = 0;
            eb = ERRBLOCK{};
            RDBOCCS(id, ft, 1, 3, DA_DT_DOUBLE, v, &done, &eb);
            if (eb.code != 0)
                keep(fail(eb, "RDBOCCS"));
            else
                printf("IP_HIST_VALUE[1..%d] = %g %g %g\n", done, v[0], v[1], v[2]);
        }
    }

    banner("A name that no server knows");
    {
        int32_t id = NAME2RECID("NO_SUCH_TANK", 12);
        printf("NAME2RECID(\"NO_SUCH_TANK\") = %d\n", id);
    }

    printf("\nStopping the reference server.\n");
    DaShutdown();
    server.stop();
    printf(rc == kOk ? "Demonstration complete.\n" : "Demonstration finished with errors.\n");
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> lines;
    std::string config;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-s" || a == "-c") && i + 1 < argc) {
            (a == "-s" ? lines.push_back(argv[++i]) : void(config = argv[++i]));
        } else if (a == "--csv") {
            g_format = Format::Csv;
        } else if (a == "--json") {
            g_format = Format::Json;
        } else if (a == "-h" || a == "--help") {
            fputs(kUsageText, stdout);
            return kOk;
        } else if (!a.empty() && a[0] == '-' && args.empty()) {
            fprintf(stderr, "vq34: unknown option %s\n%s", a.c_str(), kUsageText);
            return kUsage;
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) {
        fputs(kUsageText, stderr);
        return kUsage;
    }
    const std::string cmd = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (cmd == "demo") {
        if (!DaInitialize(0)) return kConnection;
        int rc = cmd_demo();
        return rc;
    }
    const bool known = cmd == "servers" || cmd == "resolve" || cmd == "read" || cmd == "write";
    if (!known || (cmd == "resolve" && rest.empty()) || ((cmd == "read" || cmd == "write") && rest.size() < 2)) {
        fprintf(stderr, "vq34: %s\n%s", known ? "missing arguments" : ("unknown command " + cmd).c_str(), kUsageText);
        return kUsage;
    }
    if (!config.empty()) setenv("TARVOKRPC", config.c_str(), 1);
    const bool read_file = !config.empty() || lines.empty();
    if (!DaInitialize(read_file ? 1 : 0)) {
        fprintf(stderr, "vq34: the library could not start\n");
        return kConnection;
    }
    for (auto& l : lines) {
        ERRBLOCK eb{};
        if (DaAddServer(l.c_str(), &eb) == 0) {
            fprintf(stderr, "vq34: -s \"%s\": %s\n", l.c_str(), message(eb).c_str());
            DaShutdown();
            return eb.code <= -1010 && eb.code >= -1022 ? kUsage : kConnection;
        }
    }
    int rc;
    if (cmd == "servers")
        rc = cmd_servers();
    else if (cmd == "resolve")
        rc = cmd_resolve(rest);
    else if (cmd == "read")
        rc = cmd_read(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
    else
        rc = cmd_write(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
    DaShutdown();
    return rc;
}

// Configuration lines, the configuration file and the XML configuration file.
#include "servers/config.h"

#include <netdb.h>
#include <strings.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "servers/config_text.h"
#include "util/timeconv.h"


namespace vq34 {
namespace {

using cfgtext::to_decimal;
using cfgtext::trim;

// Status codes of the configuration parser.
constexpr int16_t kStInvalidServerIndex = -1011;
// Codes written to ERRBLOCK::code by Parse::fail; kStConfigLine also covers a null server, an
// over-long line and an over-long host name.
constexpr int16_t kStConfigLine = -1010;
constexpr int16_t kStNoHost = -1016;
constexpr int16_t kStNoGroup = -1017;
constexpr int16_t kStBadService = -1018;
constexpr int16_t kStBadPort = -1019;
constexpr int16_t kStBadGroup = -1020;
constexpr int16_t kStBadNode = -1021;
constexpr int16_t kStBadAlias = -1022;
constexpr int16_t kStLocalDb = -1024;

constexpr size_t kMaxLine = 511;
constexpr size_t kMaxHost = sizeof(DaServer::host) - 1;        // 80
constexpr size_t kMaxService = sizeof(DaServer::service) - 1;  // 80
constexpr size_t kMaxAlias = sizeof(DaServer::alias) - 1;      // 128
// At most this many characters after "/GMTOFFSET=" reach the time conversion; the rest of the
// token is ignored.
constexpr size_t kMaxGmtText = 14;

// Before the first option these characters end a word; inside an option normalise drops them
// instead, so an option value can hold no comma or blank.
bool is_sep(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}


// Clamps to_decimal's result to the int32 range, so an option such as "/T=99999999999" stores
// INT32_MAX rather than a wrapped value.
int32_t to_int32(const char* p) {
    long long v = to_decimal(p);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Case-insensitive search from `from`; npos when `what` does not occur or is longer than the rest
// of `s`.
size_t find_nocase(const std::string& s, const char* what, size_t from) {
    size_t n = std::strlen(what);
    for (size_t i = from; i + n <= s.size(); ++i)
        if (strncasecmp(s.c_str() + i, what, n) == 0) return i;
    return std::string::npos;
}

// Spaces inside an alias value become carets so that they survive the
// tokenising; blanks directly before the next option are left alone.
void protect_alias_spaces(std::string& b) {
    size_t pos = 0;
    while ((pos = find_nocase(b, "/ALIAS=", pos)) != std::string::npos) {
        // `eq` is the index of the '=' in "/ALIAS="; carets start at eq + 2, so a blank directly
        // after '=' stays a blank and normalise drops it.
        size_t eq = pos + 6;
        if (eq + 1 >= b.size()) break;
        size_t i = eq + 2;
        for (; i < b.size() && b[i] != '/'; ++i)
            if (b[i] == ' ') b[i] = '^';
        // Example: "/ALIAS=My Box /PORT=5" becomes "/ALIAS=My^Box /PORT=5" here, and normalise
        // then yields "/ALIAS=MY BOX,/PORT=5".
        if (i < b.size())
            for (size_t j = i; j > eq + 1 && b[j - 1] == '^'; --j) b[j - 1] = ' ';
        // Scanning resumes at the next '/', which may itself begin another "/ALIAS=".
        pos = i;
    }
}

// Turns the line into comma-separated tokens: words before the first option,
// then one token per option ("/..."), upper case, blanks removed.
std::string normalise(const std::string& b) {
    std::string out;
    out.reserve(b.size() + 8);
    bool in_option = false;
    bool after_word = false;
    // Example: "host 12 /t=5" becomes "host,12,/T=5". Words keep their case, and only option text
    // is upper-cased.
    for (char c : b) {
        if (c == '/') {
            // A '/' starts a new token even with no blank before it, so "12/port=5" still splits
            // into "12" and "/PORT=5".
            if (!out.empty() && out.back() != ',') out += ',';
            out += '/';
            in_option = true;
            after_word = false;
        } else if (in_option) {
            if (!is_sep(c)) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (is_sep(c)) {
            if (after_word) out += ',';
            after_word = false;
        } else {
            out += c;
            after_word = true;
        }
    }
    // Carets are turned back into spaces only after every separator decision, so alias spaces
    // never split a token.
    if (!out.empty() && out.back() == ',') out.pop_back();
    for (char& c : out)
        if (c == '^') c = ' ';
    return out;
}

std::vector<std::string> split_tokens(const std::string& s) {
    std::vector<std::string> t;
    size_t start = 0;
    // Splits on every comma; an empty string gives no tokens, and a comma at the end would add an
    // empty last token.
    while (start <= s.size() && !s.empty()) {
        size_t comma = s.find(',', start);
        if (comma == std::string::npos) comma = s.size();
        t.emplace_back(s.substr(start, comma - start));
        start = comma + 1;
    }
    return t;
}


bool host_resolves(const char* host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // Only success is reported; the addresses are freed unused, and the caller merely logs a name
    // that does not resolve.
    int rc = getaddrinfo(host, nullptr, &hints, &res);
    if (res) freeaddrinfo(res);
    return rc == 0;
}

// TCP port of a service, in host order; -1 when the service is unknown.
int service_port(const char* name) {
    servent se{};
    servent* found = nullptr;
    std::array<char, 4096> buf{};
    // The reentrant lookup writes into this local buffer; any error, including a buffer that is
    // too small, is treated like an unknown service.
    if (getservbyname_r(name, "tcp", &se, buf.data(), buf.size(), &found) != 0 || !found) return -1;
    return ntohs(static_cast<uint16_t>(found->s_port));
}

struct Parse {
    ERRBLOCK* eb;
    // Records the code and arguments and returns 0, so each error path reads `return p.fail(...)`
    // and the line's result is 0 on failure and 1 on success.
    int fail(int16_t code, int32_t a1 = 0, int32_t a2 = 0) {
        if (eb) {
            eb->code = code;
            eb->arg1 = a1;
            eb->arg2 = a2;
        }
        return 0;
    }
};

void copy_text(char* dst, size_t cap, const std::string& s) {
    // Truncates to cap - 1 characters; callers check lengths beforehand, so truncation does not
    // happen on the paths below.
    size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

// Case-sensitive prefix test; option tokens are already upper case.
bool starts(const std::string& t, const char* p) { return t.compare(0, std::strlen(p), p) == 0; }

int parse_line(DaServer* s, const char* line, ERRBLOCK* eb) {
    Parse p{eb};
    if (eb) {
        eb->code = 0;
        eb->arg1 = 0;
        eb->arg2 = 0;
    }
    if (!s) return p.fail(kStConfigLine);
    // A null line is parsed as an empty one and so fails with kStNoHost.
    if (!line) line = "";

    // Lines longer than the parser takes are refused rather than cut: a cut
    // could turn "/PORT=2000" into "/PORT=20". Trailing blanks do not count.
    size_t len = std::strlen(line);
    size_t used = len;
    while (used > 0 && std::isspace(static_cast<unsigned char>(line[used - 1]))) --used;
    if (used > kMaxLine) {
        da_log(kLogError, "Error: Configuration line is longer than %d characters.\n", static_cast<int>(kMaxLine));
        return p.fail(kStConfigLine);
    }
    std::string b(line, used);

    protect_alias_spaces(b);
    // Alias spaces are protected first, then the line is normalised into comma tokens, then split.
    std::vector<std::string> tok = split_tokens(normalise(b));

    // Host.
    if (tok.empty() || tok[0].empty() || tok[0][0] == '/') {
        da_log(kLogError, "Error: No hostname in configuration line.\n");
        return p.fail(kStNoHost);
    }
    const std::string& host = tok[0];
    if (host.size() > kMaxHost) {
        da_log(kLogError, "Error: Host name %.40s... is longer than %d characters.\n", host.c_str(),
               static_cast<int>(kMaxHost));
        return p.fail(kStConfigLine);
    }
    copy_text(s->host, sizeof s->host, host);
    // The reserved host name is matched case-insensitively, while s->host keeps the case as
    // written.
    std::string host_upper = host;
    for (char& c : host_upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (host_upper == "LOCALTARVOKDB") {
        da_log(kLogError, "LOCALTARVOKDB Option not supported.\n");
        return p.fail(kStLocalDb);
    }
    // An unresolved host is only logged; parsing goes on, and the line can still succeed.
    if (!host_resolves(s->host)) da_log(kLogMessage, "Failed to find hostname %s in hosts file.", s->host);

    // Group number or service name.
    if (tok.size() < 2 || tok[1].empty() || tok[1][0] == '/') {
        da_log(kLogError, "Error: No group number or service name in configuration line.\n");
        return p.fail(kStNoGroup);
    }
    const std::string& second = tok[1];
    bool is_service = false;
    // A single letter anywhere makes the token a service name, so "12a" is looked up as a service
    // rather than read as a group.
    for (char c : second)
        if (std::isalpha(static_cast<unsigned char>(c))) is_service = true;
    if (is_service) {
        if (second.size() > kMaxService) {
            da_log(kLogError, "Error: Service name %.40s... is longer than %d characters.\n", second.c_str(),
                   static_cast<int>(kMaxService));
            return p.fail(kStBadService);
        }
        int port = service_port(second.c_str());
        if (port < 0) {
            da_log(kLogError, "Error: Service %s not in services file.\n", second.c_str());
            return p.fail(kStBadService);
        }
        // A service port above 32767 turns negative as int16_t and is refused here; for example,
        // 40000 becomes -25536.
        if (static_cast<int16_t>(port) <= 0) {
            da_log(kLogError, "Error: Invalid port number from service name.\n");
            return p.fail(kStBadPort);
        }
        s->port = static_cast<int16_t>(port);
        copy_text(s->service, sizeof s->service, second);
    } else {
        // Only the group is set on this path, and only the port and service on the other; the port
        // can still come from "/PORT=".
        long long g = to_decimal(second.c_str());
        if (g < 0 || g > INT16_MAX) {
            da_log(kLogError, "Error: Group number in configuration line invalid.\n");
            return p.fail(kStBadGroup);
        }
        s->group = static_cast<int16_t>(g);
    }

    // Options.
    for (size_t i = 2; i < tok.size(); ++i) {
        const std::string& t = tok[i];
        // "/T=5" is the shortest token that can carry a numeric option.
        if (t.size() < 4) continue;
        struct Num {
            const char* prefix;
            int32_t DaServer::*member;
        };
        // Each prefix is three characters long, so the value starts at t + 3.
        static constexpr Num nums[] = {
            {"/T=", &DaServer::call_timeout}, {"/R=", &DaServer::opt_r},   {"/I=", &DaServer::opt_i},
            {"/S=", &DaServer::start_param},  {"/V=", &DaServer::version}, {"/P=", &DaServer::program},
        };
        bool done = false;
        for (const Num& n : nums)
            if (starts(t, n.prefix)) {
                s->*(n.member) = to_int32(t.c_str() + 3);
                // Marks that a time-out was given explicitly, even "/T=0".
                if (n.member == &DaServer::call_timeout) s->call_timeout_given = 1;
                done = true;
                break;
            }
        // Six characters is the length of the shortest named option ("/NOLOG", "/PORT=" and
        // others).
        if (done || t.size() < 6) continue;

        // Matching is by prefix, so "/NOLOGGING" also clears both message and error logging.
        if (starts(t, "/NOLOG")) {
            s->log_flags &= static_cast<uint16_t>(~(kLogMessages | kLogErrors));
        } else if (starts(t, "/NOERR")) {
            s->log_flags &= static_cast<uint16_t>(~kLogErrors);
        } else if (starts(t, "/NOMSG")) {
            s->log_flags &= static_cast<uint16_t>(~kLogMessages);
        } else if (starts(t, "/STDERR")) {
            s->log_flags |= kLogStderr;
        } else if (starts(t, "/FATAL")) {
            s->log_flags |= kLogFatal;
        } else if (starts(t, "/NEWLOG")) {
            log_request_new();
        } else if (starts(t, "/PORT=")) {
            long long v = to_decimal(t.c_str() + 6);
            if (v < 1) {
                da_log(kLogError, "Error: Port number must be greater than 0.\n");
                return p.fail(kStBadPort);
            }
            if (v > INT16_MAX) {
                da_log(kLogError, "Error: Port number must not be greater than %d.\n", INT16_MAX);
                return p.fail(kStBadPort);
            }
            s->port = static_cast<int16_t>(v);
        } else if (starts(t, "/NODE=")) {
            long long v = to_decimal(t.c_str() + 6);
            // "/NODE=" and "/SERVERINDEX=" both set the index, and the later one on the line wins;
            // only the latter's failure carries the range in arg1 and arg2.
            if (v < 1 || v > kMaxServerIndex) {
                da_log(kLogError, "Error: Node id %d is out of range %d - %d.\n", to_int32(t.c_str() + 6), 1,
                       kMaxServerIndex);
                return p.fail(kStBadNode);
            }
            s->index = static_cast<int16_t>(v);
        } else if (starts(t, "/SERVERINDEX=")) {
            long long v = to_decimal(t.c_str() + 13);
            if (v < 1 || v > kMaxServerIndex) {
                da_log(kLogError, "Error: ServerIndex %d is out of range %d - %d.\n", to_int32(t.c_str() + 13), 1,
                       kMaxServerIndex);
                return p.fail(kStInvalidServerIndex, 1, kMaxServerIndex);
            }
            s->index = static_cast<int16_t>(v);
        } else if (starts(t, "/ALIAS=")) {
            // Blanks at either end are dropped: alias look-ups trim the name
            // they are given, so a stored blank could never be matched.
            std::string alias = trim(std::string_view(t).substr(7));
            // The length is checked after trimming, against the 128 characters the alias field
            // holds.
            if (alias.size() > kMaxAlias) {
                da_log(kLogError, "Error: Alias name has invalid length. 1 to 128 characters is valid.\n");
                return p.fail(kStBadAlias);
            }
            copy_text(s->alias, sizeof s->alias, alias);  // already upper case
        } else if (starts(t, "/GMTOFFSET=")) {
            std::string text = t.substr(11, kMaxGmtText);
            int32_t dt = 0;
            // A failed conversion resets the offset to 0 and logs a warning, but does not fail the
            // line.
            if (util_ascii_to_dtim(text.c_str(), static_cast<int16_t>(text.size()), &dt) == 0) {
                s->gmt_offset = dt;
                s->gmt_offset_given = 1;
            } else {
                s->gmt_offset = 0;
                da_log(kLogError, "Warning: Could not convert GMT Offset string.\n");
                da_log(kLogError, "%s", text.c_str());
            }
        }
    }
    // 1 means the whole line was accepted; fields set before a failing option stay set in `s`.
    return 1;
}

}  // namespace

// A std::bad_alloc from string or token building becomes code -1009 and result 0. parse_line
// clears `eb` before it allocates, so arg1 and arg2 read 0 in that case.
int config_parse_line(DaServer* s, const char* line, ERRBLOCK* eb) {
    try {
        return parse_line(s, line, eb);
    } catch (const std::bad_alloc&) {
        da_log(kLogError, "Error in allocating memory.\n");
        if (eb) eb->code = -1009;
        return 0;
    }
}

}  // namespace vq34

// Configuration-line parser: grammar, settings, status codes and log lines.
#include <gtest/gtest.h>
#include <netdb.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "servers/config.h"
#include "servers/server.h"
#include "test_support.h"

namespace {

using vq34::DaServer;

// The log file for the whole program (the library reads TARVOKRPC_LOG until
// it finds it set and then keeps it).
struct LogFile {
    vq34test::TempDir dir;
    std::string path;
    // Creates the empty log file and points TARVOKRPC_LOG at it, overwriting any earlier value, so
    // the library's first log write lands in this file.
    LogFile() : path(dir.write("parse.log", "")) { setenv("TARVOKRPC_LOG", path.c_str(), 1); }
    // Rewrites the file empty instead of removing it, so the path the library kept still names a
    // file.
    void clear() const { dir.write("parse.log", ""); }
    // The texts of the lines written since the last clear (time stamp and
    // process id removed).
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        std::istringstream in(vq34test::read_file(path));
        std::string line;
        while (std::getline(in, line)) out.push_back(line.size() > 34 ? line.substr(34) : line);
        return out;
    }
};

// A function-local static is built on the first call only. The variable is therefore set once,
// before any test in the process logs, and every test shares the path the library keeps.
LogFile& log_file() {
    static LogFile f;
    return f;
}

// True only when both names resolve for TCP through the reentrant look-up, which needs a zero
// return and a non-null result pointer each time. Cases marked services are skipped otherwise.
bool have_services() {
    servent se{};
    servent* r = nullptr;
    char buf[4096];
    return getservbyname_r("ssh", "tcp", &se, buf, sizeof buf, &r) == 0 && r &&
           getservbyname_r("dircproxy", "tcp", &se, buf, sizeof buf, &r) == 0 && r;
}

// Expected outcome of one line; members left alone keep the entry's defaults.
struct Case {
    const char* line;
    // 0 means success. A negative value is the code expected in the error block, and it makes
    // config_parse_line return 0.
    int16_t status = 0;
    std::vector<std::string> log = {};
    const char* host = "localhost";
    int16_t group = 0;
    const char* service = "";
    int16_t port = 0;
    int16_t index = 0;
    const char* alias = "";
    // The log_flags value expected when the line has no logging option.
    uint16_t flags = 3;
    int32_t t = 300, s = 300, i = 30, r = 3, v = 0, p = 300363;
    int32_t gmt = 0, gmt_given = 0;
    int32_t arg1 = 0, arg2 = 0;
    bool services = false;  // needs the system's services file
};

std::string rep(char c, size_t n) { return std::string(n, c); }

std::vector<Case> cases() {
    // These lengths sit on either side of the limits. An alias of 128 characters is kept and one
    // of 129 is rejected. A host name of 80 characters is accepted and one of 81 is rejected.
    const std::string a128 = rep('q', 128), a129 = rep('q', 129), h80 = rep('h', 80), h81 = rep('h', 81);
    static std::vector<std::string> keep;  // storage for built lines
    auto L = [&](std::string s) { keep.push_back(std::move(s)); return keep.back().c_str(); };
    // Entries hold c_str() pointers into keep, and a reallocation could move short strings and
    // leave those pointers dangling. Reserving 32 slots prevents that while fewer than 32 lines
    // are stored; each call of cases() adds ten.
    keep.reserve(32);
    // Filler options that make a line exactly n characters long.
    auto sized = [&](size_t n, const char* tail) {
        // The zeros extend the /T=1 value into one long number, so the expected t is INT32_MAX,
        // the same clamp seen for /I=99999999999. For example, sized(511, "") is the 16-character
        // start plus 495 zeros.
        std::string s = "localhost 5 /T=1";
        while (s.size() < n) s += '0';
        return L(s + tail);
    };
    // The failing lines show where options may stand. "localhost /NOLOG" gives -1017 because
    // nothing serves as group or service, and "/NOLOG localhost 5" gives -1016 because a leading
    // option leaves no host name. An over-long node id is logged as 2147483647, its clamped value.
    return {
        // Host and group.
        {.line = "localhost 5", .group = 5},
        {.line = "\t localhost\t,\t 5 ,", .group = 5},
        {.line = "LocalHost 007", .host = "LocalHost", .group = 7},
        {.line = "localhost 32767", .group = 32767},
        {.line = "localhost -1", .status = -1020, .log = {"Error: Group number in configuration line invalid."}},
        {.line = "localhost 32768", .status = -1020, .log = {"Error: Group number in configuration line invalid."}},
        {.line = "localhost", .status = -1017,
         .log = {"Error: No group number or service name in configuration line."}},
        {.line = "localhost /NOLOG", .status = -1017,
         .log = {"Error: No group number or service name in configuration line."}},
        {.line = "", .status = -1016, .log = {"Error: No hostname in configuration line."}, .host = ""},
        {.line = nullptr, .status = -1016, .log = {"Error: No hostname in configuration line."}, .host = ""},
        {.line = " , \t", .status = -1016, .log = {"Error: No hostname in configuration line."}, .host = ""},
        {.line = "/NOLOG localhost 5", .status = -1016, .log = {"Error: No hostname in configuration line."},
         .host = ""},
        {.line = "LocalTarvokDB 5", .status = -1024, .log = {"LOCALTARVOKDB Option not supported."},
         .host = "LocalTarvokDB"},
        {.line = "nosuchhost.invalid 12", .log = {"Failed to find hostname nosuchhost.invalid in hosts file."},
         .host = "nosuchhost.invalid", .group = 12},
        {.line = L(h80 + " 1"), .log = {"Failed to find hostname " + h80 + " in hosts file."}, .host = L(h80),
         .group = 1},
        {.line = L(h81 + " 1"), .status = -1010,
         .log = {"Error: Host name " + rep('h', 40) + "... is longer than 80 characters."}, .host = ""},
        {.line = "a^b 3", .log = {"Failed to find hostname a b in hosts file."}, .host = "a b", .group = 3},
        {.line = "localhost 12abc", .status = -1018, .log = {"Error: Service 12abc not in services file."}},
        {.line = L("localhost " + rep('s', 81)), .status = -1018,
         .log = {"Error: Service name " + rep('s', 40) + "... is longer than 80 characters."}},

        // Services.
        {.line = "localhost, ssh /port = 2 000", .service = "ssh", .port = 2000, .services = true},
        {.line = "localhost ssh", .service = "ssh", .port = 22, .services = true},
        {.line = "localhost dircproxy", .status = -1019, .log = {"Error: Invalid port number from service name."},
         .services = true},

        // Numeric options; "/T=" alone is too short to count.
        {.line = "localhost 5 /t=60 /s=7/I=9,/R=4 /V=1 /P=400000 /T=", .group = 5, .t = 60, .s = 7, .i = 9, .r = 4,
         .v = 1, .p = 400000},
        {.line = "localhost 5 /T=-5 /S=x /I=99999999999 /R=-99999999999", .group = 5, .t = -5, .s = 0,
         .i = INT32_MAX, .r = INT32_MIN},
        {.line = "localhost 5 /t = 1 2", .group = 5, .t = 12},

        // Logging flags.
        {.line = "localhost 5 /NOLOG", .group = 5, .flags = 0},
        {.line = "localhost 5 /noerr", .group = 5, .flags = 1},
        {.line = "localhost 5 /NOMSG", .group = 5, .flags = 2},
        {.line = "localhost 5 /stderr", .group = 5, .flags = 7},
        {.line = "localhost 5 /FATAL /NOLOG /STDERR", .group = 5, .flags = 0x8004},
        {.line = "localhost 5 /NOLO /NOLOGGING", .group = 5, .flags = 0},
        {.line = "localhost 5 /FOO=1 extra", .group = 5},

        // Port.
        {.line = "localhost 5 /PORT=32767", .group = 5, .port = 32767},
        {.line = "localhost 5 /PORT=0", .status = -1019, .log = {"Error: Port number must be greater than 0."},
         .group = 5},
        {.line = "localhost 5 /PORT=x", .status = -1019, .log = {"Error: Port number must be greater than 0."},
         .group = 5},
        {.line = "localhost 5 /PORT=32768", .status = -1019,
         .log = {"Error: Port number must not be greater than 32767."}, .group = 5},

        // Server index.
        {.line = "localhost 5 /node=1", .group = 5, .index = 1},
        {.line = "localhost 5 /SERVERINDEX=1023", .group = 5, .index = 1023},
        {.line = "localhost 5 /NODE=7 /SERVERINDEX=9", .group = 5, .index = 9},
        {.line = "localhost 5 /NODE=1024", .status = -1021, .log = {"Error: Node id 1024 is out of range 1 - 1023."},
         .group = 5},
        {.line = "localhost 5 /NODE=abc", .status = -1021, .log = {"Error: Node id 0 is out of range 1 - 1023."},
         .group = 5},
        {.line = "localhost 5 /NODE=4294967297", .status = -1021,
         .log = {"Error: Node id 2147483647 is out of range 1 - 1023."}, .group = 5},
        {.line = "localhost 5 /SERVERINDEX=0", .status = -1011,
         .log = {"Error: ServerIndex 0 is out of range 1 - 1023."}, .group = 5, .arg1 = 1, .arg2 = 1023},

        // Aliases.
        {.line = "localhost 10014 /alias=plant a /nolog", .group = 10014, .alias = "PLANT A", .flags = 0},
        {.line = "localhost 5 /alias=a b/nolog", .group = 5, .alias = "A B", .flags = 0},
        {.line = "localhost 5 /ALIAS=  x  y  /NOMSG", .group = 5, .alias = "X  Y", .flags = 2},
        {.line = "localhost 5 /ALIAS=end   ", .group = 5, .alias = "END"},
        {.line = "localhost 5 /ALIAS=one /ALIAS=two words", .group = 5, .alias = "TWO WORDS"},
        {.line = "localhost 5 /ALIAS=a,b", .group = 5, .alias = "AB"},
        {.line = "localhost 5 /ALIAS=", .group = 5},
        {.line = L("localhost 5 /ALIAS=" + a128), .group = 5, .alias = L(rep('Q', 128))},
        {.line = L("localhost 5 /ALIAS=" + a129), .status = -1022,
         .log = {"Error: Alias name has invalid length. 1 to 128 characters is valid."}, .group = 5},

        // GMT offset.
        {.line = "localhost 5 /GMTOFFSET=-5:00", .group = 5, .gmt = -180000, .gmt_given = 1},
        {.line = "localhost 5 /gmtoffset=d0:01", .group = 5, .gmt = -600, .gmt_given = 1},
        {.line = "localhost 5 /GMTOFFSET=xyz /T=9", .log = {"Warning: Could not convert GMT Offset string.", "XYZ"},
         .group = 5, .t = 9},
        // At most 14 characters of the text count.
        {.line = "localhost 5 /GMTOFFSET=-00001:00:00.0", .group = 5, .gmt = -36000, .gmt_given = 1},
        {.line = "localhost 5 /GMTOFFSET=-000001:00:00.0",
         .log = {"Warning: Could not convert GMT Offset string.", "-000001:00:00."}, .group = 5},

        // Line length: trailing blanks do not count.
        {.line = sized(511, ""), .group = 5, .t = INT32_MAX},
        {.line = sized(511, "      "), .group = 5, .t = INT32_MAX},
        {.line = sized(512, ""), .status = -1010, .log = {"Error: Configuration line is longer than 511 characters."},
         .host = ""},
    };
}

// Quotes the first 60 characters of the line so traces of the long built lines stay short; a null
// line prints as (null).
std::string label(const Case& c) { return c.line ? "\"" + std::string(c.line).substr(0, 60) + "\"" : "(null)"; }

// Each case parses into a fresh entry right after the log is cleared, so every log comparison sees
// only the lines written by that one parse.
TEST(ConfigParse, LinesGiveSettingsStatusesAndMessages) {
    const LogFile& log = log_file();
    ASSERT_EQ(vq34::thread_current(), nullptr) << "log lines would be filtered by a current server";
    const bool services = have_services();
    for (const Case& c : cases()) {
        if (c.services && !services) continue;
        SCOPED_TRACE(label(c));
        log.clear();
        DaServer s;
        // The block is pre-filled with 77s so the checks prove the parser writes code, arg1 and
        // arg2 on every path, including 0 on success.
        ERRBLOCK eb{77, 77, 77};
        int rc = vq34::config_parse_line(&s, c.line, &eb);
        // The return value is 1 exactly when no error status is expected, and 0 otherwise.
        EXPECT_EQ(rc, c.status == 0 ? 1 : 0);
        EXPECT_EQ(eb.code, c.status);
        EXPECT_EQ(eb.arg1, c.arg1);
        EXPECT_EQ(eb.arg2, c.arg2);
        EXPECT_EQ(log.texts(), c.log);
        // The host is compared only after success or -1024, the two outcomes where the entry must
        // hold the line's host name.
        if (c.status == 0 || c.status == -1024) {
            EXPECT_STREQ(s.host, c.host);
        }
        // The settings fields are checked only on success; a failed line's entry is left unchecked
        // apart from the host above.
        if (c.status != 0) continue;
        EXPECT_EQ(s.group, c.group);
        EXPECT_STREQ(s.service, c.service);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.index, c.index);
        EXPECT_STREQ(s.alias, c.alias);
        EXPECT_EQ(s.log_flags, c.flags);
        EXPECT_EQ(s.call_timeout, c.t);
        EXPECT_EQ(s.start_param, c.s);
        EXPECT_EQ(s.opt_i, c.i);
        EXPECT_EQ(s.opt_r, c.r);
        EXPECT_EQ(s.version, c.v);
        EXPECT_EQ(s.program, c.p);
        EXPECT_EQ(s.gmt_offset, c.gmt);
        EXPECT_EQ(s.gmt_offset_given, c.gmt_given);
    }
}

TEST(ConfigParse, NullErrorBlockAndNullEntry) {
    log_file();
    DaServer s;
    // With no error block the parse still applies the settings and reports success through its
    // return value alone.
    EXPECT_EQ(vq34::config_parse_line(&s, "localhost 5 /T=8", nullptr), 1);
    EXPECT_EQ(s.call_timeout, 8);
    EXPECT_EQ(vq34::config_parse_line(&s, "localhost -3", nullptr), 0);
    ERRBLOCK eb{};
    // A null entry fails with -1010, the same code given for an over-long host name or line.
    EXPECT_EQ(vq34::config_parse_line(nullptr, "localhost 5", &eb), 0);
    EXPECT_EQ(eb.code, -1010);
}

// "/NEWLOG" makes the next log write start the file afresh (once per process).
TEST(ConfigParse, NewLogStartsTheLogAfresh) {
    const LogFile& log = log_file();
    // Writing "before" first lets the final check tell a restarted file from one that was only
    // appended to.
    log.clear();
    vq34::da_log(vq34::kLogMessage, "before");
    ASSERT_EQ(log.texts(), std::vector<std::string>{"before"});
    DaServer s;
    ASSERT_EQ(vq34::config_parse_line(&s, "localhost 5 /NEWLOG", nullptr), 1);
    vq34::da_log(vq34::kLogMessage, "after");
    vq34::da_log(vq34::kLogMessage, "again");
    // "before" is gone while "again" follows "after". So only the first write after /NEWLOG
    // restarted the file, and later writes append.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"after", "again"}));
}

}  // namespace

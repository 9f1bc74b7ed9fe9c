// vq34 as scripts and people meet it: exit codes, messages on standard error,
// configuration files, unreachable servers, output that stays valid, time-outs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "program_run.h"
#include "server_process.h"
#include "test_support.h"
#include "velquor34_api.h"

namespace vq34test {
namespace {

// True when s is well-formed UTF-8.
bool valid_utf8(const std::string& s) {
    // Walks the bytes and takes each sequence length from its lead byte: below 0x80 one, C2–DF
    // two, E0–EF three, F0–F4 four. C0, C1, stray continuation bytes 80–BF and F5 upward get
    // length 0 and fail. For example, C3 A9 passes, but E9 followed by a space fails because the
    // space is not a continuation byte.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                  : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        // A sequence cut off by the end of the string is rejected, and so is any following byte
        // not of the form 10xxxxxx.
        if (len == 0 || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// with_env, stdout_to and killed_after each build a RunOptions with a single field set (env,
// stdout_path or timeout_ms) and leave the rest at their defaults.
RunOptions with_env(const std::string& kv) {
    RunOptions o;
    o.env = {kv};
    return o;
}
RunOptions stdout_to(const std::string& path) {
    RunOptions o;
    o.stdout_path = path;
    return o;
}
RunOptions killed_after(int ms) {
    RunOptions o;
    o.timeout_ms = ms;
    return o;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A library log line starts with the process id and a ctime stamp
// ("12345    Sun Dec 13 ..."); vq34's own lines start with "vq34:".
bool only_vq34_lines(const ProgramResult& r) {
    // True only when every line on standard error starts with "vq34:" or "Try ", so any other line
    // makes it false. Empty error output passes.
    for (const auto& l : r.err_lines())
        if (l.compare(0, 5, "vq34:") != 0 && l.compare(0, 4, "Try ") != 0) return false;
    return true;
}

class Vq34 : public ::testing::Test {
protected:
    // Runs once for the whole suite and points VQ34D_PATH at the build tree's server unless the
    // variable is already set. velquor34d_path() and the demo test's getenv both rely on this.
    static void SetUpTestSuite() {
        if (!std::getenv("VQ34D_PATH")) setenv("VQ34D_PATH", VQ34_BINARY_DIR "/server/velquor34d", 1);
    }
    void SetUp() override {
        // Each test gets its own demonstration server on a port the server picks, and line is the
        // -s configuration line for group 1 at that port.
        ASSERT_TRUE(server.start({"--demo", "--log-level", "error"}));
        line = "127.0.0.1 1 /PORT=" + std::to_string(server.port);
    }
    ProgramResult vq34(std::vector<std::string> args, const RunOptions& o = {}) {
        // The vq34 binary path becomes argv[0]. args is taken by value, so the caller's vector is
        // not changed.
        args.insert(args.begin(), VQ34_CLI_PATH);
        return run_program(args, o);
    }
    // Runs with the demonstration server configured.
    ProgramResult on_server(std::vector<std::string> args, const RunOptions& o = {}) {
        // Inserting at the front puts the -s pair ahead of the command and its arguments.
        args.insert(args.begin(), {"-s", line});
        return vq34(args, o);
    }
    // A port where nothing listens (a server that has just stopped).
    static std::string dead_line() {
        // Starts a throwaway server only to learn a port it was given, then stops it, so nothing
        // listens there when the returned line is used.
        ServerProcess gone;
        EXPECT_TRUE(gone.start({"--log-level", "error"}));
        std::string l = "127.0.0.1 1 /PORT=" + std::to_string(gone.port);
        gone.stop();
        return l;
    }
    ServerProcess server;
    std::string line;
    TempDir dir;
};

TEST_F(Vq34, VersionAndHelpGoToStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        std::string expect;
    };
    const Case cases[] = {
        {{"--version"}, std::string("vq34 (velquor34) ") + VELQUOR34_VERSION_STRING},
        {{"--help"}, "usage: vq34"},
        {{"help"}, "usage: vq34"},
        {{"help", "read"}, "read RECORD FIELD[N]"},
        {{"help", "write"}, "write RECORD FIELD[N]=VALUE"},
        {{"help", "history"}, "history RECORD FIELD --from TIME"},
        {{"read", "--help"}, "read RECORD FIELD[N]"},
    };
    // Every help and version form must exit 0, print its expected text on standard output and
    // leave standard error empty.
    for (const auto& c : cases) {
        ProgramResult r = vq34(c.args);
        EXPECT_EQ(r.code, 0) << c.args[0];
        EXPECT_TRUE(contains(r.out, c.expect)) << c.args[0] << ": " << r.out;
        EXPECT_EQ(r.err, "") << c.args[0];
    }
    ProgramResult v = vq34({"--version"});
    // --version must also name the library version reported by vq34_version() from the linked API.
    EXPECT_TRUE(contains(v.out, std::string("library ") + vq34_version())) << v.out;
}

TEST_F(Vq34, UsageErrorsExitTwoWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // IP_HIST_VALUE[0] is a usage error while [1] is read successfully later, so occurrence
    // indexes start at 1. A non-numeric index or text after the closing bracket is rejected the
    // same way.
    const Case cases[] = {
        {{"-s"}, "option -s needs a configuration line"},
        {{"servers", "-c"}, "option -c needs a file name"},
        {{"--timeout"}, "option --timeout needs a number"},
        {{"--timeout", "soon", "servers"}, "--timeout soon"},
        {{"--frobnicate", "servers"}, "unknown option --frobnicate"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"help", "frobnicate"}, "frobnicate"},
        {{"read", "TK101"}, "expected RECORD FIELD"},
        {{"read", "TK101", "IP_HIST_VALUE[0]"}, "IP_HIST_VALUE[0]"},
        {{"read", "TK101", "IP_HIST_VALUE[two]"}, "IP_HIST_VALUE[two]"},
        {{"read", "TK101", "IP_HIST_VALUE[2]x"}, "IP_HIST_VALUE[2]x"},
        {{"write", "TK101", "PRODUCT"}, "expected FIELD=VALUE"},
    };
    // Each usage error must exit 2, name its reason or the offending argument on standard error,
    // and print nothing on standard output.
    for (const auto& c : cases) {
        ProgramResult r = vq34(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0];
        EXPECT_TRUE(contains(r.err, c.reason)) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args[0];
    }
}

TEST_F(Vq34, BadConfigurationLineGivesOneMessageOfItsOwn) {
    struct Case {
        std::string line;
        std::string reason;
    };
    const Case cases[] = {
        {"garbage", "no group number or service name"},
        {"127.0.0.1 -4", "group number -4"},
        {"127.0.0.1 0 /PORT=70000", "/PORT=70000"},
        {"127.0.0.1 0 /SERVERINDEX=0", "/SERVERINDEX=0"},
        {"127.0.0.1 0 /GMTOFFSET=soon", "/GMTOFFSET=SOON"},
        {"127.0.0.1 no-such-service-here", "not a TCP service"},
        {"LocalTarvokDB 0", "LOCALTARVOKDB"},
    };
    for (const auto& c : cases) {
        ProgramResult r = vq34({"-s", c.line, "servers"});
        EXPECT_EQ(r.code, 2) << c.line;
        // ASSERT ends the test at the first case with more than one error line, because the checks
        // that follow assume a single message.
        ASSERT_EQ(r.err_lines().size(), 1u) << c.line << ":\n" << r.err;
        // The message quotes the line exactly as given. The reason part may show it upper-cased,
        // as /GMTOFFSET=SOON and LOCALTARVOKDB expect.
        EXPECT_TRUE(contains(r.err, "-s \"" + c.line + "\"")) << r.err;
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
    }
}

TEST_F(Vq34, ConfigurationFileErrorsNameFileLineAndReason) {
    // File errors put the system's strerror text after the path, both for a missing file and for a
    // directory given as a file.
    const std::string missing = dir.path + "/missing.cfg";
    ProgramResult r = vq34({"-c", missing, "servers"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.err, missing + ": No such file or directory")) << r.err;

    r = vq34({"-c", dir.path, "servers"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.err, dir.path + ": Is a directory")) << r.err;

    const std::string bad = dir.write("bad.cfg", "# plant\n" + line + "\n   nohost_group_here\n");
    r = vq34({"-c", bad, "servers"});
    EXPECT_EQ(r.code, 2);
    ASSERT_EQ(r.err_lines().size(), 1u) << r.err;
    EXPECT_TRUE(contains(r.err, bad + " line 3: no group number or service name")) << r.err;

    // Without -c, the file named by TARVOKRPC is read, and its failure must mention both the path
    // and the variable name.
    r = vq34({"servers"}, with_env("TARVOKRPC=" + missing));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.err, missing) && contains(r.err, "TARVOKRPC")) << r.err;

    // Comments, blank lines and leading blanks are skipped.
    const std::string good = dir.write("good.cfg", "# plant\n\n\t " + line + "\n");
    // CSV output is a header followed by one row per record and field, and TK101's CAPACITY_M3 is
    // 5000 in the demonstration data.
    r = vq34({"-c", good, "--csv", "read", "TK101", "CAPACITY_M3"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "record,field,value\nTK101,CAPACITY_M3,5000\n");
}

TEST_F(Vq34, UnreachableServerIsExitThreeForEveryCommand) {
    const std::string dead = dead_line();
    const std::string port = dead.substr(dead.find('=') + 1);
    const std::vector<std::vector<std::string>> commands = {
        {"servers"}, {"resolve", "TK101"}, {"read", "TK101", "PRODUCT"}, {"write", "TK101", "PRODUCT=X"}};
    // Every command that needs a server must exit 3 against the dead port, name host and port
    // together with "Connection refused", and let no library log line reach standard error.
    for (const auto& c : commands) {
        std::vector<std::string> args{"-s", dead};
        args.insert(args.end(), c.begin(), c.end());
        ProgramResult r = vq34(args);
        EXPECT_EQ(r.code, 3) << c[0];
        EXPECT_TRUE(contains(r.err, "127.0.0.1 port " + port)) << c[0] << ": " << r.err;
        EXPECT_TRUE(contains(r.err, "Connection refused")) << c[0] << ": " << r.err;
        EXPECT_TRUE(only_vq34_lines(r)) << r.err;
    }
    // /FATAL: the library refuses the line; the reason is still given.
    ProgramResult fatal = vq34({"-s", dead + " /FATAL", "servers"});
    EXPECT_EQ(fatal.code, 3);
    EXPECT_TRUE(contains(fatal.err, "127.0.0.1 port " + port + ": Connection refused")) << fatal.err;
    EXPECT_TRUE(only_vq34_lines(fatal)) << fatal.err;

    // A reachable server still answers, but the command reports the other.
    ProgramResult r = vq34({"-s", line, "-s", dead, "--csv", "read", "TK101", "CAPACITY_M3"});
    // Exit 3 is kept even though the live server answered and its row was printed, so a partial
    // success still reports the unreachable server.
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "record,field,value\nTK101,CAPACITY_M3,5000\n");
    EXPECT_TRUE(contains(r.err, "127.0.0.1 port " + port)) << r.err;
}

TEST_F(Vq34, JsonStaysValidUtf8) {
    // 0xE9 alone is no UTF-8 (Latin-1 e-acute); C3 A9 is the same letter in UTF-8.
    const std::string text = "caf\xE9 \xC3\xA9t\xC3\xA9 \"q\"\x01";
    // The value mixes a lone Latin-1 byte, valid UTF-8, double quotes and the control byte 0x01.
    ASSERT_EQ(on_server({"write", "TK101", "IP_DESCRIPTION=" + text}).code, 0);
    ProgramResult r = on_server({"--json", "read", "TK101", "IP_DESCRIPTION"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(valid_utf8(r.out)) << r.out;
    EXPECT_EQ(r.out, "[{\"record\":\"TK101\",\"field\":\"IP_DESCRIPTION\",\"value\":"
                     "\"caf\\u00e9 \xC3\xA9t\xC3\xA9 \\\"q\\\"\\u0001\"}]\n");
}

TEST_F(Vq34, TrailingBlanksGoOnEveryPathUnlessRaw) {
    // CSV normally strips trailing blanks, while --raw keeps the padding: 5 letters plus 11 blanks
    // fill the 16 characters.
    ASSERT_EQ(on_server({"write", "TK101", "PRODUCT=LIGHT"}).code, 0);
    EXPECT_EQ(on_server({"--csv", "read", "TK101", "PRODUCT"}).out, "record,field,value\nTK101,PRODUCT,LIGHT\n");
    // PRODUCT is a 16-character field.
    EXPECT_EQ(on_server({"--csv", "--raw", "read", "TK101", "PRODUCT"}).out,
              "record,field,value\nTK101,PRODUCT,LIGHT           \n");

    // A server of protocol version 8 knows no variable text: the value comes
    // in a fixed field, and the same rule gives the same value.
    ServerProcess old;
    // --protocol-version 8 makes this second server speak the older protocol, and it is stopped by
    // its own destructor at the end of the test.
    ASSERT_TRUE(old.start({"--demo", "--protocol-version", "8", "--log-level", "error"}));
    const std::string old_line = "127.0.0.1 1 /PORT=" + std::to_string(old.port);
    ASSERT_EQ(vq34({"-s", old_line, "write", "TK101", "PRODUCT=LIGHT"}).code, 0);
    ProgramResult r = vq34({"-s", old_line, "--csv", "read", "TK101", "PRODUCT", "IP_DESCRIPTION"});
    EXPECT_EQ(r.code, 0) << r.err;
    // IP_DESCRIPTION contains a comma, so CSV quotes it. PRODUCT matches the newer server's
    // stripped output.
    EXPECT_EQ(r.out, "record,field,value\nTK101,PRODUCT,LIGHT\nTK101,IP_DESCRIPTION,\"Crude oil storage tank, north farm\"\n");
}

TEST_F(Vq34, OccurrencesAreAddressedAsFieldIndex) {
    // Occurrences 2 and 3 of the demonstration history array are read first. The write then
    // changes occurrence 2 only, and the re-read shows 1 and 3 unchanged.
    ProgramResult r = on_server({"--csv", "read", "TK101_LEVEL", "IP_HIST_VALUE[2]", "IP_HIST_VALUE[3]"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "record,field,value\nTK101_LEVEL,IP_HIST_VALUE[2],12.3\nTK101_LEVEL,IP_HIST_VALUE[3],12.5\n");

    ASSERT_EQ(on_server({"write", "TK101_LEVEL", "IP_HIST_VALUE[2]=9.5"}).code, 0);
    r = on_server({"--csv", "read", "TK101_LEVEL", "IP_HIST_VALUE[1]", "IP_HIST_VALUE[2]", "IP_HIST_VALUE[3]"});
    EXPECT_EQ(r.out, "record,field,value\nTK101_LEVEL,IP_HIST_VALUE[1],12.1\nTK101_LEVEL,IP_HIST_VALUE[2],9.5\n"
                     "TK101_LEVEL,IP_HIST_VALUE[3],12.5\n");

    // Index 11 is well-formed, so it fails at the server with exit 4 rather than the usage exit 2
    // given for [0], and the message names the field.
    r = on_server({"read", "TK101_LEVEL", "IP_HIST_VALUE[11]"});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(contains(r.err, "IP_HIST_VALUE[11]")) << r.err;
}

TEST_F(Vq34, IsoTimesInUtc) {
    // --iso converts only the time field to UTC ISO-8601, while number and text fields print as
    // they do without it.
    ProgramResult r = on_server({"--csv", "--iso", "read", "TK101", "LAST_INSPECTION", "CAPACITY_M3", "PRODUCT"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "record,field,value\nTK101,LAST_INSPECTION,2026-03-15T08:30:00Z\nTK101,CAPACITY_M3,5000\n"
                     "TK101,PRODUCT,CRUDE\n");
    // Occurrences of a time field are converted too, and JSON writes them as quoted strings.
    r = on_server({"--json", "--iso", "read", "TK101_LEVEL", "IP_HIST_TIME[2]"});
    EXPECT_EQ(r.out, "[{\"record\":\"TK101_LEVEL\",\"field\":\"IP_HIST_TIME[2]\",\"value\":\"2026-12-12T05:00:00Z\"}]\n");
    // Without --iso the server's own text.
    r = on_server({"--csv", "read", "TK101", "LAST_INSPECTION"});
    EXPECT_EQ(r.out, "record,field,value\nTK101,LAST_INSPECTION,15-MAR-2026 08:30:00.0\n");
}

TEST_F(Vq34, OutputThatCannotBeWrittenIsAnError) {
    const std::vector<std::vector<std::string>> commands = {
        {"--help"}, {"--version"}, {"-s", line, "read", "TK101", "PRODUCT"}, {"-s", line, "servers"}};
    // /dev/full opens but fails every write with ENOSPC. Each command must therefore exit 1 with
    // that message, including --help and --version, which need no server.
    for (const auto& c : commands) {
        ProgramResult r = vq34(c, stdout_to("/dev/full"));
        EXPECT_EQ(r.code, 1) << c[0];
        EXPECT_TRUE(contains(r.err, "cannot write standard output: No space left on device")) << r.err;
    }
}

TEST_F(Vq34, TimeoutBoundsEveryStep) {
    // A server that stops answering after the connection is made (its
    // kernel still accepts): connecting would otherwise wait for the RPC
    // time-out of minutes.
    server.pause();
    // killed_after(30000) sets the run's timeout_ms to 30 s, well above the 6 s bound, so a hang
    // shows up as a failed time check.
    ProgramResult r = on_server({"--timeout", "1", "read", "TK101", "PRODUCT"}, killed_after(30000));
    // Resumed before any assertion, so a failing check cannot leave the fixture's server stopped
    // when its destructor sends SIGTERM.
    server.resume();
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_LT(r.seconds, 6.0);
    EXPECT_TRUE(contains(r.err, "127.0.0.1")) << r.err;

    // A read that the server holds up: the call's own time-out ends it.
    ServerProcess slow;
    // --stall 333:20000 is handed to the server as given. With --timeout 1, the read must still
    // end in under 6 s with exit 3, naming the slow server's port.
    ASSERT_TRUE(slow.start({"--demo", "--stall", "333:20000", "--log-level", "error"}));
    const std::string slow_line = "127.0.0.1 1 /PORT=" + std::to_string(slow.port);
    r = vq34({"-s", slow_line, "--timeout", "1", "read", "TK101", "PRODUCT"}, killed_after(30000));
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_LT(r.seconds, 6.0);
    EXPECT_TRUE(contains(r.err, "127.0.0.1 port " + std::to_string(slow.port))) << r.err;
}

// ---- history ----------------------------------------------------------------------------

// A small JSON reader: true when `s` is one JSON value (RFC 8259 syntax),
// with the objects of a top-level array collected as name -> raw text.
class JsonReader {
public:
    // Keeps a reference to s, so the string must outlive the reader. The cursor i_ is shared by
    // every parse step and only moves forward.
    explicit JsonReader(const std::string& s) : s_(s) {}
    // objects may be null when only the syntax is checked. Any non-blank text after the single
    // value makes parse return false.
    bool parse(std::vector<std::map<std::string, std::string>>* objects) {
        objects_ = objects;
        ws();
        if (!value(0)) return false;
        ws();
        return i_ == s_.size();
    }

private:
    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // Matches the literal exactly at the cursor and advances past it only on a full match.
    bool lit(const char* w) {
        size_t n = std::strlen(w);
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    bool string(std::string* out) {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        for (++i_; i_ < s_.size(); ++i_) {
            char c = s_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (++i_ >= s_.size()) return false;
                if (s_[i_] == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (++i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_]))) return false;
                } else if (std::strchr("\"\\/bfnrt", s_[i_]) == nullptr) {
                    return false;
                }
            }
            if (out) *out += c;
        }
        return false;
    }
    // Follows the JSON number grammar: an optional minus, then either a lone 0 or digits, then an
    // optional fraction and exponent that each need at least one digit. "012" reads only the 0, so
    // the leftover "12" makes the enclosing parse fail.
    bool number() {
        size_t b = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return false;
        if (s_[i_] == '0') ++i_;
        else while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return false;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return false;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        return i_ > b;
    }
    // Depth above 8 fails, which bounds the recursion. Objects directly inside the top-level array
    // go to object(1) so that they are collected, while objects deeper down are only checked.
    bool value(int depth) {
        if (i_ >= s_.size() || depth > 8) return false;
        char c = s_[i_];
        if (c == '"') return string(nullptr);
        if (c == '[') {
            ++i_;
            ws();
            // An empty array returns at once. A comma just before ] fails, because value is then
            // asked to parse the ].
            if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
            for (;;) {
                ws();
                if (depth == 0 && i_ < s_.size() && s_[i_] == '{') {
                    if (!object(depth + 1)) return false;
                } else if (!value(depth + 1)) {
                    return false;
                }
                ws();
                if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
                if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
                return false;
            }
        }
        if (c == '{') return object(depth + 1);
        if (c == 't') return lit("true");
        if (c == 'f') return lit("false");
        if (c == 'n') return lit("null");
        return number();
    }
    bool object(int depth) {
        // collect holds only at depth 1, meaning an element of the top-level array or a top-level
        // object itself.
        const bool collect = depth == 1 && objects_ != nullptr;
        std::map<std::string, std::string> o;
        ++i_;
        ws();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            if (collect) objects_->push_back(o);
            return true;
        }
        for (;;) {
            ws();
            std::string name;
            if (!string(&name)) return false;
            ws();
            if (i_ >= s_.size() || s_[i_++] != ':') return false;
            ws();
            // Each member's raw text, from the first character of its value to the last, is stored
            // under its name. A repeated name keeps the last value.
            size_t b = i_;
            if (!value(depth + 1)) return false;
            o[name] = s_.substr(b, i_ - b);
            ws();
            if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
            if (i_ < s_.size() && s_[i_] == '}') {
                ++i_;
                if (collect) objects_->push_back(o);
                return true;
            }
            return false;
        }
    }
    // A reference, so the reader holds no copy and must not be used after the parsed string is
    // gone.
    const std::string& s_;
    size_t i_ = 0;
    std::vector<std::map<std::string, std::string>>* objects_ = nullptr;
};

// CSV lines of plain fields (the history output quotes nothing).
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    // Splits at each newline and then at every comma, with no quote handling. "a,b\n" gives one
    // row {"a","b"}, because a final newline adds no empty row, while an empty line in the middle
    // gives a row with one empty field.
    std::vector<std::vector<std::string>> rows;
    size_t b = 0;
    while (b < text.size()) {
        size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        std::vector<std::string> f;
        std::string line = text.substr(b, e - b);
        size_t p = 0;
        for (;;) {
            size_t c = line.find(',', p);
            f.push_back(line.substr(p, c == std::string::npos ? std::string::npos : c - p));
            if (c == std::string::npos) break;
            p = c + 1;
        }
        rows.push_back(f);
        b = e + 1;
    }
    return rows;
}

// ISO-8601 text of a Unix time.
std::string iso(time_t t) {
    // gmtime_r works in UTC, so time 0 gives "1970-01-01T00:00:00Z".
    struct tm tm {};
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}
time_t from_iso(const std::string& s) {
    struct tm tm {};
    // Parses up to the seconds and ignores any trailing Z. timegm reads tm as UTC, which makes
    // this the inverse of iso(). Text that does not match returns -1.
    if (strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &tm) == nullptr) return -1;
    return timegm(&tm);
}

// A day of the demonstration history (one value a minute), two days back, on
// whole hours.
struct Day {
    // Dividing by 3600 and multiplying back truncates to the whole hour. For example, 10000
    // becomes 7200.
    time_t from = (std::time(nullptr) - 2 * 86400) / 3600 * 3600;
    time_t to = from + 86400;
};

TEST_F(Vq34, HistoryAsyncShowsEachPointsAnswer) {
    // The callback service registers with the port mapper. One this test
    // starts is left running: stopping it could pull it from under another
    // test program using it.
    static auto* guard = new PortmapperGuard;
    // Allocated and never deleted, so its destructor, which would stop an rpcbind it started,
    // never runs.
    PortmapperGuard& pm = *guard;
    if (!pm.ensure()) GTEST_SKIP() << "no port mapper (rpcbind) available";
    Day d;
    // Another test program's port mapper may go away just while vq34
    // connects (its reads then fail with -1007): made sure of again.
    auto async_run = [&](const std::vector<std::string>& args) {
        ProgramResult r;
        // Makes up to three tries and returns the last result even if it still contains -1007.
        for (int attempt = 0; attempt < 3; ++attempt) {
            pm.ensure();
            r = on_server(args);
            if (r.err.find("-1007") == std::string::npos) break;
        }
        return r;
    };
    // A page of 2000 is larger than a day's 1441 values (24·60 + 1, both ends included), so each
    // record fits in one page.
    ProgramResult r = async_run({"--csv", "--iso", "history", "--async", "TK101_LEVEL,TK102_LEVEL", "IP_VALUE",
                                 "--from", iso(d.from), "--to", iso(d.to), "--page", "2000"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto rows = csv_rows(r.out);
    // One header plus 1441 rows for each of the two records.
    ASSERT_EQ(rows.size(), 1u + 2 * 1441);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"record", "time", "value", "status"}));
    // Each answer comes whole, in the order the answers arrived, and equals the synchronous read.
    for (size_t part = 0; part < 2; ++part) {
        // Each record's rows form one contiguous block, so the first row of a block names its
        // record. The blocks may arrive in either order.
        const std::string record = rows[1 + part * 1441][0];
        ProgramResult sync = on_server({"--csv", "--iso", "history", record, "IP_VALUE", "--from", iso(d.from), "--to",
                                        iso(d.to), "--page", "2000"});
        ASSERT_EQ(sync.code, 0) << sync.err;
        auto want = csv_rows(sync.out);
        ASSERT_EQ(want.size(), 1442u);
        for (size_t i = 0; i < 1441; ++i) {
            const auto& got = rows[1 + part * 1441 + i];
            ASSERT_EQ(got.size(), 4u);
            EXPECT_EQ(got[0], record);
            // Each async row without its record column must equal the synchronous row at the same
            // position.
            EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), want[1 + i]) << record << " " << i;
        }
    }
    // The two blocks name different records, so no record was answered twice.
    EXPECT_NE(rows[1][0], rows[1 + 1441][0]);
    // Only raw values; an unknown record fails alone.
    EXPECT_EQ(on_server({"history", "--async", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from), "--aggregate", "1h"})
                  .code,
              2);
    // NOPE fails on its own: the exit code is 4, yet the header and TK101_LEVEL's 1441 rows are
    // still written.
    ProgramResult unknown = async_run({"--csv", "history", "--async", "NOPE,TK101_LEVEL", "IP_VALUE", "--from",
                                       iso(d.from), "--to", iso(d.to), "--page", "2000"});
    EXPECT_EQ(unknown.code, 4);
    EXPECT_EQ(csv_rows(unknown.out).size(), 1442u);
}

TEST_F(Vq34, HistoryRawReadPagesWithoutGapsOrRepeats) {
    Day d;
    // 1441 values (both ends included): one page, and pages of 500 and 7.
    ProgramResult whole = on_server({"--csv", "--iso", "history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from),
                                     "--to", iso(d.to), "--page", "2000"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    auto rows = csv_rows(whole.out);
    // 1442 rows: one header plus 1441 values.
    ASSERT_EQ(rows.size(), 1442u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "value", "status"}));
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 3u) << i;
        // Row i, counting from 1, must fall at d.from + 60·(i−1), so row 1441 lands on d.from +
        // 86400, which is d.to.
        EXPECT_EQ(from_iso(rows[i][0]), d.from + time_t(i - 1) * 60) << rows[i][0];
        // Status is only ever 0 or 32768. 32768 is bit 0x8000, which the aggregate test counts as
        // bad.
        EXPECT_TRUE(rows[i][2] == "0" || rows[i][2] == "32768") << rows[i][2];
        EXPECT_FALSE(rows[i][1].empty()) << i;
    }
    // Smaller pages must give byte-identical output, which shows that paging neither drops nor
    // repeats rows, even with 7, which does not divide 1441.
    for (const char* page : {"500", "7"}) {
        ProgramResult paged = on_server({"--csv", "--iso", "history", "TK101_LEVEL", "IP_VALUE", "--from",
                                         iso(d.from), "--to", iso(d.to), "--page", page});
        EXPECT_EQ(paged.code, 0) << paged.err;
        EXPECT_EQ(paged.out, whole.out) << "page " << page;
    }
    // The library's own text form gives the same rows, times printed in it.
    struct tm tm {};
    gmtime_r(&d.from, &tm);
    char from_text[40], to_text[40];
    // The format writes day, abbreviated month name, year, hour and minute. The month name comes
    // from the process's C locale, because nothing here calls setlocale.
    std::strftime(from_text, sizeof from_text, "%d-%b-%Y %H:%M", &tm);
    gmtime_r(&d.to, &tm);
    std::strftime(to_text, sizeof to_text, "%d-%b-%Y %H:%M", &tm);
    // Without --iso, the time column keeps the server's own text form.
    ProgramResult text = on_server({"--csv", "history", "TK101_LEVEL", "IP_VALUE", "--from", from_text, "--to", to_text});
    ASSERT_EQ(text.code, 0) << text.err;
    auto trows = csv_rows(text.out);
    ASSERT_EQ(trows.size(), rows.size());
    std::string upper = from_text;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The server's form is upper case with seconds and tenths, so the first time must equal the
    // upper-cased from_text followed by ":00.0".
    EXPECT_EQ(trows[1][0], upper + ":00.0");
    EXPECT_EQ(trows[1][1], rows[1][1]);
}

TEST_F(Vq34, HistoryJsonIsValidAndStreamsEveryRow) {
    Day d;
    // One hour of one value a minute, both ends included, gives 61 objects, fetched in pages of
    // 25, 25 and 11.
    ProgramResult r = on_server({"--json", "--iso", "history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from),
                                 "--to", iso(d.from + 3600), "--page", "25"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::map<std::string, std::string>> objects;
    ASSERT_TRUE(JsonReader(r.out).parse(&objects)) << r.out;
    ASSERT_EQ(objects.size(), 61u);
    for (const auto& o : objects) {
        EXPECT_EQ(o.size(), 3u);
        // A raw time value starting with a quote is a string. value must not start with one, so it
        // is not a string.
        EXPECT_EQ(o.at("time").front(), '"');
        EXPECT_NE(o.at("value").front(), '"');  // a number
        std::vector<std::map<std::string, std::string>> one;
        // Parsing the status text on its own checks that it is one complete JSON value.
        EXPECT_TRUE(JsonReader(o.at("status")).parse(&one)) << o.at("status");
    }
    // Aggregates and interpolation give valid JSON too, null for no value.
    for (std::vector<std::string> mode : {std::vector<std::string>{"--aggregate", "10m"},
                                          std::vector<std::string>{"--interpolate", "--step", "0:07"}}) {
        std::vector<std::string> args = {"--json", "history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from),
                                         "--to", iso(d.from + 3600)};
        args.insert(args.end(), mode.begin(), mode.end());
        ProgramResult m = on_server(args);
        EXPECT_EQ(m.code, 0) << m.err;
        objects.clear();
        EXPECT_TRUE(JsonReader(m.out).parse(&objects)) << m.out;
        // Ten-minute aggregates over one hour give 6 intervals. A step of 0:07 gives 9 points,
        // which matches 7-minute steps at 0, 7, and so on up to 56 minutes.
        EXPECT_EQ(objects.size(), mode[0] == "--aggregate" ? 6u : 9u) << mode[0];
    }
}

TEST_F(Vq34, HistoryInterpolationAndAggregatesAgreeWithTheRawValues) {
    Day d;
    ProgramResult raw = on_server({"--csv", "--iso", "history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from),
                                   "--to", iso(d.to)});
    ASSERT_EQ(raw.code, 0) << raw.err;
    std::map<time_t, std::pair<double, int>> values;  // time -> value, status
    auto rows = csv_rows(raw.out);
    // The raw day is indexed by time, so later checks can look up the value and status at any
    // minute.
    for (size_t i = 1; i < rows.size(); ++i)
        values[from_iso(rows[i][0])] = {std::stod(rows[i][1]), std::stoi(rows[i][2])};
    // A repeated time would collapse in the map, so a count of 1441 also proves the times are
    // distinct.
    ASSERT_EQ(values.size(), 1441u);

    // Linear interpolation every 15 minutes lands on stored values; pages of 10 points.
    ProgramResult ip = on_server({"--csv", "--iso", "history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from),
                                  "--to", iso(d.to), "--step", "15m", "--interpolate", "--page", "10"});
    ASSERT_EQ(ip.code, 0) << ip.err;
    auto irows = csv_rows(ip.out);
    // 24 hours divided by 15 minutes is 96 steps, which gives 97 points with both ends included.
    ASSERT_EQ(irows.size(), 98u);  // header and 97 points
    for (size_t i = 1; i < irows.size(); ++i) {
        time_t t = from_iso(irows[i][0]);
        EXPECT_EQ(t, d.from + time_t(i - 1) * 900);
        const auto& v = values.at(t);
        // The values are compared only where both the stored value and the interpolated point have
        // status 0.
        if (v.second == 0 && irows[i][2] == "0") {
            EXPECT_DOUBLE_EQ(std::stod(irows[i][1]), v.first) << irows[i][0];
        }
    }

    // Stepped interpolation every 90 s gives the value in effect: the last
    // one-minute value at or before the point, with its status.
    ProgramResult sp = on_server({"--csv", "--iso", "history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from),
                                  "--to", iso(d.from + 3600), "--step", "90s", "--interpolate", "--stepped"});
    ASSERT_EQ(sp.code, 0) << sp.err;
    auto srows = csv_rows(sp.out);
    // 3600 / 90 is 40 steps, which gives 41 points.
    ASSERT_EQ(srows.size(), 42u);  // header and 41 points
    for (size_t i = 1; i < srows.size(); ++i) {
        const time_t t = from_iso(srows[i][0]);
        // t − (t − d.from) % 60 rounds down to the last whole minute since d.from. For example,
        // the point 90 s in uses the value stored at 60 s.
        const auto& v = values.at(t - (t - d.from) % 60);
        EXPECT_DOUBLE_EQ(std::stod(srows[i][1]), v.first) << srows[i][0];
        EXPECT_EQ(std::stoi(srows[i][2]), v.second) << srows[i][0];
    }

    // Hourly aggregates: 24 intervals of 60 values each; pages of 5 intervals.
    ProgramResult ag = on_server({"--csv", "--iso", "history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from),
                                  "--to", iso(d.to), "--aggregate", "1h", "--page", "5"});
    ASSERT_EQ(ag.code, 0) << ag.err;
    auto arows = csv_rows(ag.out);
    // A header plus 24 hourly intervals, so no interval starts at d.to. Pages of 5 do not divide
    // 24, so the last page is a partial one.
    ASSERT_EQ(arows.size(), 25u);
    EXPECT_EQ(arows[0], (std::vector<std::string>{"interval", "min", "max", "mean", "first", "last", "good", "bad",
                                                  "status"}));
    for (size_t j = 1; j < arows.size(); ++j) {
        const auto& a = arows[j];
        time_t start = from_iso(a[0]);
        EXPECT_EQ(start, d.from + time_t(j - 1) * 3600);
        double lo = 1e300, hi = -1e300;
        int good = 0, bad = 0;
        // An interval covers [start, start+3600), which is 60 one-minute values. The value at its
        // end belongs to the next interval.
        for (time_t t = start; t < start + 3600; t += 60) {
            const auto& v = values.at(t);
            // A value whose status has bit 0x8000 set counts as bad and is left out of min and
            // max.
            if (v.second & 0x8000) {
                ++bad;
                continue;
            }
            ++good;
            lo = std::min(lo, v.first);
            hi = std::max(hi, v.first);
        }
        EXPECT_EQ(std::stoi(a[6]), good) << a[0];
        EXPECT_EQ(std::stoi(a[7]), bad) << a[0];
        // The mean must lie between min and max. With no good value, min is empty text.
        if (good > 0) {
            EXPECT_DOUBLE_EQ(std::stod(a[1]), lo) << a[0];
            EXPECT_DOUBLE_EQ(std::stod(a[2]), hi) << a[0];
            EXPECT_LE(std::stod(a[1]), std::stod(a[3]));
            EXPECT_LE(std::stod(a[3]), std::stod(a[2]));
        } else {
            EXPECT_EQ(a[1], "") << a[0];
        }
    }
}

TEST_F(Vq34, HistoryErrorsGiveTheirExitCodeAndMessage) {
    Day d;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // 2026 is not a leap year, so 29 February is rejected along with day 32 and hour 24.
    const Case cases[] = {
        {{"history", "TK101_LEVEL", "IP_VALUE", "--from", "32-DEC-2026 00:00"}, 2,
         "--from \"32-DEC-2026 00:00\": not a time"},
        {{"history", "TK101_LEVEL", "IP_VALUE", "--from", "12-DEC-2026 24:00"}, 2, "not a time"},
        {{"history", "TK101_LEVEL", "IP_VALUE", "--from", "2026-02-29T00:00:00Z"}, 2, "not a time"},
        {{"history", "TK101_LEVEL", "IP_VALUE", "--from", "01-JAN-1971"}, 2, "not a time"},
        {{"history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from), "--step", "15m"}, 2,
         "--step needs --interpolate"},
        {{"history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from), "--aggregate", "0m"}, 2, "not a duration"},
        {{"history", "TK101_LEVEL", "IP_VALUE", "--from", iso(d.from), "--stepped"}, 2,
         "--stepped needs --interpolate or --aggregate"},
        {{"history", "TK101_LEVEL", "--from", iso(d.from)}, 2, "expected RECORD FIELD"},
        {{"history", "TK101_LEVEL", "IP_VALUE"}, 2, "--from is required"},
        {{"read", "TK101", "PRODUCT", "--from", iso(d.from)}, 2, "belong to history"},
        {{"history", "TK101_LEVEL", "NO_SUCH_FIELD", "--from", iso(d.from)}, 4,
         "TK101_LEVEL NO_SUCH_FIELD: no such record or field"},
        {{"history", "NO_SUCH_TANK", "IP_VALUE", "--from", iso(d.from)}, 4, "no such record or field"},
        // A field that keeps no history: the server's refusal in the library's words.
        {{"history", "TK101", "CAPACITY_M3", "--from", iso(d.from)}, 4, "keeps no history"},
    };
    // Each case must give its exit code (2 for bad arguments, 4 for what the server refuses) and
    // its message, with no lines other than vq34's own.
    for (const auto& c : cases) {
        ProgramResult r = on_server(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_TRUE(only_vq34_lines(r)) << r.err;
    }
}

TEST_F(Vq34, DemoShowsHistoryReadAggregateAndWrite) {
    // The demo command finds its server through VQ34D, copied from the VQ34D_PATH that
    // SetUpTestSuite set.
    ProgramResult r = vq34({"demo"}, with_env(std::string("VQ34D=") + std::getenv("VQ34D_PATH")));
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    for (const char* part : {"== History: the last ten minutes", "== History: hourly aggregates",
                             "== History write:", "stored 1 value at ", "Demonstration complete."})
        EXPECT_TRUE(contains(r.out, part)) << part << "\n" << r.out;
    // The written value is read back at its own time.
    size_t at = r.out.find("== History write:");
    ASSERT_NE(at, std::string::npos);
    // The search for 12.5 starts only after the line containing "stored 1 value", so the read-back
    // value must appear after the write message.
    EXPECT_NE(r.out.find("12.5", r.out.find('\n', r.out.find("stored 1 value", at))), std::string::npos) << r.out;
    // Ten one-minute values plus the end, and six hourly intervals.
    size_t agg = r.out.find("== History: hourly aggregates");
    size_t raw_at = r.out.find("== History: the last ten minutes");
    ASSERT_LT(raw_at, agg);
    std::string raw_part = r.out.substr(raw_at, agg - raw_at);
    // The count covers every newline between the two headings, including the heading's own line
    // end, so it is only a lower bound.
    EXPECT_GE(std::count(raw_part.begin(), raw_part.end(), '\n'), 11);
}

}  // namespace
}  // namespace vq34test

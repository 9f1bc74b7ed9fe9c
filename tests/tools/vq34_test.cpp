// vq34 as scripts and people meet it: exit codes, messages on standard error,
// configuration files, unreachable servers, output that stays valid, time-outs.
#include <gtest/gtest.h>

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
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                  : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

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
    for (const auto& l : r.err_lines())
        if (l.compare(0, 5, "vq34:") != 0 && l.compare(0, 4, "Try ") != 0) return false;
    return true;
}

class Vq34 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("VQ34D_PATH")) setenv("VQ34D_PATH", VQ34_BINARY_DIR "/server/velquor34d", 1);
    }
    void SetUp() override {
        ASSERT_TRUE(server.start({"--demo", "--log-level", "error"}));
        line = "127.0.0.1 1 /PORT=" + std::to_string(server.port);
    }
    ProgramResult vq34(std::vector<std::string> args, const RunOptions& o = {}) {
        args.insert(args.begin(), VQ34_CLI_PATH);
        return run_program(args, o);
    }
    // Runs with the demonstration server configured.
    ProgramResult on_server(std::vector<std::string> args, const RunOptions& o = {}) {
        args.insert(args.begin(), {"-s", line});
        return vq34(args, o);
    }
    // A port where nothing listens (a server that has just stopped).
    static std::string dead_line() {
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
        {{"read", "--help"}, "read RECORD FIELD[N]"},
    };
    for (const auto& c : cases) {
        ProgramResult r = vq34(c.args);
        EXPECT_EQ(r.code, 0) << c.args[0];
        EXPECT_TRUE(contains(r.out, c.expect)) << c.args[0] << ": " << r.out;
        EXPECT_EQ(r.err, "") << c.args[0];
    }
    ProgramResult v = vq34({"--version"});
    EXPECT_TRUE(contains(v.out, std::string("library ") + vq34_version())) << v.out;
}

TEST_F(Vq34, UsageErrorsExitTwoWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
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
        ASSERT_EQ(r.err_lines().size(), 1u) << c.line << ":\n" << r.err;
        EXPECT_TRUE(contains(r.err, "-s \"" + c.line + "\"")) << r.err;
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
    }
}

TEST_F(Vq34, ConfigurationFileErrorsNameFileLineAndReason) {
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

    r = vq34({"servers"}, with_env("TARVOKRPC=" + missing));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.err, missing) && contains(r.err, "TARVOKRPC")) << r.err;

    // Comments, blank lines and leading blanks are skipped.
    const std::string good = dir.write("good.cfg", "# plant\n\n\t " + line + "\n");
    r = vq34({"-c", good, "--csv", "read", "TK101", "CAPACITY_M3"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "record,field,value\nTK101,CAPACITY_M3,5000\n");
}

TEST_F(Vq34, UnreachableServerIsExitThreeForEveryCommand) {
    const std::string dead = dead_line();
    const std::string port = dead.substr(dead.find('=') + 1);
    const std::vector<std::vector<std::string>> commands = {
        {"servers"}, {"resolve", "TK101"}, {"read", "TK101", "PRODUCT"}, {"write", "TK101", "PRODUCT=X"}};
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
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "record,field,value\nTK101,CAPACITY_M3,5000\n");
    EXPECT_TRUE(contains(r.err, "127.0.0.1 port " + port)) << r.err;
}

TEST_F(Vq34, JsonStaysValidUtf8) {
    // 0xE9 alone is no UTF-8 (Latin-1 e-acute); C3 A9 is the same letter in UTF-8.
    const std::string text = "caf\xE9 \xC3\xA9t\xC3\xA9 \"q\"\x01";
    ASSERT_EQ(on_server({"write", "TK101", "IP_DESCRIPTION=" + text}).code, 0);
    ProgramResult r = on_server({"--json", "read", "TK101", "IP_DESCRIPTION"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(valid_utf8(r.out)) << r.out;
    EXPECT_EQ(r.out, "[{\"record\":\"TK101\",\"field\":\"IP_DESCRIPTION\",\"value\":"
                     "\"caf\\u00e9 \xC3\xA9t\xC3\xA9 \\\"q\\\"\\u0001\"}]\n");
}

TEST_F(Vq34, TrailingBlanksGoOnEveryPathUnlessRaw) {
    ASSERT_EQ(on_server({"write", "TK101", "PRODUCT=LIGHT"}).code, 0);
    EXPECT_EQ(on_server({"--csv", "read", "TK101", "PRODUCT"}).out, "record,field,value\nTK101,PRODUCT,LIGHT\n");
    // PRODUCT is a 16-character field.
    EXPECT_EQ(on_server({"--csv", "--raw", "read", "TK101", "PRODUCT"}).out,
              "record,field,value\nTK101,PRODUCT,LIGHT           \n");

    // A server of protocol version 8 knows no variable text: the value comes
    // in a fixed field, and the same rule gives the same value.
    ServerProcess old;
    ASSERT_TRUE(old.start({"--demo", "--protocol-version", "8", "--log-level", "error"}));
    const std::string old_line = "127.0.0.1 1 /PORT=" + std::to_string(old.port);
    ASSERT_EQ(vq34({"-s", old_line, "write", "TK101", "PRODUCT=LIGHT"}).code, 0);
    ProgramResult r = vq34({"-s", old_line, "--csv", "read", "TK101", "PRODUCT", "IP_DESCRIPTION"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "record,field,value\nTK101,PRODUCT,LIGHT\nTK101,IP_DESCRIPTION,\"Crude oil storage tank, north farm\"\n");
}

TEST_F(Vq34, OccurrencesAreAddressedAsFieldIndex) {
    ProgramResult r = on_server({"--csv", "read", "TK101_LEVEL", "IP_HIST_VALUE[2]", "IP_HIST_VALUE[3]"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "record,field,value\nTK101_LEVEL,IP_HIST_VALUE[2],12.3\nTK101_LEVEL,IP_HIST_VALUE[3],12.5\n");

    ASSERT_EQ(on_server({"write", "TK101_LEVEL", "IP_HIST_VALUE[2]=9.5"}).code, 0);
    r = on_server({"--csv", "read", "TK101_LEVEL", "IP_HIST_VALUE[1]", "IP_HIST_VALUE[2]", "IP_HIST_VALUE[3]"});
    EXPECT_EQ(r.out, "record,field,value\nTK101_LEVEL,IP_HIST_VALUE[1],12.1\nTK101_LEVEL,IP_HIST_VALUE[2],9.5\n"
                     "TK101_LEVEL,IP_HIST_VALUE[3],12.5\n");

    r = on_server({"read", "TK101_LEVEL", "IP_HIST_VALUE[11]"});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(contains(r.err, "IP_HIST_VALUE[11]")) << r.err;
}

TEST_F(Vq34, IsoTimesInUtc) {
    ProgramResult r = on_server({"--csv", "--iso", "read", "TK101", "LAST_INSPECTION", "CAPACITY_M3", "PRODUCT"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "record,field,value\nTK101,LAST_INSPECTION,2026-03-15T08:30:00Z\nTK101,CAPACITY_M3,5000\n"
                     "TK101,PRODUCT,CRUDE\n");
    r = on_server({"--json", "--iso", "read", "TK101_LEVEL", "IP_HIST_TIME[2]"});
    EXPECT_EQ(r.out, "[{\"record\":\"TK101_LEVEL\",\"field\":\"IP_HIST_TIME[2]\",\"value\":\"2026-12-12T05:00:00Z\"}]\n");
    // Without --iso the server's own text.
    r = on_server({"--csv", "read", "TK101", "LAST_INSPECTION"});
    EXPECT_EQ(r.out, "record,field,value\nTK101,LAST_INSPECTION,15-MAR-2026 08:30:00.0\n");
}

TEST_F(Vq34, OutputThatCannotBeWrittenIsAnError) {
    const std::vector<std::vector<std::string>> commands = {
        {"--help"}, {"--version"}, {"-s", line, "read", "TK101", "PRODUCT"}, {"-s", line, "servers"}};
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
    ProgramResult r = on_server({"--timeout", "1", "read", "TK101", "PRODUCT"}, killed_after(30000));
    server.resume();
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_LT(r.seconds, 6.0);
    EXPECT_TRUE(contains(r.err, "127.0.0.1")) << r.err;

    // A read that the server holds up: the call's own time-out ends it.
    ServerProcess slow;
    ASSERT_TRUE(slow.start({"--demo", "--stall", "333:20000", "--log-level", "error"}));
    const std::string slow_line = "127.0.0.1 1 /PORT=" + std::to_string(slow.port);
    r = vq34({"-s", slow_line, "--timeout", "1", "read", "TK101", "PRODUCT"}, killed_after(30000));
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_LT(r.seconds, 6.0);
    EXPECT_TRUE(contains(r.err, "127.0.0.1 port " + std::to_string(slow.port))) << r.err;
}

}  // namespace
}  // namespace vq34test

// The configuration file: lines through DaAddServer, comments, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "servers/config.h"
#include "servers/server.h"
#include "test_support.h"
#include "velquor34_api.h"

namespace {

using vq34test::ScopedEnv;
using vq34test::TempDir;

// Nothing listens on port 1 of the loopback: connecting fails at once, and
// the entry joins the table unconnected.
constexpr const char* kNoServer = "localhost 5 /PORT=1";

// The log file is set as TARVOKRPC_LOG when constructed. has() matches the text against the end of
// each line, so anything written before the message on that line does not matter.
struct LogFile {
    TempDir dir;
    std::string path;
    LogFile() : path(dir.write("file.log", "")) { setenv("TARVOKRPC_LOG", path.c_str(), 1); }
    void clear() const { dir.write("file.log", ""); }
    bool has(const std::string& text) const {
        std::istringstream in(vq34test::read_file(path));
        for (std::string line; std::getline(in, line);)
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    }
};

// Being a function-local static, the file is created and the variable set only once. SetUp calls
// this before DaInitialize, so the library sees the variable from the first test on.
LogFile& log_file() {
    static LogFile f;
    return f;
}

class ConfigFile : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        // Emptying the log here means each test sees only its own messages.
        log_file().clear();
        ASSERT_EQ(DaInitialize(0), 1);
    }
    void TearDown() override {
        // The table is emptied before the shutdown, so servers left by one test never reach the
        // next.
        vq34::table_clear();
        DaShutdown();
    }
    // Aliases of the servers in the table, by index 1..n.
    static std::vector<std::string> aliases() {
        std::vector<std::string> out;
        // Lookup stops at the first missing index, and at most 8 servers are checked. Each lookup
        // is paired with server_release.
        for (int i = 1; i <= 8; ++i) {
            vq34::DaServer* s = vq34::server_lookup(i);
            if (!s) break;
            out.emplace_back(s->alias);
            vq34::server_release(s);
        }
        return out;
    }
    // Every line built here names the unreachable server from kNoServer under a different alias.
    std::string line(const char* alias) const { return std::string(kNoServer) + " /ALIAS=" + alias; }
};

TEST_F(ConfigFile, MissingFileIsSuccessAndPathFromEnvironment) {
    std::string missing = dir.path + "/absent.cfg";
    // A missing file and a missing folder both count as success with nothing read.
    EXPECT_EQ(vq34::config_read_file(missing.c_str()), 1);
    EXPECT_EQ(vq34::config_read_file((dir.path + "/no/such/dir/x.cfg").c_str()), 1);
    {
        ScopedEnv env("TARVOKRPC", missing.c_str());
        EXPECT_STREQ(vq34::config_file_path(), missing.c_str());
    }
    // With TARVOKRPC unset, the default file name is used.
    ScopedEnv unset("TARVOKRPC", nullptr);
    EXPECT_STREQ(vq34::config_file_path(), "TARVOKRPC.CFG");
}

TEST_F(ConfigFile, CommentsBlankLinesAndLineEnds) {
    const std::string text = "# servers\n"
                             "\n"
                             " \t \n"
                             "   # indented comment\n"
                             "#" + std::string(700, 'x') + "\n" +  // a long comment stays one line
                             line("one") + "\n" +
                             "\t  " + line("two") + "\r\n" +
                             line("three");  // no line end
    std::string path = dir.write("servers.cfg", text);
    EXPECT_EQ(vq34::config_read_file(path.c_str()), 1);
    // Aliases come back upper-cased. A CRLF line end, leading blanks and tabs, and a final line
    // without a line end are all accepted.
    EXPECT_EQ(aliases(), (std::vector<std::string>{"ONE", "TWO", "THREE"}));
}

// Reading stops after 1023 lines; what follows is ignored with a warning.
TEST_F(ConfigFile, AtMost1023Lines) {
    std::string text;
    for (int i = 0; i < 1022; ++i) text += "#\n";
    text += line("last") + "\nlocalhost\n";
    std::string path = dir.write("servers.cfg", text);
    EXPECT_EQ(vq34::config_read_file(path.c_str()), 1);
    EXPECT_EQ(aliases(), std::vector<std::string>{"LAST"});
    EXPECT_TRUE(log_file().has("Warning: Configuration file has more than 1023 lines; line #1024 and later are ignored."));
}

TEST_F(ConfigFile, ReadingClearsTheTableFirst) {
    // This server is added before reading and must be gone afterwards.
    ASSERT_GT(DaAddServer(line("before").c_str(), nullptr), 0);
    std::string path = dir.write("servers.cfg", line("after") + "\n");
    EXPECT_EQ(vq34::config_read_file(path.c_str()), 1);
    EXPECT_EQ(aliases(), std::vector<std::string>{"AFTER"});
}

TEST_F(ConfigFile, FailingLineEmptiesTheTable) {
    struct C {
        std::string text;
        std::vector<std::string> log;
    };
    const C cases[] = {
        {line("a") + "\n" + line("b") + "\nlocalhost -1\n" + line("d") + "\n",
         {"Error: Group number in configuration line invalid.", "Error in configuration file line #3."}},
        // An over-long line is refused whole; its rest never becomes a line.
        {line("a") + " /T=" + std::string(600, '1') + "\n" + line("b") + "\n",
         {"Error: Configuration line is longer than 511 characters.", "Error in configuration file line #1."}},
        {line("a") + "\n" + line("A") + "\n", {"Error in configuration file line #2."}},
        // The failure is reported even when an earlier server turned its log off.
        {line("quiet") + " /NOLOG\nlocalhost\n", {"Error in configuration file line #2."}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        log_file().clear();
        std::string path = dir.write("servers.cfg", c.text);
        // Every case returns 0 and leaves no server, not even those from lines before the failing
        // one.
        EXPECT_EQ(vq34::config_read_file(path.c_str()), 0);
        EXPECT_TRUE(aliases().empty());
        for (const std::string& l : c.log) EXPECT_TRUE(log_file().has(l)) << l;
    }
}

TEST_F(ConfigFile, UnusablePaths) {
    struct C {
        const char* name;  // below the temp folder; null = null path
        const char* message;
    };
    // A link to itself cannot be opened. A folder opens, but reading its first line fails.
    ASSERT_EQ(symlink("loop", (dir.path + "/loop").c_str()), 0);
    ASSERT_EQ(mkdir((dir.path + "/folder").c_str(), 0755), 0);
    const C cases[] = {
        {nullptr, "Error: Invalid configuration file name."},
        {"loop", "Error: Could not open configuration file."},
        {"folder", "Error reading configuration file line #1."},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.message);
        // A server is added each round, so an empty table shows that the failure cleared it.
        ASSERT_GT(DaAddServer(line("x").c_str(), nullptr), 0);
        log_file().clear();
        std::string path = c.name ? dir.path + "/" + c.name : "";
        // For the null case the empty string is unused, and null itself is passed.
        EXPECT_EQ(vq34::config_read_file(c.name ? path.c_str() : nullptr), 0);
        EXPECT_TRUE(aliases().empty());
        EXPECT_TRUE(log_file().has(c.message));
    }
}

// DaInitialize with its flag reads the file named by TARVOKRPC; a bad third
// line fails the start and leaves no server.
TEST(ConfigFileStart, ThirdLineFailsInitialize) {
    TempDir dir;
    log_file().clear();
    std::string ok = std::string(kNoServer) + " /ALIAS=";
    std::string path = dir.write("servers.cfg", ok + "a\n" + ok + "b\nlocalhost\n");
    ScopedEnv env("TARVOKRPC", path.c_str());
    // The third line is a bare "localhost", as in the failing case above. It makes the start fail,
    // and no server is left at index 1.
    EXPECT_EQ(DaInitialize(1), 0);
    EXPECT_EQ(vq34::server_lookup(1), nullptr);
    EXPECT_TRUE(log_file().has("Error in configuration file line #3."));
    while (DaGetReferenceCount() > 0) DaShutdown();

    // With only the two good lines, the start succeeds and index 2 holds alias "B".
    dir.write("servers.cfg", ok + "a\n" + ok + "b\n");
    EXPECT_EQ(DaInitialize(1), 1);
    vq34::DaServer* s = vq34::server_lookup(2);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->alias, "B");
    vq34::server_release(s);
    while (DaGetReferenceCount() > 0) DaShutdown();
}

}  // namespace

// The library log: line formats, destinations by the current server's
// flags, the log file variable and the new-log flag.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <string>
#include <unistd.h>

#include "../servers/table_fixture.h"
#include "base/log.h"
#include "servers/server.h"
#include "test_support.h"

using namespace vq34;
using vq34test::put_server;

namespace {

// Captures what is written to standard error while it lives.
struct StderrCapture {
    // The capture saves descriptor 2 with dup, points it at a temporary file, and puts it back in
    // the destructor.
    vq34test::TempDir dir;
    std::string path = dir.path + "/stderr";
    int saved = -1;
    StderrCapture() {
        // Flushing first keeps anything already buffered for standard error out of the capture
        // file.
        fflush(stderr);
        saved = dup(2);
        int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        // After dup2, the file is reached through descriptor 2 alone, so the original descriptor
        // can be closed.
        dup2(fd, 2);
        close(fd);
    }
    std::string text() {
        // Flushing makes stdio-buffered output reach the file before it is read.
        fflush(stderr);
        return vq34test::read_file(path);
    }
    ~StderrCapture() {
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
};

// Every log line starts with the process id left-aligned in eight columns. For example, pid 4321
// gives "4321" followed by four spaces.
std::string pid_field() {
    char buf[16];
    snprintf(buf, sizeof buf, "%-8d", static_cast<int>(getpid()));
    return buf;
}

// The pattern matches a timestamp of weekday, month, space-padded day and hh:mm:ss.
const std::string kStamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}";

// Members initialise in declaration order, so the path exists before the variable is set.
// log_reset runs after the variable is set and again at teardown, so each test's log follows its
// own variable.
class LogTest : public vq34test::TableTest {
protected:
    vq34test::TempDir dir;
    std::string file = dir.path + "/vq34.log";
    vq34test::ScopedEnv env{"TARVOKRPC_LOG", file.c_str()};
    void SetUp() override {
        TableTest::SetUp();
        log_reset();
    }
    void TearDown() override {
        TableTest::TearDown();
        log_reset();
    }
};

// Trailing newlines collapse to one, and a line without a newline gets one. After the stamp comes
// a five-column right-aligned server index, blank when there is no current server: here "   12" or
// five spaces.
TEST_F(LogTest, LineFormatsWithoutAndWithServer) {
    StderrCapture err;
    da_log(kLogMessage, "Hello %d.\n\n", 42);
    da_log(kLogError, "Broken %s", "pipe");
    DaServer* s = put_server(12, DA_STATE_CONNECTED);
    thread_set_current(s);
    da_log(kLogMessage, "With server.\n");
    std::string log = vq34test::read_file(file);
    std::regex expected("^" + pid_field() + " " + kStamp + "      Hello 42\\.\n" + pid_field() + " " + kStamp +
                        "      Broken pipe\n" + pid_field() + " " + kStamp + "   12 With server\\.\n$");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
    // Errors with no current server also go to standard error; messages never.
    std::regex on_stderr("^" + pid_field() + " " + kStamp + "      Broken pipe\n$");
    std::string e = err.text();
    EXPECT_TRUE(std::regex_match(e, on_stderr)) << e;
}

// kLogMessages lets messages into the file and kLogErrors lets errors in. kLogStderr copies
// errors, and never messages, to standard error, even when errors are kept out of the file.
TEST_F(LogTest, ServerFlagsChooseDestinations) {
    struct Case {
        uint16_t flags;
        int level;
        bool in_file;
        bool on_stderr;
    } cases[] = {
        {kLogMessages | kLogErrors, kLogMessage, true, false},
        {kLogMessages | kLogErrors, kLogError, true, false},
        {kLogErrors, kLogMessage, false, false},               // /NOMSG
        {kLogMessages, kLogError, false, false},               // /NOERR
        {0, kLogError, false, false},                          // /NOLOG
        {kLogMessages | kLogErrors | kLogStderr, kLogError, true, true},  // /STDERR
        {kLogMessages | kLogStderr, kLogError, false, true},   // /NOERR /STDERR
        {kLogErrors | kLogStderr, kLogMessage, false, false},
    };
    DaServer* s = put_server(7, DA_STATE_CONNECTED);
    thread_set_current(s);
    int n = 0;
    for (const Case& c : cases) {
        s->log_flags = c.flags;
        // Each case logs a unique marker because the file keeps growing across cases.
        std::string marker = "case-" + std::to_string(n++);
        StderrCapture err;
        da_log(c.level, "%s", marker.c_str());
        std::string log = vq34test::read_file(file);
        EXPECT_EQ(log.find(marker) != std::string::npos, c.in_file) << marker;
        std::string e = err.text();
        EXPECT_EQ(e.find(marker) != std::string::npos, c.on_stderr) << marker;
        if (c.on_stderr) {
            // The standard-error copy also carries the server field, "    7".
            EXPECT_NE(e.find("    7 " + marker), std::string::npos) << e;
        }
    }
}

// Writes append by default. log_request_new truncates the file once, at the next write, and a
// second request in the same process has no effect.
TEST_F(LogTest, NewLogTruncatesOnceThenAppends) {
    {
        FILE* f = fopen(file.c_str(), "w");
        fputs("old line\n", f);
        fclose(f);
    }
    da_log(kLogMessage, "kept");
    EXPECT_NE(vq34test::read_file(file).find("old line"), std::string::npos) << "appending by default";
    log_request_new();
    da_log(kLogMessage, "first");
    da_log(kLogMessage, "second");
    log_request_new();  // once per process: no second truncation
    da_log(kLogMessage, "third");
    std::string log = vq34test::read_file(file);
    EXPECT_EQ(log.find("old line"), std::string::npos) << log;
    EXPECT_EQ(log.find("kept"), std::string::npos);
    EXPECT_NE(log.find("first"), std::string::npos);
    EXPECT_NE(log.find("second"), std::string::npos);
    EXPECT_NE(log.find("third"), std::string::npos);
}

// With the variable unset there is no file, yet an error with no current server still reaches
// standard error, while a message is dropped.
TEST_F(LogTest, NoFileStillReachesStandardError) {
    vq34test::ScopedEnv unset("TARVOKRPC_LOG", nullptr);
    log_reset();
    StderrCapture err;
    da_log(kLogError, "nowhere but stderr");
    da_log(kLogMessage, "dropped");
    std::string e = err.text();
    EXPECT_NE(e.find("nowhere but stderr"), std::string::npos);
    EXPECT_EQ(e.find("dropped"), std::string::npos);
}

// A 5000-character line is cut to about a thousand bytes and still ends in a newline. A path that
// cannot be opened drops the line without creating the file.
TEST_F(LogTest, LongLinesAreCutAndUnwritableFilesDropTheLine) {
    da_log(kLogMessage, "%s", std::string(5000, 'y').c_str());
    std::string log = vq34test::read_file(file);
    EXPECT_GT(log.size(), 900u);
    EXPECT_LT(log.size(), 1100u);
    EXPECT_EQ(log.back(), '\n');
    {
        vq34test::ScopedEnv bad("TARVOKRPC_LOG", (dir.path + "/no/such/dir/log").c_str());
        log_reset();
        da_log(kLogMessage, "lost");
    }
    EXPECT_TRUE(vq34test::read_file(dir.path + "/no/such/dir/log").empty());
}

// Index 1023 is taken first, with alias north. The alias clash is found case-insensitively and
// printed in upper case. With no /SERVERINDEX, the index picked is 1024, one above the highest in
// use, which is out of range.
TEST_F(LogTest, TableRefusalsAreMessages) {
    ASSERT_EQ(DaAddServer("127.0.0.1 1 /PORT=1 /SERVERINDEX=1023 /ALIAS=north", nullptr), 1023);
    struct Case {
        const char* line;
        int16_t code;
        const char* text;
    } cases[] = {
        {"127.0.0.1 1 /PORT=1 /SERVERINDEX=1023", DA_SERVER_INDEX_IN_USE, "Server index 1023 is already in use."},
        {"127.0.0.1 1 /PORT=1 /SERVERINDEX=5 /ALIAS=North", DA_ALIAS_IN_USE, "Alias NORTH is already in use."},
        {"127.0.0.1 1 /PORT=1", DA_SERVER_INDEX_RANGE, "Server Index 1024 is out of range 1 - 1023."},
    };
    for (const Case& c : cases) {
        // No current server: an error would reach standard error, a message does not.
        thread_set_current(nullptr);
        thread_set_default(nullptr);
        StderrCapture err;
        ERRBLOCK eb{};
        EXPECT_EQ(DaAddServer(c.line, &eb), 0) << c.line;
        EXPECT_EQ(eb.code, c.code) << c.line;
        EXPECT_NE(vq34test::read_file(file).find("      " + std::string(c.text) + "\n"), std::string::npos) << c.text;
        EXPECT_EQ(err.text().find(c.text), std::string::npos) << c.text;
    }
}

}  // namespace

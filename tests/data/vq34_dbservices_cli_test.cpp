// vq34 info and vq34 snapshot against velquor34d.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "program_run.h"
#include "server_process.h"
#include "test_support.h"
#include "velquor34/version.h"

namespace vq34test {
namespace {

// Each test gets its own demo server, with a data directory inside a temporary directory and a GMT
// offset of -18000 seconds.
class CliServices : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("VQ34D_PATH")) setenv("VQ34D_PATH", VQ34_BINARY_DIR "/server/velquor34d", 1);
        ASSERT_TRUE(server.start({"--demo", "--loopback", "--data", dir.path + "/data", "--gmt-offset", "-18000"}));
        line = "127.0.0.1 1 /PORT=" + std::to_string(server.port);
    }
    // Runs vq34 without a shell: the program, -s and the server line are put first as separate
    // arguments, so the line needs no quoting.
    ProgramResult vq34(std::vector<std::string> args) {
        args.insert(args.begin(), {VQ34_CLI_PATH, "-s", line});
        return run_program(args);
    }
    TempDir dir;
    ServerProcess server;
    std::string line;
};

TEST_F(CliServices, InfoShowsTimeOffsetVersionAndLastSave) {
    ProgramResult r = vq34({"--csv", "info"});
    ASSERT_EQ(r.code, 0) << r.err;
    // -18000 seconds is -5 hours, shown as -05:00.
    EXPECT_NE(r.out.find("time-zone offset,-05:00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("version,velquor34d ") + VELQUOR34_VERSION_STRING), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("last save,never\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("database time,"), std::string::npos);

    // After one save, the last save is no longer never, and with --iso it begins with the digits
    // 20 of a year.
    ASSERT_EQ(vq34({"snapshot", "save", "s1"}).code, 0);
    r = vq34({"--csv", "--iso", "info"});
    EXPECT_EQ(r.out.find("last save,never"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("last save,20"), std::string::npos) << r.out;

    ServerProcess gone;
    ASSERT_TRUE(gone.start({"--loopback"}));
    const std::string dead = "127.0.0.1 1 /PORT=" + std::to_string(gone.port);
    gone.stop();
    // A port whose server has stopped gives exit code 3.
    EXPECT_EQ(run_program({VQ34_CLI_PATH, "-s", dead, "info"}).code, 3);
}

TEST_F(CliServices, SnapshotSaveWriteRestore) {
    ProgramResult r = vq34({"--csv", "snapshot", "save", "before"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the header and the start of the row are fixed, because the counts vary.
    EXPECT_EQ(r.out.rfind("snapshot,action,records,history values\nbefore,saved,", 0), 0u) << r.out;
    ASSERT_EQ(vq34({"write", "TK101", "PRODUCT=CHANGED"}).code, 0);
    r = vq34({"--json", "snapshot", "restore", "before"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"action\":\"restored\""), std::string::npos) << r.out;
    r = vq34({"--csv", "read", "TK101", "PRODUCT"});
    EXPECT_EQ(r.out.find("CHANGED"), std::string::npos) << r.out;

    // A name containing ".." and an unknown name both give 4. An unknown subcommand, a missing
    // name and an extra argument give 2.
    EXPECT_EQ(vq34({"snapshot", "restore", "../escape"}).code, 4);
    EXPECT_EQ(vq34({"snapshot", "restore", "missing"}).code, 4);
    EXPECT_EQ(vq34({"snapshot", "copy", "x"}).code, 2);
    EXPECT_EQ(vq34({"snapshot", "save"}).code, 2);
    EXPECT_EQ(vq34({"info", "extra"}).code, 2);
}

}  // namespace
}  // namespace vq34test

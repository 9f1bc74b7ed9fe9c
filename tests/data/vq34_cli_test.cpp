// The vq34 command: exit codes and machine-readable output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server_process.h"
#include "test_support.h"

namespace vq34test {
namespace {

// Exit status and standard output of one vq34 run; code stays -1 when the command could not be
// started or did not exit normally.
struct Result {
    int code = -1;
    std::string out;
};

Result vq34(const std::string& args) {
    // Standard error is discarded, so out holds only standard output. The arguments pass through
    // the shell, so multiword parts must be quoted by the caller.
    std::string cmd = std::string(VQ34_CLI_PATH) + " " + args + " 2>/dev/null";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    // WEXITSTATUS is only meaningful after a normal exit, so a run ended by a signal reports -1.
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the server launcher at the built daemon unless the environment already names one.
        if (!std::getenv("VQ34D_PATH")) setenv("VQ34D_PATH", VQ34_BINARY_DIR "/server/velquor34d", 1);
        ASSERT_TRUE(server.start({"--demo", "--loopback"}));
        // The server line is one shell-quoted argument made of the host, server number 1 and the
        // port of the started server.
        line = "-s '127.0.0.1 1 /PORT=" + std::to_string(server.port) + "'";
    }
    ServerProcess server;
    std::string line;
};

// Exit code 2 covers no command, an unknown command and a missing field or value. Unknown names
// and an unparsable value give 4, and a server that cannot be reached gives 3.
TEST_F(Cli, ExitCodesScriptsCanRelyOn) {
    EXPECT_EQ(vq34("").code, 2);
    EXPECT_EQ(vq34(line + " frobnicate").code, 2);
    EXPECT_EQ(vq34(line + " read TK101").code, 2);
    EXPECT_EQ(vq34(line + " write TK101 CAPACITY_M3").code, 2);
    EXPECT_EQ(vq34(line + " resolve TK101").code, 0);
    EXPECT_EQ(vq34(line + " resolve NO_SUCH_TANK").code, 4);
    EXPECT_EQ(vq34(line + " read TK101 NO_SUCH_FIELD").code, 4);
    EXPECT_EQ(vq34(line + " write TK101 CAPACITY_M3=lots").code, 4);

    // Starting and then stopping a second server leaves a port with nothing listening.
    ServerProcess gone;
    ASSERT_TRUE(gone.start({"--loopback"}));
    std::string dead = "-s '127.0.0.1 1 /PORT=" + std::to_string(gone.port) + "'";
    gone.stop();
    EXPECT_EQ(vq34(dead + " read TK101 CAPACITY_M3").code, 3);
}

TEST_F(Cli, CsvAndJsonOutput) {
    Result w = vq34(line + " write TK101 PRODUCT=LIGHT");
    EXPECT_EQ(w.code, 0);
    Result csv = vq34(line + " --csv read TK101 PRODUCT CAPACITY_M3");
    EXPECT_EQ(csv.code, 0);
    // The CSV output has a header line and one row per field in the order asked for, and PRODUCT
    // comes back as just written.
    EXPECT_EQ(csv.out, "record,field,value\nTK101,PRODUCT,LIGHT\nTK101,CAPACITY_M3,5000\n");
    Result json = vq34(line + " --json resolve TK101");
    EXPECT_EQ(json.code, 0);
    // 2097252 is 2097152, the index of server 1, plus the record number 100.
    EXPECT_EQ(json.out, "[{\"name\":\"TK101\",\"recid\":2097252,\"server\":1,\"record\":100}]\n");
    Result servers = vq34(line + " --csv servers");
    EXPECT_EQ(servers.code, 0);
    // Only a connected status is checked, not the rest of the row.
    EXPECT_NE(servers.out.find(",connected\n"), std::string::npos);
}

// Record lifecycle commands and server-formatted reads.
TEST(CliRecords, CreateCopyDescribeFormattedReadDelete) {
    if (!std::getenv("VQ34D_PATH")) setenv("VQ34D_PATH", VQ34_BINARY_DIR "/server/velquor34d", 1);
    TempDir dir;
    // A database of one definition and one record built from it, given with --db instead of the
    // demo data.
    const std::string db = dir.write("p.db",
                                     "definition TANKDEF\n"
                                     "    field LEVEL double format=8.2\n"
                                     "    field SHIFT long format=time8\n"
                                     "    field XS double occurs=2 area=T\n"
                                     "end\n"
                                     "record TANK1 TANKDEF\n"
                                     "    LEVEL = 12.5\n"
                                     "    SHIFT = 306000\n"
                                     "end\n");
    ServerProcess server;
    ASSERT_TRUE(server.start({"--loopback", "--db", db}));
    const std::string line = "-s '127.0.0.1 1 /PORT=" + std::to_string(server.port) + "' --csv ";
    Result d = vq34(line + "describe TANK1");
    EXPECT_EQ(d.code, 0);
    // XS shows its occurrence count of 2, and its empty format stays as an empty CSV column.
    EXPECT_EQ(d.out, "field,type,occurrences,format\nLEVEL,double,1,8.2\nSHIFT,long,1,time8\nXS,double,2,\n");
    EXPECT_EQ(vq34(line + "copy TANK1 TANK3").code, 0);
    Result f = vq34(line + "--formatted read TANK3 LEVEL SHIFT");
    EXPECT_EQ(f.code, 0);
    // The --formatted option uses each field's format, so 8.2 prints 12.5 as "   12.50", eight
    // wide with two decimals. TANK3 holds TANK1's values through the copy.
    EXPECT_EQ(f.out, "record,field,value\nTANK3,LEVEL,   12.50\nTANK3,SHIFT,08:30:00\n");
    Result c = vq34(line + "create TANK2 TANKDEF");
    EXPECT_EQ(c.code, 0);
    // Only the header and the start of the row are fixed, because the new identifier is not.
    EXPECT_EQ(c.out.rfind("record,recid,server\nTANK2,", 0), 0u) << c.out;
    EXPECT_EQ(vq34(line + "create TANK2 TANKDEF").code, 4) << "name taken";
    EXPECT_EQ(vq34(line + "create TANK9 TANK1").code, 4) << "not a definition";
    EXPECT_EQ(vq34(line + "create TANK9").code, 2);
    EXPECT_EQ(vq34(line + "delete TANK2").code, 0);
    EXPECT_EQ(vq34(line + "resolve TANK2").code, 4);
    // The definition still backs TANK1 and TANK3, so it cannot be deleted.
    EXPECT_EQ(vq34(line + "delete TANKDEF").code, 4) << "in use";
    EXPECT_EQ(vq34(line + "describe NO_SUCH").code, 4);
}

// Folders and lists: ls of the root and of a folder, list with a pattern in pages.
TEST(CliLists, LsAndListInPages) {
    if (!std::getenv("VQ34D_PATH")) setenv("VQ34D_PATH", VQ34_BINARY_DIR "/server/velquor34d", 1);
    TempDir dir;
    std::string text = "definition TAGDEF\n    field PV double\nend\nrecord AREA TAGDEF\nend\n";
    // Adds 25 records, TK100 to TK124, in folder AREA; OTHER follows them and is linked to AREA.
    for (int k = 0; k < 25; ++k) text += "record TK" + std::to_string(100 + k) + " TAGDEF folder=AREA\nend\n";
    text += "record OTHER TAGDEF link=AREA\nend\n";
    ServerProcess server;
    ASSERT_TRUE(server.start({"--loopback", "--db", dir.write("p.db", text)}));
    const std::string line = "-s '127.0.0.1 1 /PORT=" + std::to_string(server.port) + "' ";
    Result root = vq34(line + "--csv ls");
    // The root lists only entries outside folders, sorted by name, and OTHER appears there marked
    // as linked.
    EXPECT_EQ(root.code, 0);
    // Identifiers in file order from 2, with server index 1 (2097152).
    EXPECT_EQ(root.out, "name,recid,kind,links\nAREA,2097155,record,\nDefinitionDef,2097153,definition,\n"
                        "OTHER,2097181,record,linked\nTAGDEF,2097154,definition,\n");
    Result area = vq34(line + "--csv ls AREA");
    EXPECT_EQ(area.code, 0);
    EXPECT_NE(area.out.find("\nOTHER,"), std::string::npos);
    EXPECT_NE(area.out.find("\nTK124,"), std::string::npos);
    Result list = vq34(line + "--csv list --definition TAGDEF --name 'TK1?2' --page 1");
    EXPECT_EQ(list.code, 0);
    // The ? in the pattern matches one character, giving TK102, TK112 and TK122. Their records are
    // 6, 16 and 26 in file order, plus the server index.
    EXPECT_EQ(list.out, "name,recid\nTK102,2097158\nTK112,2097168\nTK122,2097178\n");
    Result all = vq34(line + "--csv list --page 7");
    EXPECT_EQ(all.code, 0);
    // With pages of 7 the output still holds every entry: the header, 2 definitions and 27 records
    // (AREA, the 25 tanks and OTHER).
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 1 + 2 + 27);
    // A page of 1001 is refused as a usage error, and so is --name given to read, since it is a
    // list option.
    EXPECT_EQ(vq34(line + "list --page 1001").code, 2);
    EXPECT_EQ(vq34(line + "read TK100 PV --name X").code, 2);
    EXPECT_EQ(vq34(line + "list --definition NO_SUCH").code, 4);
    EXPECT_EQ(vq34(line + "ls NO_SUCH").code, 4);
}

}  // namespace
}  // namespace vq34test

// Names, record identifiers and field tags against velquor34d: the search
// over servers, the search list, and the identifier and field-tag names.
#include <algorithm>
#include <cstring>

#include "data_fixture.h"

namespace vq34test {
namespace {

// The record numbers TK101 and TK102 are taken to have in the fixture's default data. They are
// bare numbers, so each use passes through DaEmbedServerIndex to add a server index.
constexpr int32_t kTK101 = 100, kTK102 = 101;

// Builds a database text with one definition, TankDef at identifier 12, holding the single float
// field CAPACITY_M3, followed by the given record texts. Every record from rec uses this
// definition.
std::string db(const std::string& records) {
    return "definition TankDef id=12\n    field CAPACITY_M3 float\nend\n" + records;
}
// The text of one TankDef record with CAPACITY_M3 = 1. For example, rec("ONLY23", 150) gives
// record ONLY23 with identifier 150.
std::string rec(const char* name, int id) {
    return "record " + std::string(name) + " TankDef id=" + std::to_string(id) + "\n    CAPACITY_M3 = 1\nend\n";
}

// True when proc appears anywhere in a server's list of received procedure numbers, as procs()
// returns it.
bool asked(const std::vector<int>& procs, int proc) { return std::find(procs.begin(), procs.end(), proc) != procs.end(); }

using Names = DataTest;

// Servers a, b and c start in that order, and only b and c hold ONLY23. A search that goes through
// them in order stops at b, so c must never receive call 196.
TEST_F(Names, SearchTakesTheFirstServerThatKnowsTheName) {
    int16_t a = start(12, db(rec("EVERYWHERE", 20)));
    int16_t b = start(12, db(rec("EVERYWHERE", 21) + rec("ONLY23", 150)));
    int16_t c = start(12, db(rec("EVERYWHERE", 22) + rec("ONLY23", 160)));

    EXPECT_EQ(NAME2RECID("ONLY23", 6), DaEmbedServerIndex(150, b));
    EXPECT_TRUE(asked(procs(a), 196));
    EXPECT_FALSE(asked(procs(c), 196));  // found on b: c is not asked

    // On success, DECODNAM reports in arg2 the index of the server that knew the name.
    ERRBLOCK eb{};
    int32_t id = 0, ft = 0;
    DECODNAM("ONLY23", 6, &id, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(eb.arg2, b);
    EXPECT_EQ(id, DaEmbedServerIndex(150, b));

    // For a name no server knows, the code is -3, arg1 counts the servers tried (all three here),
    // and the identifier is set to -1 rather than left alone.
    DECODNAM("NOWHERE", 7, &id, &eb);
    EXPECT_EQ(eb.code, -3);
    EXPECT_EQ(eb.arg1, 3);  // servers visited
    EXPECT_EQ(id, -1);
    EXPECT_EQ(NAME2RECID("NOWHERE", 7), -1);

    // DECODRAF takes the record name and the field name in one text of 18 characters. The record
    // resolves as in DECODNAM, and a positive field tag comes back.
    DECODRAF("ONLY23 CAPACITY_M3", 18, &id, &ft, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(id, DaEmbedServerIndex(150, b));
    EXPECT_GT(ft, 0);

    // third starts at -5, but only the code and the identifier are checked after DECON2F.
    int32_t third = -5;
    DECON2F("ONLY23 CAPACITY_M3", 18, &id, &ft, &third, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(id, DaEmbedServerIndex(150, b));

    // Every server, capacity 1: the count says three know the name.
    int32_t ids[3] = {0, 0, 0};
    // With room for one identifier, the result still counts all three servers that hold
    // EVERYWHERE. Only ids[0] is written, so ids[1] keeps its 0.
    EXPECT_EQ(DaExtNameToRecordIds("EVERYWHERE", 1, ids), 3);
    EXPECT_EQ(ids[0], DaEmbedServerIndex(20, a));
    EXPECT_EQ(ids[1], 0);
    // With room for three, each slot gets its server's record in start order, so ids[2] is record
    // 22 carrying c's index.
    EXPECT_EQ(DaExtNameToRecordIds("EVERYWHERE", 3, ids), 3);
    EXPECT_EQ(ids[2], DaEmbedServerIndex(22, c));
    // One named server: the identifier as that server gives it.
    EXPECT_EQ(DaExtNameToRecordId(c, "ONLY23"), 160);
    // a does not hold ONLY23, so the single-server lookup gives -1.
    EXPECT_EQ(DaExtNameToRecordId(a, "ONLY23"), -1);
}

TEST_F(Names, SearchListWithADisconnectedServerMakesNoCall) {
    int16_t up = start();
    ServerProcess gone;
    ASSERT_TRUE(gone.start({"--loopback"}));
    // The address line takes the port of a process that is stopped next. The server is added to
    // the table with a positive index, but nothing answers at that port.
    std::string line = "127.0.0.1 1 /PORT=" + std::to_string(gone.port);
    gone.stop();
    ERRBLOCK eb{};
    int16_t down = int16_t(DaAddServer(line.c_str(), &eb));
    ASSERT_GT(down, 0);

    int16_t list[1] = {down};
    int32_t processed = 0;
    ASSERT_EQ(DaSetSearchList(list, 1, &processed), 1);
    // The call count on up is saved so the test can show that the failed searches sent it nothing.
    size_t calls = procs(up).size();
    EXPECT_EQ(NAME2RECID("TK101", 5), -1);
    int32_t id = 0;
    DECODNAM("TK101", 5, &id, &eb);
    // The search covered only the listed, unreachable server, so arg1 is 1 and the result is the
    // not-found code -3.
    EXPECT_EQ(eb.code, -3);
    EXPECT_EQ(eb.arg1, 1);
    EXPECT_EQ(procs(up).size(), calls);

    // After the reset the search covers every server again, and TK101 is found on up.
    DaResetSearchList();
    EXPECT_EQ(NAME2RECID("TK101", 5), DaEmbedServerIndex(kTK101, up));
}

TEST_F(Names, IdentifiersAndFieldTagsBackToNames) {
    // Two servers hold the same default data. s is the first, and the second exists so that server
    // indexes matter.
    int16_t s = start();
    start();
    const int32_t tank = DaEmbedServerIndex(kTK101, s);

    // GETNAMDB takes the identifier by pointer and writes it back. A known record keeps its server
    // index, while an unknown one is set to 0.
    int32_t id = tank;
    char name[24];
    int16_t status = -1;
    ASSERT_EQ(GETNAMDB(&id, name, &status), 0);
    EXPECT_EQ(id, tank);  // given back with its server index
    EXPECT_EQ(std::string(name, 5), "TK101");
    char lname[256];
    id = tank;
    ASSERT_EQ(GETNAMDB_LNAME(&id, lname, &status), 0);
    EXPECT_EQ(std::string(lname, 24), "Tank 101 crude oil north");
    id = DaEmbedServerIndex(9999, s);
    GETNAMDB(&id, name, &status);
    EXPECT_EQ(id, 0);  // no such record: no name

    // FTNAME2FT returns 0 for an unknown field name instead of reporting an error. DECODFT gives
    // the same tag through an error block and returns 0.
    const int32_t ft = FTNAME2FT("CAPACITY_M3", 11);
    EXPECT_GT(ft, 0);
    int32_t ft2 = 0;
    ERRBLOCK eb{};
    EXPECT_EQ(DECODFT("CAPACITY_M3", 11, &ft2, &eb), 0);
    EXPECT_EQ(ft2, ft);
    EXPECT_EQ(FTNAME2FT("NO_SUCH_FIELD", 13), 0);

    char block[770];
    memset(block, 0, sizeof block);
    // GETFTDB writes the field's name at the start of block. GETNMFDB writes a text whose first 55
    // bytes contain both the record name and the field name.
    ASSERT_EQ(GETFTDB(tank, ft, block, &status), 0);
    EXPECT_EQ(std::string(block, 11), "CAPACITY_M3");
    ASSERT_EQ(GETNMFDB(tank, ft, block, &status), 0);
    EXPECT_NE(std::string(block, 55).find("TK101"), std::string::npos);
    EXPECT_NE(std::string(block, 55).find("CAPACITY_M3"), std::string::npos);

    // DEFINID returns TK101's definition, number 12, with the record's own server index.
    EXPECT_EQ(DEFINID(tank), DaEmbedServerIndex(12, s));
    EXPECT_EQ(RECIDMAX(), 301);

    int32_t fid = tank, tags[64], tail = 0;
    uint8_t bytes[64];
    char names[64 * 24];
    int16_t shorts[64];
    // GETFLDNAMS puts names in 24-byte slots, so the second field's name starts at names + 24 and
    // its tag is in tags[1]. The identifier is written back unchanged.
    ASSERT_EQ(GETFLDNAMS(&fid, 0, nullptr, 0, 0, 0, 0, 0, tags, bytes, names, shorts, &tail), 0);
    EXPECT_EQ(fid, tank);
    EXPECT_EQ(std::string(names + 24, 11), "CAPACITY_M3");
    EXPECT_EQ(tags[1], ft);

    const char* list[3] = {"TK101", "NOPE", "TK102"};
    int32_t ids[3] = {0, 0, 0};
    // Each name is resolved on its own: a miss puts -1 in its slot, and the names after it are
    // still resolved.
    NAMES2RECIDS(3, list, ids);
    EXPECT_EQ(ids[0], DaEmbedServerIndex(kTK101, s));
    EXPECT_EQ(ids[1], -1);
    EXPECT_EQ(ids[2], DaEmbedServerIndex(kTK102, s));

    // The frame: a server index that names no server.
    EXPECT_EQ(DEFINID(DaEmbedServerIndex(kTK101, 77)), 0);
    // Index 77 names no started server, so DEFINID gives 0 and GETFTDB returns -1001.
    EXPECT_EQ(GETFTDB(DaEmbedServerIndex(kTK101, 77), ft, block, &status), -1001);
}

TEST_F(Names, AliasesHistoryIdentifiersAndIdentifierChanges) {
    start();
    int16_t s = start();
    ERRBLOCK eb{};
    int32_t id = 0, id2 = 0;
    int16_t only[1] = {s};
    int32_t processed = 0;
    // The list holds only s, so the alias lookup must report s in arg2 even though the first
    // server also holds TK101.
    ASSERT_EQ(DaSetSearchList(only, 1, &processed), 1);
    DECODALIASNAM("TK101", 5, &id, &id2, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(eb.arg2, s);
    EXPECT_EQ(id, DaEmbedServerIndex(kTK101, s));
    DaResetSearchList();

    // The history identifier goes to the default server (the first one).
    int32_t hv = -1;
    // hv and h16 are outputs that are not checked. DECODEH34ID takes the bare number kTK101 and
    // returns it with index 1, the first server started.
    int16_t h16 = -1;
    DECODEH34ID(kTK101, &id, &hv, &h16, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(id, DaEmbedServerIndex(kTK101, 1));

    // CHRECID on server s: the second identifier's index is not sent.
    ERRBLOCK* back = CHRECID(DaEmbedServerIndex(kTK102, s), DaEmbedServerIndex(500, s), &eb);
    // CHRECID returns the error block pointer it was given.
    EXPECT_EQ(back, &eb);
    ASSERT_EQ(eb.code, 0);
    // Call 111 recorded arg2 as a bare 500 with no index bits, and afterwards TK102 answers to 500
    // on s.
    EXPECT_EQ(recorded(s, 111, "arg2"), "500");
    EXPECT_EQ(DaExtNameToRecordId(s, "TK102"), 500);
    // A negative second identifier is no record number: it is sent as given.
    CHRECID(DaEmbedServerIndex(kTK102, s), -1, &eb);
    EXPECT_EQ(recorded(s, 111, "arg2"), "-1");
}

}  // namespace
}  // namespace vq34test

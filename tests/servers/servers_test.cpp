// Server table, selection, search lists, enumeration, start and stop counting
// and reference counting. Servers are added with a host on which nothing
// listens, so every add takes the "added but not connected" path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "servers/server.h"
#include "servers/table_internal.h"
#include "table_fixture.h"
#include "test_support.h"

using namespace vq34;
using vq34test::put_server;

namespace {

// A configuration line for a server that cannot be reached.
std::string line(const std::string& options = "", int group = 1) {
    // Loopback port 1, where nothing listens, with group 1 by default. Extra options are appended
    // after the port.
    return "127.0.0.1 " + std::to_string(group) + " /PORT=1 " + options;
}

class TableTest : public vq34test::TableTest {};

TEST_F(TableTest, AddAssignsIndexes) {
    // The block starts at -1 so the test can see that a successful add writes 0 into code and
    // arg1.
    ERRBLOCK eb{-1, -1, -1};
    EXPECT_EQ(DaAddServer(line().c_str(), &eb), 1);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(eb.arg1, 0);
    // An explicit /SERVERINDEX is used as given. The next automatic index is the highest plus one
    // (7, then 8), not the free slot at 2.
    EXPECT_EQ(DaAddServer(line("/SERVERINDEX=7").c_str(), &eb), 7);
    EXPECT_EQ(DaAddServer(line().c_str(), &eb), 8) << "highest index + 1";
    // /NODE= also sets the index, and the error block may be null.
    EXPECT_EQ(DaAddServer(line("/NODE=4").c_str(), nullptr), 4);
    EXPECT_EQ(table_count(), 4);
    EXPECT_EQ(table_low_index(), 1);
    EXPECT_EQ(table_high_index(), 8);
    int16_t list[8] = {};
    // Without an explicit search list, every index is returned in ascending order.
    EXPECT_EQ(DaGetSearchList(list, 8), 4);
    EXPECT_EQ(std::vector<int16_t>(list, list + 4), (std::vector<int16_t>{1, 4, 7, 8})) << "ordered by index";

    DaServer* s = server_lookup(7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state.load(), DA_STATE_NOT_CONNECTED) << "unreachable: added, not connected";
    server_release(s);
}

TEST_F(TableTest, AddRefusals) {
    // An alias may contain a space. The refusals below test it with other case and spacing.
    ASSERT_EQ(DaAddServer(line("/SERVERINDEX=3 /ALIAS=Tank Farm").c_str(), nullptr), 3);
    struct Case {
        std::string text;
        int16_t code;
        int32_t arg1, arg2;
    } cases[] = {
        {line("/SERVERINDEX=3"), DA_SERVER_INDEX_IN_USE, 3, 0},
        {line("/alias=tank farm"), DA_ALIAS_IN_USE, 3, 0},
        {line("/ALIAS=  TANK FARM"), DA_ALIAS_IN_USE, 3, 0},
        {"", DA_NO_HOST_NAME, 0, 0},
        {"127.0.0.1", DA_NO_GROUP_NUMBER, 0, 0},
        {line("/ALIAS=" + std::string(129, 'a')), DA_INVALID_ALIAS, 0, 0},
        {line("/SERVERINDEX=1024"), DA_SERVER_INDEX_RANGE, 1, 1023},
        {"127.0.0.1 5 /FATAL /PORT=1", DA_CONNECTION_FATAL, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting with nonzero values shows that each refusal overwrites the block.
        ERRBLOCK eb{1, 99, 99};
        EXPECT_EQ(DaAddServer(c.text.c_str(), &eb), 0) << c.text;
        EXPECT_EQ(eb.code, c.code) << c.text;
        // For these three codes, arg1 and arg2 are not checked.
        if (c.code != DA_INVALID_ALIAS && c.code != DA_NO_HOST_NAME && c.code != DA_NO_GROUP_NUMBER) {
            EXPECT_EQ(eb.arg1, c.arg1) << c.text;
            EXPECT_EQ(eb.arg2, c.arg2) << c.text;
        }
    }
    EXPECT_EQ(DaAddServer(nullptr, nullptr), 0);
    // 128 characters is the longest alias accepted. The index is 4, one above the only entry, 3.
    EXPECT_EQ(DaAddServer(("127.0.0.1 1 /ALIAS=" + std::string(128, 'b')).c_str(), nullptr), 4);
    EXPECT_EQ(table_count(), 2) << "refused lines leave the table as it was";
    EXPECT_EQ(server_live_count(), 2) << "refused entries are freed";
    // The index space is full at 1023.
    EXPECT_EQ(DaAddServer(line("/SERVERINDEX=1023").c_str(), nullptr), 1023);
    ERRBLOCK eb{};
    EXPECT_EQ(DaAddServer(line().c_str(), &eb), 0);
    EXPECT_EQ(eb.code, DA_SERVER_INDEX_RANGE);
}

TEST_F(TableTest, AddKeepsThePreviousDefault) {
    ASSERT_EQ(DaAddServer(line("/SERVERINDEX=2").c_str(), nullptr), 2);
    EXPECT_EQ(GET_DEFAULT_NODE(), 2) << "the first server added becomes the default";
    ASSERT_EQ(DaAddServer(line("/SERVERINDEX=5").c_str(), nullptr), 5);
    EXPECT_EQ(GET_DEFAULT_NODE(), 2);
    EXPECT_EQ(GET_CURRENT_NODE(), 2);
    // A thread that never chose a default uses the table's first entry, and
    // adding a server does not change that.
    int16_t other_default = -1, other_current = -1;
    // A new thread has no default of its own, yet it sees 2 as both default and current, even
    // after its own add of 9.
    std::thread([&] {
        if (DaAddServer(line("/SERVERINDEX=9").c_str(), nullptr) == 9) {
            other_default = GET_DEFAULT_NODE();
            other_current = GET_CURRENT_NODE();
        }
    }).join();
    EXPECT_EQ(other_default, 2);
    EXPECT_EQ(other_current, 2);
}

TEST_F(TableTest, SelectionCalls) {
    put_server(2, DA_STATE_CONNECTED, "plant-a", 1, "EAST");
    put_server(6, DA_STATE_NOT_CONNECTED, "plant-b", 2, "");
    ERRBLOCK eb{-1, -1, -1};

    // 65535 leaves the current server as it is. 65534 makes the default current. An unknown index
    // returns 0.
    EXPECT_EQ(DaSetCurrentServer(65535), 1);
    EXPECT_EQ(GET_CURRENT_NODE(), 0) << "65535 changes nothing";
    EXPECT_EQ(DaSetCurrentServer(65534), 1);
    EXPECT_EQ(GET_CURRENT_NODE(), 2) << "65534: the default (lowest) becomes current";
    EXPECT_EQ(DaSetCurrentServer(6), 1);
    EXPECT_EQ(GET_CURRENT_NODE(), 6);
    EXPECT_EQ(DaSetCurrentServer(9), 0);

    // Unknown index: returns 0, and the code stays 0.
    EXPECT_EQ(DaSetDefaultServer(9, &eb), 0);
    EXPECT_EQ(eb.code, 0);
    // A server that is not connected can still become the default. The call succeeds but reports
    // DA_SERVER_DOWN with the index in arg1.
    EXPECT_EQ(DaSetDefaultServer(6, &eb), 1);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, 6);
    EXPECT_EQ(GET_DEFAULT_NODE(), 6);
    EXPECT_EQ(DaDisableServer(2), 1);
    // A disabled server is likewise accepted as the default, with DA_SERVER_DISABLED reported.
    EXPECT_EQ(DaSetDefaultServer(2, &eb), 1);
    EXPECT_EQ(eb.code, DA_SERVER_DISABLED);
    EXPECT_EQ(DaEnableServer(2), 1);
    EXPECT_EQ(DaEnableServer(3), 0);
    EXPECT_EQ(DaDisableServer(3), 0);
    // SET_DEFAULT_NODE returns 1 even for the unknown index 9, unlike DaSetDefaultServer.
    EXPECT_EQ(SET_DEFAULT_NODE(9, &eb), 1);
    EXPECT_EQ(SET_DEFAULT_NODE(2, &eb), 1);
    EXPECT_EQ(eb.code, 0);

    char alias[129];
    // The buffer is 129 bytes: up to 128 alias characters plus the terminator. The call returns
    // the buffer it filled.
    EXPECT_EQ(GET_DEFAULT_ALIAS(alias), alias);
    EXPECT_STREQ(alias, "EAST");
    // Alias matching ignores case and surrounding spaces, so " east " finds EAST.
    EXPECT_EQ(SET_DEFAULT_ALIAS(" east "), 1);
    EXPECT_EQ(SET_DEFAULT_ALIAS("west"), 0);
    EXPECT_EQ(SET_DEFAULT_ALIAS(nullptr), 0);
    EXPECT_EQ(GET_DEFAULT_ALIAS(nullptr), nullptr);
    EXPECT_EQ(DaLookupAlias("EaSt"), 2);
    EXPECT_EQ(DaLookupAlias(""), 0);
    // 129 characters is longer than any alias can be, so there is no match.
    EXPECT_EQ(DaLookupAlias(std::string(129, 'E').c_str()), 0);
    EXPECT_EQ(DaLookupAlias(nullptr), 0);

    int16_t status = -1;
    DaGetAliasByServerId(2, alias, &status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(alias, "EAST");
    DaGetAliasByServerId(4, alias, &status);
    // An unknown index gives status 3 and an empty alias. Null output pointers are tolerated.
    EXPECT_EQ(status, 3);
    EXPECT_STREQ(alias, "");
    DaGetAliasByServerId(4, nullptr, nullptr);
}

TEST_F(TableTest, SelectServer) {
    put_server(2, DA_STATE_CONNECTED);
    ERRBLOCK eb{-1, -1, -1};
    // The error code is both returned and stored in the block, with arg1 0 for an unknown index.
    EXPECT_EQ(DaSelectServer(3, &eb), DA_INVALID_SERVER_INDEX);
    EXPECT_EQ(eb.code, DA_INVALID_SERVER_INDEX);
    EXPECT_EQ(eb.arg1, 0);

    EXPECT_EQ(DaSelectServer(2, &eb), 0);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(eb.arg1, 2);
    int16_t list[4] = {};
    // A successful select also makes the search list just that server.
    EXPECT_EQ(DaGetSearchList(list, 4), 1);
    EXPECT_EQ(list[0], 2);

    // Not reachable: the connection attempt fails and leaves state 0.
    int idx = DaAddServer(line("/SERVERINDEX=9").c_str(), nullptr);
    ASSERT_EQ(idx, 9);
    // Selecting tries to connect. The attempt fails, and the entry stays in the not-connected
    // state.
    EXPECT_EQ(DaSelectServer(9, &eb), DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, 9);
    DaServer* s = server_lookup(9);
    EXPECT_EQ(s->state.load(), DA_STATE_NOT_CONNECTED);
    server_release(s);
    DaDisableServer(2);
    EXPECT_EQ(DaSelectServer(2, nullptr), DA_SERVER_DISABLED);
}

TEST_F(TableTest, SearchLists) {
    put_server(1, DA_STATE_CONNECTED);
    put_server(4, DA_STATE_CONNECTED);
    put_server(6, DA_STATE_CONNECTED);
    int16_t good[] = {6, 1};
    int32_t processed = -1;
    EXPECT_EQ(DaSetSearchList(good, 2, &processed), 1);
    EXPECT_EQ(processed, 2);
    int16_t bad[] = {4, 5, 6};
    EXPECT_EQ(DaSetSearchList(bad, 3, &processed), 0);
    // Setting stops at 5, the second entry, and that entry is counted. The old list {6, 1} stays,
    // as out[0] == 6 shows below.
    EXPECT_EQ(processed, 2) << "the failing index counts";
    int16_t out[3] = {};
    // Copies only as many entries as fit but returns the full length. out[1] is left untouched at
    // 0.
    EXPECT_EQ(DaGetSearchList(out, 1), 2) << "the list's length, even above the capacity";
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(DaGetSearchList(nullptr, 0), 2);
    EXPECT_EQ(DaSetSearchList(nullptr, 2, &processed), 0);
    EXPECT_EQ(DaSetSearchList(good, -1, nullptr), 0);
    DaResetSearchList();
    // Reset goes back to every server in ascending order.
    EXPECT_EQ(DaGetSearchList(out, 3), 3);
    EXPECT_EQ(std::vector<int16_t>(out, out + 3), (std::vector<int16_t>{1, 4, 6}));
}

TEST_F(TableTest, ServerInfoByMask) {
    DaServer* s = put_server(3, DA_STATE_CONNECTED, "plant-a.example.com", 10014, "NORTH");
    std::strcpy(s->service, "vq34");
    s->port = 2000;
    s->report[0] = -1;
    s->report[1] = 7;
    s->report[2] = 8;
    put_server(5, DA_STATE_NOT_CONNECTED, "plant-b");

    DA_SERVER_INFO info;
    // The 0x5A fill shows which fields the call writes.
    std::memset(&info, 0x5A, sizeof info);
    info.size = sizeof info;
    // With mask 0, every part checked below is filled, and the mask field itself is left as the
    // caller set it.
    info.mask = 0;
    ASSERT_EQ(DaGetServerInfo(3, &info), 1);
    EXPECT_EQ(info.mask, 0) << "the caller's";
    EXPECT_EQ(info.server_index, 3);
    EXPECT_STREQ(info.identity.host_name, "plant-a.example.com");
    EXPECT_STREQ(info.identity.service_name, "vq34");
    EXPECT_EQ(info.identity.port, 2000);
    EXPECT_EQ(info.identity.group, 10014);
    EXPECT_EQ(info.identity.alias[0], 0) << "only host, service, port and group";
    EXPECT_STREQ(info.host_name, "plant-a.example.com");
    EXPECT_STREQ(info.alias, "NORTH");
    // In the info record a connected server has state 1 and a not-connected one state 2. word1 to
    // word3 come from report[0] to report[2].
    EXPECT_EQ(info.state, 1);
    EXPECT_EQ(info.word1, -1);
    EXPECT_EQ(info.word2, 7);
    EXPECT_EQ(info.word3, 8);

    std::memset(&info, 0x5A, sizeof info);
    info.mask = DA_INFO_HOST | DA_INFO_STATE;
    ASSERT_EQ(DaGetServerInfo(5, &info), 1);
    EXPECT_STREQ(info.host_name, "plant-b");
    EXPECT_EQ(info.state, 2);
    EXPECT_EQ(static_cast<unsigned char>(info.alias[0]), 0x5A) << "parts not asked for are left alone";
    EXPECT_EQ(info.word1, 0x5A5A5A5A);

    info.mask = DA_INFO_ALL;
    // The special selectors resolve to the default or current server. There is no current server
    // until one is set.
    EXPECT_EQ(DaGetServerInfo(DA_INFO_DEFAULT_SERVER, &info), 1);
    EXPECT_EQ(info.server_index, 3);
    EXPECT_EQ(DaGetServerInfo(DA_INFO_CURRENT_SERVER, &info), 0) << "no current server yet";
    DaSetCurrentServer(5);
    EXPECT_EQ(DaGetServerInfo(DA_INFO_CURRENT_SERVER, &info), 1);
    EXPECT_EQ(info.server_index, 5);
    // Unknown index or null info: returns 0.
    EXPECT_EQ(DaGetServerInfo(4, &info), 0);
    EXPECT_EQ(DaGetServerInfo(3, nullptr), 0);
}

struct Visit {
    std::vector<int> indexes, current, defaults;
    // The callback returns false once this many visits are recorded, which ends the enumeration.
    int stop_after = 100;
};

int32_t record_visit(DA_SERVER_INFO* info, void* user) {
    auto* v = static_cast<Visit*>(user);
    v->indexes.push_back(info->server_index);
    v->current.push_back(GET_CURRENT_NODE());
    v->defaults.push_back(GET_DEFAULT_NODE());
    return static_cast<int>(v->indexes.size()) < v->stop_after;
}

TEST_F(TableTest, EnumerationAndLists) {
    put_server(2, DA_STATE_CONNECTED, "a");
    put_server(3, DA_STATE_NOT_CONNECTED, "b");
    put_server(9, DA_STATE_CONNECTED, "c");
    DaSetDefaultServer(9, nullptr);
    DaSetCurrentServer(3);

    Visit v;
    // Returns the number of servers visited.
    EXPECT_EQ(DaEnumServers(0, record_visit, &v), 3);
    EXPECT_EQ(v.indexes, (std::vector<int>{2, 3, 9}));
    // During each callback, the visited server is both current and default. Both are restored
    // afterwards.
    EXPECT_EQ(v.current, v.indexes) << "the visited server is current during the callback";
    EXPECT_EQ(v.defaults, v.indexes);
    EXPECT_EQ(GET_CURRENT_NODE(), 3) << "restored";
    EXPECT_EQ(GET_DEFAULT_NODE(), 9) << "restored";

    Visit stop;
    stop.stop_after = 2;
    EXPECT_EQ(DaEnumServers(0, record_visit, &stop), 2);
    // A null callback visits nothing and returns 0.
    EXPECT_EQ(DaEnumServers(0, nullptr, nullptr), 0);

    int16_t only[] = {9, 2};
    ASSERT_EQ(DaSetSearchList(only, 2, nullptr), 1);
    Visit listed;
    DaEnumServers(0, record_visit, &listed);
    // An active search list sets which servers are visited and in what order.
    EXPECT_EQ(listed.indexes, (std::vector<int>{9, 2})) << "the search list, in its order";
    DaResetSearchList();

    DA_SERVER_INFO list[2];
    // Fills at most capacity records, in index order. A zero capacity or null array returns 0.
    EXPECT_EQ(DaGetServerList(DA_INFO_HOST, list, 2), 2);
    EXPECT_EQ(list[0].server_index, 2);
    EXPECT_STREQ(list[1].host_name, "b");
    EXPECT_EQ(DaGetServerList(0, list, 0), 0);
    EXPECT_EQ(DaGetServerList(0, nullptr, 5), 0);

    DA_SERVER_SUMMARY* sum = nullptr;
    int16_t count = -1;
    ASSERT_EQ(DaGetServersSummary(&sum, &count), 1);
    ASSERT_EQ(count, 3);
    // Each summary record carries its own size, 104 here.
    EXPECT_EQ(sum[0].size, 104);
    EXPECT_EQ(sum[0].server_index, 2);
    EXPECT_STREQ(sum[0].host_name, "a");
    // The summary tries a round trip, which fails without a connection, giving state 2 and 0 ms.
    EXPECT_EQ(sum[0].state, 2) << "the round trip fails without a connection";
    EXPECT_EQ(sum[1].state, 2);
    EXPECT_EQ(sum[1].round_trip_ms, 0);
    // roles marks the current and default servers. Server 2 is neither.
    EXPECT_EQ(sum[1].roles, DA_ROLE_CURRENT);
    EXPECT_EQ(sum[2].roles, DA_ROLE_DEFAULT);
    EXPECT_EQ(sum[0].roles, 0);
    DaFree(sum);
    EXPECT_EQ(DaGetServersSummary(nullptr, &count), 0);
    vq34test::reset_library_state();
    ASSERT_EQ(DaGetServersSummary(&sum, &count), 1);
    EXPECT_EQ(count, 0);
    // An empty table is still success, with count 0 and a null array, so there is nothing to free.
    EXPECT_EQ(sum, nullptr);
}

TEST_F(TableTest, IdentityRecords) {
    DA_SERVER_ID id;
    std::memset(&id, 0, sizeof id);
    std::strcpy(id.host_name, "127.0.0.1");
    id.group = 12;
    id.port = 1;
    // The stored alias keeps all 128 characters, upper-cased, as checked below.
    std::memset(id.alias, 'q', sizeof id.alias);  // 128 characters, no terminator
    std::strcpy(id.gmt_offset, "0 01:00:00");
    // Option bits map to log flags: NOMSG to kLogErrors, STDERR to kLogStderr. opt_t becomes
    // call_timeout and opt_server_index the index.
    id.option_bits = DA_OPT_NOMSG | DA_OPT_STDERR;
    id.opt_t = 45;
    id.opt_server_index = 17;
    ERRBLOCK eb{-1, -1, -1};
    EXPECT_EQ(DaAddServerById(&id, 0, &eb), 17);
    EXPECT_EQ(eb.code, 0);
    DaServer* s = server_lookup(17);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->alias), std::string(128, 'Q'));
    EXPECT_EQ(s->group, 12);
    EXPECT_EQ(s->port, 1);
    EXPECT_EQ(s->call_timeout, 45);
    EXPECT_EQ(s->log_flags, kLogErrors | kLogStderr);
    server_release(s);

    DA_SERVER_ID same;
    std::memset(&same, 0, sizeof same);
    std::strcpy(same.host_name, "127.0.0.1");
    same.group = 12;
    EXPECT_EQ(DaLookupServerId(&same), 17);
    // Same host and group finds the existing entry unless the add is forced, in which case the
    // next index, 18, is used.
    EXPECT_EQ(DaAddServerById(&same, 0, &eb), 17) << "an existing identity is returned";
    EXPECT_EQ(table_count(), 1);
    EXPECT_EQ(DaAddServerById(&same, 1, &eb), 18) << "forced: added again";

    struct Case {
        const char* host_a;
        int32_t group_a;
        const char* host_b;
        int32_t group_b;
        int32_t equal;
    } cases[] = {
        {"h", 1, "h", 1, 1}, {"h", 1, "H", 1, 0}, {"h", 1, "h", 2, 0}, {"h.x", 0, "h", 0, 0}, {"", 0, "", 0, 1},
    };
    for (const Case& c : cases) {
        DA_SERVER_ID a{}, b{};
        std::strcpy(a.host_name, c.host_a);
        std::strcpy(b.host_name, c.host_b);
        a.group = c.group_a;
        b.group = c.group_b;
        EXPECT_EQ(DaCompareServerIds(&a, &b), c.equal) << c.host_a << " " << c.host_b;
    }
    EXPECT_EQ(DaCompareServerIds(nullptr, &same), 0);
    EXPECT_EQ(DaLookupServerId(nullptr), 0);
    EXPECT_EQ(DaAddServerById(nullptr, 0, &eb), 0);
    EXPECT_NE(eb.code, 0);
}

// Text fields of an identity record cannot smuggle options into the line that
// is built from them: a "/" in the alias would otherwise start a new option.
TEST_F(TableTest, IdentityFieldsThatWouldChangeTheLineAreRefused) {
    struct Case {
        const char* host;
        const char* service;
        int32_t group;
        const char* alias;
        const char* gmt;
        int16_t code;
    } cases[] = {
        {"127.0.0.1", "", 3, "PLANT /SERVERINDEX=900", "", DA_INVALID_ALIAS},
        {"127.0.0.1 /PORT=7", "", 3, "", "", DA_CONFIG_LINE_ERROR},
        {"127.0.0.1,9", "", 3, "", "", DA_CONFIG_LINE_ERROR},
        {"127.0.0.1", "rpc /NOLOG", 0, "", "", DA_INVALID_SERVICE_NAME},
        {"127.0.0.1", "", 3, "", "1 00:00:00/FATAL", DA_CONFIG_LINE_ERROR},
    };
    for (const Case& c : cases) {
        DA_SERVER_ID id{};
        std::strcpy(id.host_name, c.host);
        std::strcpy(id.service_name, c.service);
        id.group = c.group;
        std::strcpy(id.alias, c.alias);
        std::strcpy(id.gmt_offset, c.gmt);
        ERRBLOCK eb{};
        EXPECT_EQ(DaAddServerById(&id, 1, &eb), 0) << c.host << "|" << c.service << "|" << c.alias;
        EXPECT_EQ(eb.code, c.code) << c.host << "|" << c.service << "|" << c.alias;
    }
    EXPECT_EQ(table_count(), 0);

    DA_SERVER_ID spaced{};
    std::strcpy(spaced.host_name, "127.0.0.1");
    spaced.group = 3;
    std::strcpy(spaced.alias, "north plant");
    ERRBLOCK eb{};
    // A space alone is accepted in an alias, and lookup is case-insensitive.
    EXPECT_EQ(DaAddServerById(&spaced, 1, &eb), 1) << "an alias with a space is still fine";
    EXPECT_EQ(DaLookupAlias("NORTH PLANT"), 1);
}

TEST_F(TableTest, StartAndStopCounting) {
    // TARVOKRPC points to a file that does not exist, so initialising loads no servers.
    vq34test::ScopedEnv no_file("TARVOKRPC", "/nonexistent/velquor34.cfg");
    ASSERT_EQ(DaGetReferenceCount(), 0);
    // Releasing at count 0 returns 0, yet shutdown still reports 1.
    EXPECT_EQ(DaRelease(), 0) << "nothing started";
    EXPECT_EQ(DaShutdown(), 1);
    EXPECT_EQ(DaGetReferenceCount(), 0);

    EXPECT_EQ(DaInitialize(1), 1) << "a missing configuration file is success";
    EXPECT_TRUE(library_initialised());
    EXPECT_EQ(DaInitialize(0), 1);
    // Every initialise call adds one to the count, whatever its argument.
    EXPECT_EQ(DaGetReferenceCount(), 2);
    ASSERT_EQ(DaAddServer(line().c_str(), nullptr), 1);
    // Release returns the remaining count. The table lives until it reaches 0.
    EXPECT_EQ(DaRelease(), 1);
    EXPECT_TRUE(library_initialised());
    EXPECT_EQ(table_count(), 1) << "still running";
    EXPECT_EQ(DaRelease(), 0);
    EXPECT_FALSE(library_initialised());
    EXPECT_EQ(table_count(), 0) << "the last stop clears the table";
    EXPECT_EQ(server_live_count(), 0);

    EXPECT_EQ(INISETC(), 1);
    // The 7 and 6000 given here become the default program version and the client version.
    EXPECT_EQ(DaInitializeSpecifiedServer(0, 7, 6000), 1);
    EXPECT_EQ(library_default_version(), 7);
    EXPECT_EQ(library_client_version(), 6000);
    ASSERT_EQ(DaAddServer(line().c_str(), nullptr), 1);
    DaServer* s = server_lookup(1);
    EXPECT_EQ(s->version, 7) << "new entries take the default program version";
    server_release(s);
    EXPECT_EQ(ENDSETC(), 1);
    EXPECT_EQ(DaGetReferenceCount(), 1);
    EXPECT_EQ(DaShutdown(), 1);
    EXPECT_EQ(DaGetReferenceCount(), 0);
    // Sets the library versions back to 5 and 5001.
    library_set_versions(5, 5001);
}

TEST_F(TableTest, ConfigurationFileAtFirstStart) {
    vq34test::TempDir dir;
    // Comment lines, blank lines and leading spaces are skipped, so two servers load.
    std::string path = dir.write("servers.cfg", "# plant\n\n  127.0.0.1 1 /PORT=1 /ALIAS=one\n127.0.0.1 2 /PORT=1\n");
    vq34test::ScopedEnv env("TARVOKRPC", path.c_str());
    ASSERT_EQ(DaInitialize(1), 1);
    EXPECT_EQ(table_count(), 2);
    EXPECT_EQ(DaLookupAlias("ONE"), 1);
    DaShutdown();
    std::string bad = dir.write("bad.cfg", "127.0.0.1 1 /PORT=1\n127.0.0.1\n");
    vq34test::ScopedEnv env2("TARVOKRPC", bad.c_str());
    // The second line lacks a group, so the whole file fails and even its valid first line is not
    // kept. The start is still counted.
    EXPECT_EQ(DaInitialize(1), 0);
    EXPECT_EQ(DaGetReferenceCount(), 1) << "counted even when the file fails";
    EXPECT_EQ(table_count(), 0);
    DaShutdown();
}

TEST_F(TableTest, RemovedEntryLivesUntilItsLastHolderLetsGo) {
    put_server(4, DA_STATE_CONNECTED);
    std::atomic<int> phase{0};
    std::thread holder([&] {
        // Becoming default and search-list member gives this thread references to entry 4.
        DaSetDefaultServer(4, nullptr);  // the thread's slots hold references
        int16_t one[] = {4};
        DaSetSearchList(one, 1, nullptr);
        phase = 1;
        while (phase.load() != 2) std::this_thread::yield();
        EXPECT_EQ(GET_DEFAULT_NODE(), 4) << "the removed entry is still this thread's default";
        // The thread ends here: its slots and search list are given back.
    });
    while (phase.load() != 1) std::this_thread::yield();
    // Clearing removes the entry from the table and its alias lookups, but it stays alive while
    // the other thread holds references.
    table_clear();
    EXPECT_EQ(table_count(), 0);
    EXPECT_EQ(DaLookupAlias("X"), 0);
    EXPECT_EQ(server_live_count(), 1) << "still referenced by the other thread";
    phase = 2;
    holder.join();
    EXPECT_EQ(server_live_count(), 0) << "freed when the thread ended";
}

TEST_F(TableTest, ThreadExitDropsItsReferences) {
    put_server(1, DA_STATE_CONNECTED);
    put_server(2, DA_STATE_CONNECTED);
    DaServer* s = server_lookup(2);
    // Our own lookup is part of base and is given back at the end.
    const int32_t base = s->refcount.load();
    std::thread([&] {
        int16_t both[] = {1, 2, 2};
        DaSetSearchList(both, 3, nullptr);
        DaSetDefaultServer(2, nullptr);
        // Each reference the thread holds on entry 2, including the duplicate search-list entry,
        // counts separately, and all four are dropped when the thread exits.
        EXPECT_EQ(s->refcount.load(), base + 4);
    }).join();
    EXPECT_EQ(s->refcount.load(), base);
    server_release(s);
}

}  // namespace

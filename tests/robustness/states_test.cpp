// Every call of the server table, connections, identity, messages and the
// database calls with hostile arguments, in each state of the library: never
// started, started without servers, with a server nobody answers for, with a
// connected velquor34d, and after the last shutdown.
#include <cstring>
#include <map>
#include <memory>

#include "data_calls.h"
#include "server_process.h"
#include "test_support.h"

using namespace vq34sweep;

namespace {

// Results the calls without an error block give on failure.
bool failure_result(const std::string& name, int32_t r) {
    // Maps each call name that has no error block to a check of whether its result means failure;
    // for example DECODFT fails on any negative result, while INSOCCS fails on anything but 0. The
    // map is static, so it is built once per process.
    static const std::map<std::string, std::function<bool(int32_t)>> table = {
        {"NAME2RECID", [](int32_t v) { return v == -1; }},
        {"DaExtNameToRecordId", [](int32_t v) { return v == -1; }},
        {"DaExtNameToRecordIds", [](int32_t v) { return v == 0; }},
        {"DEFINID", [](int32_t v) { return v == 0; }},
        {"RECIDMAX", [](int32_t v) { return v == 0; }},
        {"FTNAME2FT", [](int32_t v) { return v == 0; }},
        {"DECODFT", [](int32_t v) { return v < 0; }},
        {"MWDBOCCS", [](int32_t v) { return v < 0; }},
        {"INSOCCS", [](int32_t v) { return v != 0; }},
    };
    auto it = table.find(name);
    if (it != table.end()) return it->second(r);
    // rfind with position 0 is a prefix test: "GETNAMDB" matches and any nonzero result counts as
    // failure. A name that is neither in the table nor starts with GET gives true, so only its
    // error block is judged.
    if (name.rfind("GET", 0) == 0) return r != 0;  // the name-block calls: 0 is success
    return true;                                 // no result
}

// Value-list calls that do nothing for a count below 1 (MWDBVALS clears the
// error block first, the others leave it as it was).
bool does_nothing(const Outcome& o) {
    const std::string n = o.call.name;
    // Only a count below 1 on one of these three names qualifies. For such calls expect_refused
    // accepts an untouched or zeroed error block and skips the result check.
    return o.pat.count < 1 && (n == "WDBVALS" || n == "MRDBVALS" || n == "MWDBVALS");
}

// Every pattern is unsound in some argument, or no server can serve: every
// call reports a failure. (With a null error block nothing is reported; the
// call must merely come back.)
void expect_refused(const Outcome& o) {
    // The code is judged only when the call has an error block and the pattern passed a non-null
    // one; with a null block there is nowhere for a code to go.
    if (o.call.has_eb && o.eb_given) {
        if (does_nothing(o)) {
            // marked().code means the block was left untouched and 0 means it was cleared; either
            // passes for these no-op calls.
            EXPECT_TRUE(o.eb.code == marked().code || o.eb.code == 0) << o.eb.code;
        } else {
            // Every other refused call must leave a negative code, so a block left at the marked
            // value fails here.
            EXPECT_LT(o.eb.code, 0);
        }
    }
    // The result is checked even when no error block was given, because for most calls the result
    // is the only sign of failure left.
    if (!does_nothing(o)) { EXPECT_TRUE(failure_result(o.call.name, o.ret)) << "result " << o.ret; }
}

// Hostile arguments for the calls of the server table, selection, enumeration,
// connections, identity and messages; `known` is an index that exists (0: none).
std::vector<Row> table_rows(int16_t known) {
    std::vector<Row> rows;
    // Every one of these indexes must name no server in each state the rows run in; the alias call
    // below relies on that by expecting status 3 for each of them.
    const int16_t bad_indexes[] = {0, -1, 1023, 1024, INT16_MIN, INT16_MAX, -3};
    for (int16_t ix : bad_indexes) {
        // The index goes into the row name, so a failure report shows which index broke.
        const std::string s = " index " + std::to_string(ix);
        rows.push_back({"DaGetAliasByServerId" + s, [ix] {
                            Field alias(129);
                            // The status starts at 7, a value the call is not expected to return,
                            // so a call that never writes it fails the check.
                            int16_t st = 7;
                            DaGetAliasByServerId(ix, alias.p(), &st);
                            EXPECT_EQ(st, 3);
                            // The calls with a null alias buffer or a null status pointer are only
                            // required to return.
                            DaGetAliasByServerId(ix, nullptr, &st);
                            DaGetAliasByServerId(ix, alias.p(), nullptr);
                        }});
        rows.push_back({"DaEnableServer" + s, [ix] { EXPECT_EQ(DaEnableServer(ix), 0); }});
        rows.push_back({"DaDisableServer" + s, [ix] { EXPECT_EQ(DaDisableServer(ix), 0); }});
        rows.push_back({"DaSetDefaultServer" + s, [ix] {
                            ERRBLOCK eb = marked();
                            // This call is expected to return 0 for an unknown index whether or
                            // not an error block is given.
                            EXPECT_EQ(DaSetDefaultServer(ix, &eb), 0);
                            EXPECT_EQ(DaSetDefaultServer(ix, nullptr), 0);
                        }});
        rows.push_back({"SET_DEFAULT_NODE" + s, [ix] {
                            ERRBLOCK eb = marked();
                            // Unlike DaSetDefaultServer, this call is expected to return 1 for the
                            // same indexes; the null-block call only has to return.
                            EXPECT_EQ(SET_DEFAULT_NODE(ix, &eb), 1);
                            SET_DEFAULT_NODE(ix, nullptr);
                        }});
        rows.push_back({"DaSelectServer" + s, [ix] {
                            ERRBLOCK eb = marked();
                            int32_t r = DaSelectServer(ix, &eb);
                            EXPECT_LT(r, 0);
                            // The refusal must be reported twice, as a negative result and as that
                            // same value in the error block.
                            EXPECT_EQ(eb.code, r);
                            EXPECT_LT(DaSelectServer(ix, nullptr), 0);
                        }});
        rows.push_back({"DaGetServerInfo" + s, [ix] {
                            auto info = std::make_unique<DA_SERVER_INFO>();
                            // Filling the record with 0x55 bytes makes any field the call reads
                            // before setting it hold a non-zero value, while size and mask are
                            // then set to the full size and every mask bit.
                            std::memset(info.get(), 0x55, sizeof *info);
                            info->size = sizeof *info;
                            info->mask = -1;
                            // Index -1 is not checked for its result here; only the null-record
                            // call is checked for it.
                            if (ix != -1 && ix != -2) { EXPECT_EQ(DaGetServerInfo(ix, info.get()), 0); }
                            EXPECT_EQ(DaGetServerInfo(ix, nullptr), 0);
                        }});
        rows.push_back({"DaReconnectServer" + s, [ix] {
                            int16_t st = 7;
                            int32_t r = DaReconnectServer(ix, &st);
                            // Index 0 is left out of the check here; the "no current" row covers
                            // it, and only when no server is known.
                            if (ix != 0) {
                                EXPECT_EQ(r, DA_INVALID_SERVER_INDEX);
                                EXPECT_EQ(st, DA_INVALID_SERVER_INDEX);
                            }
                            (void)DaReconnectServer(ix, nullptr);
                        }});
    }
    // These rows expect that no usable server exists, so they are added only when the caller
    // passes 0 for known.
    if (known == 0) {
        rows.push_back({"DaReconnectServer no current", [] {
                            int16_t st = 7;
                            // Index 0 with no usable server must still give a negative result.
                            EXPECT_LT(DaReconnectServer(0, &st), 0);
                        }});
        rows.push_back({"GetNetWorkRoundTripTime", [] {
                            uint32_t ms = 7;
                            EXPECT_EQ(GetNetWorkRoundTripTime(&ms), -1);
                            EXPECT_EQ(GetNetWorkRoundTripTime(nullptr), -1);
                        }});
        rows.push_back({"GetDAServerVersion", [] {
                            int32_t v = 7;
                            EXPECT_EQ(GetDAServerVersion(&v), -1);
                            // Even on failure the version output is expected to be set to 1, so
                            // the 7 placed in it beforehand must be overwritten.
                            EXPECT_EQ(v, 1);
                            v = 7;
                            EXPECT_EQ(GetDAServerVersionEx(&v), -1);
                            EXPECT_EQ(v, 1);
                            EXPECT_EQ(GetDAServerVersion(nullptr), -1);
                            EXPECT_EQ(GetDAServerVersionEx(nullptr), -1);
                        }});
        rows.push_back({"GetUserNameTest", [] {
                            // exact() gives a field holding just the text and its terminator, so
                            // any read past the terminator leaves the field.
                            Field f = exact(std::string("user") + '\0');
                            EXPECT_EQ(GetUserNameTest(f.p()), -1);
                            EXPECT_EQ(GetUserNameTest(nullptr), -1);
                        }});
        rows.push_back({"REFRESHUSERCONTEXT", [] {
                            ERRBLOCK eb = marked();
                            int32_t r = REFRESHUSERCONTEXT(0, &eb);
                            // The result must be nonzero and the block must hold a negative code.
                            EXPECT_NE(r, 0);
                            EXPECT_LT(eb.code, 0);
                        }});
    }
    rows.push_back({"SET_DEFAULT_ALIAS / GET_DEFAULT_ALIAS", [known] {
                        // Null, empty and 5000-character aliases all give 0, since no server has
                        // any of them.
                        EXPECT_EQ(SET_DEFAULT_ALIAS(nullptr), 0);
                        EXPECT_EQ(SET_DEFAULT_ALIAS(""), 0);
                        EXPECT_EQ(SET_DEFAULT_ALIAS(std::string(5000, 'A').c_str()), 0);
                        Field buf(129);
                        char* r = GET_DEFAULT_ALIAS(buf.p());
                        // With no known server, GET_DEFAULT_ALIAS must return null; with a null
                        // buffer it must return null in every state.
                        if (known == 0) { EXPECT_EQ(r, nullptr); }
                        EXPECT_EQ(GET_DEFAULT_ALIAS(nullptr), nullptr);
                    }});
    rows.push_back({"DaSetCurrentServer", [] {
                        // These unsigned indexes, including values that read as negative when
                        // taken as int16_t, are expected to give 0; only 65535 is expected to give
                        // 1.
                        for (uint16_t ix : {uint16_t(0), uint16_t(1023), uint16_t(1024), uint16_t(65533)})
                            EXPECT_EQ(DaSetCurrentServer(ix), 0) << ix;
                        EXPECT_EQ(DaSetCurrentServer(65535), 1);
                    }});
    rows.push_back({"DaAddServer bad lines", [] {
                        // Empty, blank, very long and out-of-range lines. Each one must be either
                        // refused with a negative code or accepted with an index the table then
                        // recognises.
                        const std::string lines[] = {"", "   ", "\t\n", std::string(100000, 'h'),
                                                     "127.0.0.1 1 /SERVERINDEX=-1 /PORT=1",
                                                     "127.0.0.1 1 /SERVERINDEX=1024 /PORT=1",
                                                     "127.0.0.1 1 /SERVERINDEX=65535 /PORT=1",
                                                     "127.0.0.1 1 /PORT=-1", "127.0.0.1 1 /PORT=99999999999",
                                                     "127.0.0.1 x", "127.0.0.1 -99999999999 /PORT=1",
                                                     "127.0.0.1 1 /PORT=1 /SERVERINDEX=", "127.0.0.1 1 /PORT=1 /ALIAS=" +
                                                         std::string(300, 'a'),
                                                     "127.0.0.1 1 /PORT=1 /GMT=" + std::string(300, '9'),
                                                     "127.0.0.1 1 /PORT=1 /R=-2147483649 /FATAL"};
                        for (const std::string& l : lines) {
                            SCOPED_TRACE(l.substr(0, 60));
                            ERRBLOCK eb = marked();
                            int32_t r = DaAddServer(l.c_str(), &eb);
                            // A result of 0 means refused, and the block must then explain why
                            // with a negative code.
                            if (r == 0) {
                                EXPECT_LT(eb.code, 0);
                            } else {
                                // Accepted: an index in range that the table knows.
                                EXPECT_GE(r, 1);
                                EXPECT_LE(r, DA_MAX_SERVER_INDEX);
                                // Adding 1 and comparing against 0 passes exactly when the info
                                // call returns 0 or more for the new index.
                                EXPECT_GT(DaGetServerInfo(int16_t(r), nullptr) + 1, 0);
                            }
                        }
                        // A null line is refused whether or not an error block is given, and with
                        // a block the refusal carries a negative code.
                        EXPECT_EQ(DaAddServer(nullptr, nullptr), 0);
                        ERRBLOCK eb = marked();
                        EXPECT_EQ(DaAddServer(nullptr, &eb), 0);
                        EXPECT_LT(eb.code, 0);
                    }});
    rows.push_back({"DaAddServerById / lookups with unterminated records", [] {
                        // Every text field full, no terminator anywhere.
                        auto id = std::make_unique<DA_SERVER_ID>();
                        // Every byte, text fields included, becomes 'Z' with no terminator; the
                        // number fields are then set to extremes so each one is out of range.
                        std::memset(id.get(), 'Z', sizeof *id);
                        id->port = -1;
                        id->group = INT32_MIN;
                        id->opt_server_index = 1024;
                        ERRBLOCK eb = marked();
                        // The add may be accepted; it is judged only if it returns 0, when the
                        // block must carry a negative code.
                        int32_t r = DaAddServerById(id.get(), 0, &eb);
                        if (r == 0) { EXPECT_LT(eb.code, 0); }
                        id->opt_server_index = -1;
                        // The block is marked again, so a stale code from the first add cannot
                        // satisfy the second check.
                        eb = marked();
                        r = DaAddServerById(id.get(), 1, &eb);
                        if (r == 0) { EXPECT_LT(eb.code, 0); }
                        EXPECT_EQ(DaAddServerById(nullptr, 1, nullptr), 0);
                        eb = marked();
                        EXPECT_EQ(DaAddServerById(nullptr, 0, &eb), 0);
                        EXPECT_LT(eb.code, 0);
                        (void)DaLookupServerId(id.get());
                        EXPECT_EQ(DaLookupServerId(nullptr), 0);
                        auto other = std::make_unique<DA_SERVER_ID>(*id);
                        // A byte-for-byte copy must compare equal (1) even though no text in it is
                        // terminated, and a null on either side gives 0.
                        EXPECT_EQ(DaCompareServerIds(id.get(), other.get()), 1);
                        EXPECT_EQ(DaCompareServerIds(nullptr, other.get()), 0);
                        EXPECT_EQ(DaCompareServerIds(id.get(), nullptr), 0);
                        // Null, empty and 5000-space aliases all look up to 0.
                        EXPECT_EQ(DaLookupAlias(nullptr), 0);
                        EXPECT_EQ(DaLookupAlias(""), 0);
                        EXPECT_EQ(DaLookupAlias(std::string(5000, ' ').c_str()), 0);
                    }});
    rows.push_back({"Search lists", [] {
                        int32_t processed = 77;
                        // A null list with a positive count is refused with 0.
                        EXPECT_EQ(DaSetSearchList(nullptr, 3, &processed), 0);
                        const int16_t bad[] = {int16_t(0), int16_t(-1), int16_t(1024), int16_t(-1)};
                        for (int i = 0; i < 4; ++i) {
                            processed = 77;
                            // Each bad index, passed as a one-entry list, is refused with 0 while
                            // processed is expected to come back as 1.
                            EXPECT_EQ(DaSetSearchList(&bad[i], 1, &processed), 0) << bad[i];
                            EXPECT_EQ(processed, 1);
                        }
                        std::unique_ptr<int16_t[]> one(new int16_t[1]{1023});
                        // Negative counts are refused with 0, and a null processed pointer is
                        // allowed.
                        EXPECT_EQ(DaSetSearchList(one.get(), -1, nullptr), 0);
                        EXPECT_EQ(DaSetSearchList(one.get(), INT32_MIN, &processed), 0);
                        EXPECT_EQ(DaSetSearchList(nullptr, 0, nullptr), 1);  // drops the list
                        std::unique_ptr<int16_t[]> out(new int16_t[1]);
                        // n is the current length of the list; the calls after it must give a
                        // non-negative result whatever the room.
                        int32_t n = DaGetSearchList(out.get(), 1);
                        EXPECT_GE(n, 0);
                        EXPECT_GE(DaGetSearchList(nullptr, 5), 0);
                        EXPECT_GE(DaGetSearchList(out.get(), -1), 0);
                        EXPECT_GE(DaGetSearchList(out.get(), INT32_MIN), 0);
                        // A null array with room 0 works as a length query and must give the same
                        // n as the real read.
                        EXPECT_EQ(DaGetSearchList(nullptr, 0), n);
                        // The reset leaves the search list in a known state for the row after this
                        // one.
                        DaResetSearchList();
                    }});
    rows.push_back({"Server lists and enumeration", [] {
                        // A null array, a negative type or a negative room all give 0; with room 1
                        // the count cannot exceed 1.
                        EXPECT_EQ(DaGetServerList(DA_INFO_ALL, nullptr, 5), 0);
                        auto one = std::make_unique<DA_SERVER_INFO>();
                        EXPECT_EQ(DaGetServerList(-1, one.get(), -1), 0);
                        EXPECT_EQ(DaGetServerList(INT32_MIN, one.get(), INT32_MIN), 0);
                        EXPECT_LE(DaGetServerList(INT32_MIN, one.get(), 1), 1);
                        EXPECT_EQ(DaEnumServers(DA_INFO_ALL, nullptr, nullptr), 0);
                        int calls = 0;
                        (void)DaEnumServers(-1, [](DA_SERVER_INFO* info, void* u) -> int32_t {
                            ++*static_cast<int*>(u);
                            return info != nullptr ? 0 : 0;
                        }, &calls);
                        EXPECT_LE(calls, 1);
                        int16_t count = 7;
                        DA_SERVER_SUMMARY* s = nullptr;
                        // A null output pointer on either side gives 0, and the summary pointer
                        // must stay null so there is nothing to free.
                        EXPECT_EQ(DaGetServersSummary(nullptr, &count), 0);
                        EXPECT_EQ(DaGetServersSummary(&s, nullptr), 0);
                        EXPECT_EQ(s, nullptr);
                    }});
    rows.push_back({"Identity texts", [] {
                        // Each text is over its length in turn (256-character domain,
                        // 100000-character user, 256-character password), and each call is refused
                        // with 0.
                        EXPECT_EQ(SetUserNameAndPassword(std::string(256, 'd').c_str(), "u", "p"), 0);
                        EXPECT_EQ(SetUserNameAndPassword("d", std::string(100000, 'u').c_str(), "p"), 0);
                        EXPECT_EQ(SetUserNameAndPassword("d", "u", std::string(256, 'p').c_str()), 0);
                        (void)SetUserNameAndPassword(nullptr, nullptr, nullptr);
                        ERRBLOCK eb = marked();
                        // With the texts refused above no user context exists, so refreshing with
                        // 1 gives DA_NO_USER_CONTEXT, while 0 and INT32_MIN without a block give
                        // DA_ARGUMENT_OUT_OF_RANGE.
                        EXPECT_EQ(REFRESHUSERCONTEXT(1, &eb), DA_NO_USER_CONTEXT);
                        EXPECT_EQ(REFRESHUSERCONTEXT(0, nullptr), DA_ARGUMENT_OUT_OF_RANGE);
                        EXPECT_EQ(REFRESHUSERCONTEXT(INT32_MIN, nullptr), DA_ARGUMENT_OUT_OF_RANGE);
                        eb = marked();
                        // All null texts: the result must equal the code the call wrote, and that
                        // code must be negative.
                        EXPECT_EQ(REFRESHUSERCONTEXTEX(nullptr, nullptr, nullptr, &eb), eb.code);
                        EXPECT_LT(eb.code, 0);
                        eb = marked();
                        EXPECT_EQ(REFRESHUSERCONTEXTEX("wrong key", "d", "u", &eb), DA_INVALID_KEY);
                        eb = marked();
                        (void)REFRESHUSERCONTEXTEX(std::string(5000, 'k').c_str(), std::string(5000, 'd').c_str(), "",
                                                   &eb);
                        EXPECT_LT(eb.code, 0);
                        // Without an error block the refusal must still show in a negative result.
                        EXPECT_LT(REFRESHUSERCONTEXTEX("k", "d", "u", nullptr), 0);
                        Field big = exact(std::string(4097, 'x') + '\0');
                        // A 4097-character name plus its terminator is refused with -1 in every
                        // state, connected or not.
                        EXPECT_EQ(GetUserNameTest(big.p()), -1);
                    }});
    rows.push_back({"Shutdown callbacks", [] {
                        // Null routines with odd third arguments must be taken without a crash;
                        // the test checks only that the calls return.
                        Velquor34RegisterShutdownCallback(1, nullptr, INT32_MIN);
                        Velquor34RegisterShutdownCallback(0, nullptr, -1);
                    }});
    rows.push_back({"ERRMESS of server codes", [] {
                        for (int16_t code : {int16_t(-4), int16_t(-7), int16_t(-48), int16_t(-999), int16_t(-3000)})
                            for (int32_t arg : {0, -1, INT32_MIN, INT32_MAX, DaEmbedServerIndex(1, 1023)}) {
                                // Both message arguments carry the same value, including an index
                                // built by DaEmbedServerIndex, so each code is rendered with
                                // extreme and index-bearing arguments.
                                ERRBLOCK eb{code, arg, arg};
                                Field text(78);
                                int16_t len = 7;
                                ERRMESS(&eb, text.p(), &len);
                                // The text field is 78 bytes, so a length from 0 to 77 leaves room
                                // for a terminator.
                                EXPECT_GE(len, 0);
                                EXPECT_LE(len, 77);
                            }
                    }});
    rows.push_back({"Frame helpers", [] {
                        // Both helpers must give a non-negative node in any state.
                        EXPECT_GE(GET_DEFAULT_NODE(), 0);
                        EXPECT_GE(GET_CURRENT_NODE(), 0);
                    }});
    return rows;
}

// Each test gets a fresh temporary directory and points the log and config variables into it.
// TearDown undoes every initialisation the test left behind.
class Sweep : public ::testing::Test {
protected:
    void SetUp() override {
        // The ScopedEnv objects are kept as members, so the variables stay set for the whole test.
        log_ = std::make_unique<vq34test::ScopedEnv>("TARVOKRPC_LOG", (dir_.path + "/vq34.log").c_str());
        cfg_ = std::make_unique<vq34test::ScopedEnv>("TARVOKRPC", (dir_.path + "/none.cfg").c_str());
    }
    void TearDown() override {
        while (DaGetReferenceCount() > 0) DaShutdown();
    }
    // dir_ is declared first, so it is built before SetUp forms paths from it and destroyed after
    // cfg_ and log_, since members are destroyed in reverse order.
    vq34test::TempDir dir_;
    std::unique_ptr<vq34test::ScopedEnv> log_, cfg_;
};

TEST_F(Sweep, NeverStarted) {
    // Nothing may have started the library before this test; TearDown of earlier tests is what
    // makes this hold.
    ASSERT_EQ(DaGetReferenceCount(), 0);
    run_rows(table_rows(0));
    sweep_data_calls(hostile_patterns(), expect_refused);
    // Releasing with no reference must give 0 and must not push the count below 0.
    EXPECT_EQ(DaRelease(), 0);
    EXPECT_EQ(DaGetReferenceCount(), 0);
}

TEST_F(Sweep, StartedWithoutServers) {
    // DaInitialize is expected to give 1, and this library has no servers because the config path
    // names a file this test never writes.
    ASSERT_EQ(DaInitialize(0), 1);
    run_rows(table_rows(0));
    sweep_data_calls(hostile_patterns(), expect_refused);
}

TEST_F(Sweep, ServerNobodyAnswersFor) {
    ASSERT_EQ(DaInitialize(0), 1);
    ERRBLOCK eb = marked();
    // Port 1 on the loopback address is the chosen unanswered endpoint, so the add succeeds while
    // every request to the server fails.
    const int32_t ix = DaAddServer("127.0.0.1 0 /PORT=1", &eb);
    ASSERT_GT(ix, 0) << eb.code;
    // The added index is passed as known, so the rows that need an empty table are left out.
    run_rows(table_rows(int16_t(ix)));
    sweep_data_calls(hostile_patterns(), expect_refused);
    int16_t st = 7;
    // An explicit reconnect to the unanswered server must report DA_SERVER_DOWN as its result.
    EXPECT_EQ(DaReconnectServer(int16_t(ix), &st), DA_SERVER_DOWN);
    uint32_t ms = 7;
    // With only that server, the round-trip and version calls must fail with -1 just as with no
    // server at all.
    EXPECT_EQ(GetNetWorkRoundTripTime(&ms), -1);
    int32_t v = 7;
    EXPECT_EQ(GetDAServerVersion(&v), -1);
}

// Callbacks that call back into the library, down to stopping it, while
// the library walks its table.
TEST_F(Sweep, CallbacksThatStopTheLibrary) {
    ASSERT_EQ(DaInitialize(0), 1);
    ERRBLOCK eb = marked();
    ASSERT_GT(DaAddServer("127.0.0.1 0 /PORT=1 /ALIAS=ONE", &eb), 0);
    ASSERT_GT(DaAddServer("127.0.0.1 0 /PORT=1 /ALIAS=TWO", &eb), 0);
    int calls = 0;
    // Grows the table and resets the search list during the walk, then returns 1 so the walk goes
    // on; both servers added above must still be visited, so at least 2 calls are expected.
    const auto add_more = [](DA_SERVER_INFO*, void* u) -> int32_t {
        ++*static_cast<int*>(u);
        ERRBLOCK e = marked();
        (void)DaAddServer("127.0.0.1 0 /PORT=1", &e);
        DaResetSearchList();
        return 1;
    };
    EXPECT_GE(DaEnumServers(0, add_more, &calls), 2);
    // Stops the library completely from inside the first visit and returns 1, which asks to go on;
    // the walk must then end without touching freed state.
    const auto stop = [](DA_SERVER_INFO* info, void* u) -> int32_t {
        ++*static_cast<int*>(u);
        EXPECT_NE(info, nullptr);
        while (DaGetReferenceCount() > 0) DaShutdown();
        return 1;
    };
    calls = 0;
    (void)DaEnumServers(DA_INFO_ALL, stop, &calls);
    EXPECT_GE(calls, 1);
    // The callback's loop drove the count to 0, and the walk must not have raised it again.
    EXPECT_EQ(DaGetReferenceCount(), 0);
    // Registered shutdown routines that stop the library are only discarded.
    ASSERT_EQ(Velquor34Init([](int32_t) { DaShutdown(); }), 1);
    Velquor34RegisterShutdownCallback(1, [](int32_t) { DaShutdown(); }, 0);
    EXPECT_EQ(DaShutdown(), 1);
    EXPECT_EQ(DaGetReferenceCount(), 0);
}

// A full table: the next add is refused with a status, and the list calls
// stay within exact-size arrays.
TEST_F(Sweep, FullTable) {
    ASSERT_EQ(DaInitialize(0), 1);
    int added = 0;
    ERRBLOCK eb = marked();
    // The loop stops at the first refusal; the bound of 5 past the maximum ends the loop even if
    // no add is ever refused, and the count check then fails.
    for (int i = 0; i < DA_MAX_SERVER_INDEX + 5; ++i) {
        // The block is marked on each pass, so after the break it holds the refusal's code rather
        // than one from an earlier add.
        eb = marked();
        if (DaAddServer("127.0.0.1 0 /PORT=1", &eb) == 0) break;
        ++added;
    }
    EXPECT_EQ(added, DA_MAX_SERVER_INDEX);
    EXPECT_LT(eb.code, 0);
    std::unique_ptr<int16_t[]> few(new int16_t[3]);
    // Only three slots exist, yet the result must be the full count of added servers, so the call
    // must count past the room without writing past it.
    EXPECT_EQ(DaGetSearchList(few.get(), 3), added);
    std::unique_ptr<DA_SERVER_INFO[]> infos(new DA_SERVER_INFO[2]);
    // Two records of room are given, and exactly two must be filled.
    EXPECT_EQ(DaGetServerList(0, infos.get(), 2), 2);
    DA_SERVER_SUMMARY* s = nullptr;
    int16_t count = 0;
    // The summary array is allocated by the library and handed back with DaFree.
    ASSERT_EQ(DaGetServersSummary(&s, &count), 1);
    EXPECT_EQ(count, added);
    DaFree(s);
    std::unique_ptr<int16_t[]> all(new int16_t[size_t(added)]);
    // Assumes the adds took indexes 1 through added, in order.
    for (int i = 0; i < added; ++i) all[size_t(i)] = int16_t(i + 1);
    int32_t processed = 0;
    EXPECT_EQ(DaSetSearchList(all.get(), added, &processed), 1);
    // A list naming every server is accepted whole, so processed equals added.
    EXPECT_EQ(processed, added);
    int calls = 0;
    // The callback returns true on calls 1 to 4 and false on call 5, so the walk stops at 5 calls,
    // which is the expected result.
    EXPECT_EQ(DaEnumServers(DA_INFO_ALL, [](DA_SERVER_INFO*, void* u) -> int32_t { return ++*static_cast<int*>(u) < 5; },
                            &calls), 5);
}

// Aliases of every length up to past the limit, copied into exact-size fields.
TEST_F(Sweep, LongAliases) {
    ASSERT_EQ(DaInitialize(0), 1);
    for (size_t n : {size_t(127), size_t(128), size_t(129), size_t(200), size_t(500)}) {
        SCOPED_TRACE(n);
        // The letter depends on the length, for example 127 % 26 = 23 gives 'X' and 128 gives 'Y',
        // so each alias differs from the earlier ones.
        const std::string alias(n, char('A' + n % 26));
        ERRBLOCK eb = marked();
        const int32_t ix = DaAddServer(("127.0.0.1 0 /PORT=1 /ALIAS=" + alias).c_str(), &eb);
        // Over-long aliases may be refused, but only with a negative code; an accepted alias is
        // then checked through every way of reading it back.
        if (ix == 0) {
            EXPECT_LT(eb.code, 0);
            continue;
        }
        Field out(129);
        int16_t st = 7;
        DaGetAliasByServerId(int16_t(ix), out.p(), &st);
        EXPECT_EQ(st, 0);
        // The 129-byte field must hold a terminator somewhere, so a long alias has to be cut short
        // and not run past the field.
        EXPECT_NE(std::memchr(out.p(), '\0', 129), nullptr);
        EXPECT_EQ(DaSetDefaultServer(int16_t(ix), nullptr), 1);
        Field def(129);
        // GET_DEFAULT_ALIAS is expected to return the buffer it was given, filled with a
        // terminated alias.
        EXPECT_EQ(GET_DEFAULT_ALIAS(def.p()), def.p());
        EXPECT_NE(std::memchr(def.p(), '\0', 129), nullptr);
        // Setting the default by the full alias text must work even when the stored alias was cut
        // short.
        EXPECT_EQ(SET_DEFAULT_ALIAS(alias.c_str()), 1);
        auto info = std::make_unique<DA_SERVER_INFO>();
        info->size = int32_t(sizeof *info);
        // Mask 0 asks for no optional parts, yet the alias field is still expected to be filled
        // and terminated.
        info->mask = 0;
        EXPECT_EQ(DaGetServerInfo(int16_t(ix), info.get()), 1);
        EXPECT_NE(std::memchr(info->alias, '\0', sizeof info->alias), nullptr);
    }
}

TEST_F(Sweep, AfterTheLastShutdown) {
    ASSERT_EQ(DaInitialize(0), 1);
    ERRBLOCK eb = marked();
    ASSERT_GT(DaAddServer("127.0.0.1 0 /PORT=1", &eb), 0);
    EXPECT_EQ(Velquor34Init(nullptr), 1);
    // DaInitialize and Velquor34Init each add one reference, giving 2.
    EXPECT_EQ(DaGetReferenceCount(), 2);
    EXPECT_EQ(ENDSETC(), 1);
    // After ENDSETC and one DaShutdown the count is expected to be 0.
    EXPECT_EQ(DaShutdown(), 1);
    EXPECT_EQ(DaGetReferenceCount(), 0);
    EXPECT_EQ(DaShutdown(), 1);  // once more: nothing to give back
    // Once the library is fully stopped, DaRelease must give 0 without making the count negative.
    EXPECT_EQ(DaRelease(), 0);
    EXPECT_EQ(DaGetReferenceCount(), 0);
    // Every call made after the last shutdown must be refused exactly as if the library had never
    // started.
    run_rows(table_rows(0));
    sweep_data_calls(hostile_patterns(), expect_refused);
    // Started again with odd versions, still usable.
    EXPECT_EQ(DaInitializeSpecifiedServer(0, INT32_MIN, -1), 1);
    // The first release after restarting gives 1 and the second gives 0, which leaves the count at
    // 0.
    EXPECT_EQ(INISETC(), 1);
    EXPECT_EQ(DaRelease(), 1);
    EXPECT_EQ(DaRelease(), 0);
    EXPECT_EQ(DaGetReferenceCount(), 0);
    // Back to the library's own versions for whatever runs next in this process.
    EXPECT_EQ(DaInitializeSpecifiedServer(0, 5, 5001), 1);
    EXPECT_EQ(DaRelease(), 0);
}

}  // namespace

// A connected velquor34d with the demonstration plant.
class SweepConnected : public Sweep {
protected:
    void SetUp() override {
        Sweep::SetUp();
        // The server binary is found through VQ34D_PATH, and the path is set in the build tree
        // before the process starts.
        env_ = std::make_unique<vq34test::ScopedEnv>("VQ34D_PATH", VQ34_BINARY_DIR "/server/velquor34d");
        // The server listens on loopback and serves the demonstration plant whose records
        // TK101_LEVEL and P101 are looked up below.
        ASSERT_TRUE(server_.start({"--loopback", "--demo"}));
        ASSERT_EQ(DaInitialize(0), 1);
        ERRBLOCK eb = marked();
        // The library is started with exactly one server, the one on the port the started process
        // reports.
        ix_ = int16_t(DaAddServer(("127.0.0.1 1 /PORT=" + std::to_string(server_.port)).c_str(), &eb));
        ASSERT_GT(ix_, 0) << eb.code;
        eb = marked();
        // The lengths passed are the name lengths, 11 for "TK101_LEVEL" and 4 for "P101"; the
        // record ids go to level_ and pump_.
        DECODNAM("TK101_LEVEL", 11, &level_, &eb);
        ASSERT_EQ(eb.code, 0) << eb.arg1 << " " << eb.arg2;
        DECODNAM("P101", 4, &pump_, &eb);
        ASSERT_EQ(eb.code, 0);
    }
    // Turns "RECORD FIELD" text into the field tag and drops the record id. A failed lookup is
    // recorded without stopping the test and returns 0, the starting value of ft.
    int32_t ftag(const char* text) {
        ERRBLOCK eb = marked();
        int32_t id = 0, ft = 0;
        DECODRAF(text, int16_t(std::strlen(text)), &id, &ft, &eb);
        EXPECT_EQ(eb.code, 0) << text;
        return ft;
    }
    std::unique_ptr<vq34test::ScopedEnv> env_;
    vq34test::ServerProcess server_;
    // 0 until SetUp stores the index of the added server.
    int16_t ix_ = 0;
    int32_t level_ = 0, pump_ = 0;
};

TEST_F(SweepConnected, HostileArgumentsGetAStatus) {
    // The rows run with the real index as known, so the rows that need an empty table are left
    // out.
    run_rows(table_rows(ix_));
    std::vector<Pattern> patterns = hostile_patterns();
    // Real records with unsound fields, types and ranges.
    const int32_t value = ftag("TK101_LEVEL IP_VALUE");
    // Real record and tag ids with one unsound part each (type, field tag, occurrence range or
    // text type 0), added to the generic patterns.
    patterns.push_back({"real record, bad type", level_, value, 1, 1, 1, 601});
    patterns.push_back({"real record, bad field", level_, 0x7FFFFFFF, 1, 1, 1, DA_DT_DOUBLE});
    patterns.push_back({"real record, minimum occurrences", level_, ftag("TK101_LEVEL IP_HIST_VALUE"), 2, INT16_MIN,
                        INT16_MIN + 1, DA_DT_DOUBLE});
    patterns.push_back({"real record, huge occurrences", level_, ftag("TK101_LEVEL IP_HIST_VALUE"), 1, 11, 32767,
                        DA_DT_DOUBLE});
    patterns.push_back({"real record, text type 0", level_, ftag("TK101_LEVEL IP_DESCRIPTION"), 1, 1, 1, 0});
    sweep_data_calls(patterns, [](const Outcome& o) {
        if (!o.call.has_eb || !o.eb_given) return;
        if (does_nothing(o)) return;
        // With a server present every call with a block must write some code, so a block left at
        // its marked value fails.
        EXPECT_NE(o.eb.code, marked().code);
        // A call given every pointer may be refused by the server or succeed
        // for the one sound pattern; a missing pointer must be refused.
        if (o.nullmask != 0) { EXPECT_LT(o.eb.code, 0); }
    });
    // The connection is still good afterwards (CHRECID above may have given
    // the record another identifier: look it up again).
    const int32_t level = NAME2RECID("TK101_LEVEL", 11);
    ASSERT_GT(level, 0);
    ERRBLOCK eb = marked();
    // A write and a read-back of 12.5 show the connection survived the sweep.
    DUBL2DB(level, value, 12.5, &eb);
    EXPECT_EQ(eb.code, 0);
    double d = 0;
    eb = marked();
    DB2DUBL(level, value, &d, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(d, 12.5);
}

// Sound requests whose answers are larger than the room given: nothing is
// written beyond it (every field below is exactly as large as it says).
TEST_F(SweepConnected, AnswersLargerThanTheRoomGiven) {
    // Field tags looked up once and shared by the blocks below.
    const int32_t desc = ftag("TK101_LEVEL IP_DESCRIPTION");  // text(80)
    const int32_t units = ftag("TK101_LEVEL IP_ENG_UNITS");   // char(12)
    const int32_t notes = ftag("P101 MAINT_NOTES");           // char(40) occurs=3
    const int32_t hist = ftag("TK101_LEVEL IP_HIST_VALUE");   // double occurs=10
    (void)hist;
    // Sizes 0, 1, 3 and 11 are all below the units field, and each Field is exactly that size.
    for (int16_t size : {int16_t(0), int16_t(1), int16_t(3), int16_t(11)}) {
        SCOPED_TRACE(size);
        Field f{size_t(size)};
        ERRBLOCK eb = marked();
        DB2CHBF(level_, units, f.p(), size, &eb);
        EXPECT_NE(eb.code, marked().code);
        // On success the text is "m" padded with spaces to the room; with size 3 the check is "m"
        // followed by 2 spaces.
        if (eb.code == 0 && size > 0) { EXPECT_EQ(f.text(), std::string("m").append(size_t(size) - 1, ' ')); }
        Field g{size_t(size)};
        eb = marked();
        // The 80-character description into the same small fields must also set some code in the
        // block.
        DB2CHBF(level_, desc, g.p(), size, &eb);
        EXPECT_NE(eb.code, marked().code);
    }
    {
        // A character type shorter than the field, in an exact value buffer.
        int16_t type = 3, done = 7;
        Field v(4);
        ERRBLOCK eb = marked();
        // Type 3 asks for 3 characters of the units field, and the 4-byte buffer holds them with
        // one byte to spare.
        RDBVALS(level_, 1, &units, &type, v.p(), &done, &eb);
        EXPECT_EQ(eb.code, 0);
        EXPECT_EQ(v.text().substr(0, 3), "m  ");
    }
    {
        // Variable texts with a small room and with none.
        for (int16_t room : {int16_t(1), int16_t(5)}) {
            Field text{size_t(room)};
            // The descriptor's room equals the real size of its buffer, and the reported length
            // must not go past it.
            DA_VARTEXT vt{text.p(), room, {0, 0, 0}};
            int16_t type = DA_DT_VARTEXT, done = 7;
            ERRBLOCK eb = marked();
            RDBVALS(level_, 1, &desc, &type, &vt, &done, &eb);
            EXPECT_NE(eb.code, marked().code);
            EXPECT_LE(vt.length, room);
        }
        // A null text pointer that claims 80 bytes of room must be refused, both directly and
        // through RDBDATA's pointer array.
        DA_VARTEXT vt{nullptr, 80, {0, 0, 0}};
        int16_t type = DA_DT_VARTEXT, done = 7;
        ERRBLOCK eb = marked();
        RDBVALS(level_, 1, &desc, &type, &vt, &done, &eb);
        EXPECT_LT(eb.code, 0);
        void* ptr = &vt;
        eb = marked();
        RDBDATA(level_, 1, &desc, &type, &ptr, &done, &eb);
        EXPECT_LT(eb.code, 0);
    }
    {
        // Value pointers and text buffers that are missing: refused before any
        // request leaves, and the connection stays usable.
        const int32_t value = ftag("TK101_LEVEL IP_VALUE");
        int16_t done = 7;
        DA_VARTEXT vt{nullptr, 40, {0, 0, 0}};
        int16_t vtype = DA_DT_VARTEXT;
        ERRBLOCK eb = marked();
        // A null text buffer is refused on write and on multi-record read alike.
        WDBVALS(level_, 1, &desc, &vtype, &vt, &done, &eb);
        EXPECT_LT(eb.code, 0);
        DA_RECID_PAIR pair{level_, desc};
        eb = marked();
        MRDBVALS(1, &pair, &vtype, &vt, &done, &eb);
        EXPECT_LT(eb.code, 0);
        const int32_t tags[2] = {value, desc};
        const int16_t types[2] = {DA_DT_DOUBLE, DA_DT_VARTEXT};
        double d = 0;
        // The second pointer is null, so the whole two-value read must be refused even though the
        // first target is sound.
        void* ptrs[2] = {&d, nullptr};
        eb = marked();
        RDBDATA(level_, 2, tags, types, ptrs, &done, &eb);
        EXPECT_LT(eb.code, 0);
        void* first_null[2] = {nullptr, &vt};
        eb = marked();
        // Count 1 covers only the first pointer, which is null.
        RDBDATA(level_, 1, tags, types, first_null, &done, &eb);
        EXPECT_LT(eb.code, 0);
        const int16_t hist_types[3] = {DA_DT_DOUBLE, DA_DT_DOUBLE, DA_DT_DOUBLE};
        // The middle occurrence of three has no target, for both the indexed read and the indexed
        // write.
        void* hist_ptrs[3] = {&d, nullptr, &d};
        std::unique_ptr<ERRBLOCK[]> occ(new ERRBLOCK[3]);
        eb = marked();
        XRDBOCCS(level_, hist, hist_types, 1, 3, hist_ptrs, 0, &done, occ.get(), &eb);
        EXPECT_LT(eb.code, 0);
        eb = marked();
        XWDBOCCS(level_, hist, hist_types, 1, 3, hist_ptrs, 0, &done, occ.get(), &eb);
        EXPECT_LT(eb.code, 0);
        void* bufs[2] = {&d, nullptr};
        int16_t field_out = 7;
        eb = marked();
        // Two fields with the second buffer null must be refused.
        MRDBOCCS(level_, 2, tags, hist_types, 1, 1, bufs, &done, &field_out, &eb);
        EXPECT_LT(eb.code, 0);
        // Occurrences as variable texts without a text buffer.
        const int32_t notes = ftag("P101 MAINT_NOTES");
        // Both occurrences point at no text, for read, write and indexed write.
        DA_VARTEXT two[2] = {{nullptr, 40, {0, 0, 0}}, {nullptr, 40, {0, 0, 0}}};
        eb = marked();
        RDBOCCS(pump_, notes, 1, 2, DA_DT_VARTEXT, two, &done, &eb);
        EXPECT_LT(eb.code, 0);
        eb = marked();
        WDBOCCS(pump_, notes, 1, 2, DA_DT_VARTEXT, two, &done, &eb);
        EXPECT_LT(eb.code, 0);
        eb = marked();
        IWDBOCCS(pump_, notes, 1, 2, DA_DT_VARTEXT, two, 0, &done, occ.get(), &eb);
        EXPECT_LT(eb.code, 0);
        // Only the second occurrence without a buffer.
        Field first_text(40);
        // Now only the second occurrence lacks a buffer, and each read form and MWDBOCCS are
        // expected to report exactly code -10.
        two[0].text = first_text.p();
        eb = marked();
        RDBOCCS(pump_, notes, 1, 2, DA_DT_VARTEXT, two, &done, &eb);
        EXPECT_EQ(eb.code, -10);
        eb = marked();
        IRDBOCCS(pump_, notes, DA_DT_VARTEXT, 1, 2, two, 0, &done, occ.get(), &eb);
        EXPECT_EQ(eb.code, -10);
        void* mbufs[1] = {two};
        const int16_t mtype = DA_DT_VARTEXT;
        eb = marked();
        MRDBOCCS(pump_, 1, &notes, &mtype, 1, 2, mbufs, &done, &field_out, &eb);
        EXPECT_EQ(eb.code, -10);
        eb = marked();
        EXPECT_EQ(MWDBOCCS(pump_, 1, &notes, &mtype, 1, 2, mbufs, &done, &field_out, &eb), -10);
        // The first text is cleared again, so both occurrences lack buffers for XWDBOCCS.
        two[0].text = nullptr;
        const int16_t vtypes[2] = {DA_DT_VARTEXT, DA_DT_VARTEXT};
        void* vptrs[2] = {&two[0], &two[1]};
        eb = marked();
        XWDBOCCS(pump_, notes, vtypes, 1, 2, vptrs, 0, &done, occ.get(), &eb);
        EXPECT_LT(eb.code, 0);
        eb = marked();
        // A plain read must still succeed afterwards and give 12.5.
        DB2DUBL(level_, value, &d, &eb);
        EXPECT_EQ(eb.code, 0);
        EXPECT_EQ(d, 12.5);
    }
    {
        // Reads with nowhere to put the value: refused, not reported as done.
        const int32_t value = ftag("TK101_LEVEL IP_VALUE");
        // The rows capture by reference and run at once in run_rows, so level_, pump_ and value
        // are still alive when each lambda runs.
        const std::vector<Row> reads = {
            {"DB2SHRT", [&] { ERRBLOCK e = marked(); DB2SHRT(level_, value, nullptr, &e); EXPECT_EQ(e.code, -3); }},
            {"DB2LONG", [&] { ERRBLOCK e = marked(); DB2LONG(level_, value, nullptr, &e); EXPECT_EQ(e.code, -3); }},
            {"DB2REAL", [&] { ERRBLOCK e = marked(); DB2REAL(level_, value, nullptr, &e); EXPECT_EQ(e.code, -3); }},
            {"DB2DUBL", [&] { ERRBLOCK e = marked(); DB2DUBL(level_, value, nullptr, &e); EXPECT_EQ(e.code, -3); }},
            {"DB2TIME", [&] { ERRBLOCK e = marked(); DB2TIME(level_, value, nullptr, &e); EXPECT_EQ(e.code, -3); }},
            {"DB2XTIM", [&] { ERRBLOCK e = marked(); DB2XTIM(level_, value, nullptr, &e); EXPECT_EQ(e.code, -3); }},
            {"DB2REID", [&] { ERRBLOCK e = marked(); DB2REID(pump_, value, nullptr, &e); EXPECT_EQ(e.code, -3); }},
            {"DB2IDFT", [&] { ERRBLOCK e = marked(); DB2IDFT(pump_, value, nullptr, &e); EXPECT_EQ(e.code, -3); }},
        };
        run_rows(reads);
    }
    {
        // Occurrences into exact buffers: three notes of 10 characters, and
        // one error block per occurrence.
        int16_t done = 7;
        Field buf(30);
        ERRBLOCK eb = marked();
        // Type 10 gives 10 bytes per occurrence, so three occurrences fill the 30-byte buffer
        // exactly.
        RDBOCCS(pump_, notes, 1, 3, 10, buf.p(), &done, &eb);
        EXPECT_EQ(eb.code, 0);
        EXPECT_EQ(buf.text().substr(0, 10), "2026-01-10");
        std::unique_ptr<ERRBLOCK[]> occ(new ERRBLOCK[3]);
        Field b2(30);
        eb = marked();
        IRDBOCCS(pump_, notes, 10, 1, 3, b2.p(), 0, &done, occ.get(), &eb);
        // The per-occurrence blocks cover all three occurrences, and the overall block must show
        // some code.
        EXPECT_NE(eb.code, marked().code);
        // More occurrences asked than the field has: room for the range only.
        Field b3(8 * 12);
        std::unique_ptr<ERRBLOCK[]> occ12(new ERRBLOCK[12]);
        eb = marked();
        IRDBOCCS(level_, hist, DA_DT_DOUBLE, 1, 12, b3.p(), 0, &done, occ12.get(), &eb);
        EXPECT_NE(eb.code, marked().code);
        EXPECT_LE(done, 12);
        std::vector<int16_t> types(12, DA_DT_DOUBLE);
        std::vector<void*> ptrs(12);
        // Each cell is a separate 8-byte Field held by unique_ptr, so the pointers taken stay
        // valid as the vector grows.
        std::vector<std::unique_ptr<Field>> cells;
        for (auto& p : ptrs) {
            cells.push_back(std::make_unique<Field>(8));
            p = cells.back()->p();
        }
        eb = marked();
        XRDBOCCS(level_, hist, types.data(), 1, 12, ptrs.data(), 0, &done, occ12.get(), &eb);
        EXPECT_NE(eb.code, marked().code);
        EXPECT_LE(done, 12);
    }
    {
        // Name blocks of exactly the documented sizes.
        struct Block { const char* name; size_t size; std::function<int32_t(char*, int16_t*)> call; };
        const int32_t lv = level_;
        // Each block is sized exactly as stated for its call, and the record id is handed to
        // GETNAMDB calls through a local copy because they take it by pointer.
        const Block blocks[] = {
            {"GETNAMDB", 24, [lv](char* b, int16_t* st) { int32_t id = lv; return GETNAMDB(&id, b, st); }},
            {"GETNAMDB_LNAME", 256, [lv](char* b, int16_t* st) { int32_t id = lv; return GETNAMDB_LNAME(&id, b, st); }},
            {"GETFTDB", 30, [lv, desc](char* b, int16_t* st) { return GETFTDB(lv, desc, b, st); }},
            {"GETFTDB_LNAME", 262, [lv, desc](char* b, int16_t* st) { return GETFTDB_LNAME(lv, desc, b, st); }},
            {"GETNMFDB", 55, [lv, desc](char* b, int16_t* st) { return GETNMFDB(lv, desc, b, st); }},
            {"GETNMFDB_LNAME", 519, [lv, desc](char* b, int16_t* st) { return GETNMFDB_LNAME(lv, desc, b, st); }},
            {"GETN2FDB", 74, [lv, desc](char* b, int16_t* st) { return GETN2FDB(lv, desc, 0, b, st); }},
            {"GETN2FDB_LNAME", 770, [lv, desc](char* b, int16_t* st) { return GETN2FDB_LNAME(lv, desc, 0, b, st); }},
        };
        for (const Block& b : blocks) {
            SCOPED_TRACE(b.name);
            Field f(b.size);
            int16_t st = 7;
            EXPECT_EQ(b.call(f.p(), &st), 0);
            // The call must both succeed and write into the block.
            EXPECT_FALSE(f.untouched());
        }
        // Field names of a record: arrays of exactly the record's nine fields.
        int32_t id = level_, tail = 0;
        std::unique_ptr<int32_t[]> tags(new int32_t[9]);
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[9]);
        std::unique_ptr<int16_t[]> shorts(new int16_t[9]);
        // 24 and 256 bytes per name, times the record's nine fields.
        Field names(9 * 24), lnames(9 * 256);
        EXPECT_EQ(GETFLDNAMS(&id, 0, nullptr, 0, 0, 0, 0, 0, tags.get(), bytes.get(), names.p(), shorts.get(), &tail), 0);
        // id is reset because the first call received it by pointer.
        id = level_;
        EXPECT_EQ(GETFLDNAMS_LNAME(&id, 0, nullptr, 0, 0, 0, 0, 0, tags.get(), bytes.get(), lnames.p(), shorts.get(),
                                   &tail), 0);
    }
    {
        // Identity round trip and message texts through the server, exact fields.
        Field user = exact(std::string("me") + '\0');
        (void)GetUserNameTest(user.p());
        // A name that is only a terminator; the result is not checked, only that the call stays in
        // the one-byte field.
        Field one = exact(std::string(1, '\0'));
        (void)GetUserNameTest(one.p());
        for (int16_t code : {int16_t(-4), int16_t(-7), int16_t(-999), int16_t(INT16_MIN)}) {
            // The first argument embeds server index ix_ with 100, so the message path may consult
            // the connected server.
            ERRBLOCK eb{code, DaEmbedServerIndex(100, ix_), 0};
            Field text(78);
            int16_t len = 7;
            ERRMESS(&eb, text.p(), &len);
            EXPECT_GE(len, 0);
            EXPECT_LE(len, 77);
        }
        std::vector<int16_t> codes;
// The status table macro is expanded with this helper, which collects the code of each entry, so
// every defined status is rendered below.
#define VQ34_SWEEP_CODE(name, code, text) codes.push_back(int16_t(code));
        VQ34_DA_STATUS_TABLE(VQ34_SWEEP_CODE)
#undef VQ34_SWEEP_CODE
        for (int16_t code : codes)
            for (int32_t arg : {int32_t(ix_), 0, -1, INT32_MIN}) {
                ERRBLOCK eb{code, arg, arg};
                Field text(78);
                int16_t len = 7;
                ERRMESS(&eb, text.p(), &len);
                EXPECT_GE(len, 0);
                EXPECT_LE(len, 77);
            }
        uint32_t ms = 7;
        // With a live server the round trip must succeed; with a null output any result of -1 or
        // more is accepted.
        EXPECT_GE(GetNetWorkRoundTripTime(&ms), 0);
        EXPECT_GE(GetNetWorkRoundTripTime(nullptr), -1);
        int32_t v = 0;
        EXPECT_EQ(GetDAServerVersion(&v), 0);
        DA_SERVER_SUMMARY* s = nullptr;
        int16_t count = 0;
        ASSERT_EQ(DaGetServersSummary(&s, &count), 1);
        // Exactly one server was added in SetUp, so the summary has one entry.
        EXPECT_EQ(count, 1);
        DaFree(s);
        auto info = std::make_unique<DA_SERVER_INFO>();
        EXPECT_EQ(DaGetServerList(0, info.get(), 1), 1);
        Field alias(129);
        int16_t st = 7;
        DaGetAliasByServerId(ix_, alias.p(), &st);
    }
}

// Lists with holes, odd bytes in names and texts at their limits, against
// the connected server.
TEST_F(SweepConnected, ListsWithHolesAndTextsAtTheirLimits) {
    const char* names[3] = {"TK101", nullptr, "P101"};
    std::unique_ptr<int32_t[]> ids(new int32_t[3]{7, 7, 7});
    // The null second name fails the whole call, and every slot, including the sound first and
    // third, is set to -1.
    NAMES2RECIDS(3, names, ids.get());  // a hole in the list fails the call
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ids[i], -1) << i;
    names[1] = "TK102";
    NAMES2RECIDS(3, names, ids.get());
    for (int i = 0; i < 3; ++i) EXPECT_GT(ids[i], 0) << i;
    // An embedded NUL, 0xff bytes, a blank, a 600-character name and a name with an extra dotted
    // part; each must be refused by every name decoder.
    const std::string odd[] = {std::string("TK\0" "101", 6), std::string(3, '\xff'), " ", std::string(600, 'Q'),
                               "TK101.IP_VALUE.X"};
    for (const std::string& n : odd) {
        SCOPED_TRACE(n.size());
        Field f = exact(n);
        ERRBLOCK eb = marked();
        int32_t id = 7, ft = 7, third = 7, id2 = 7;
        DECODNAM(f.p(), int16_t(n.size()), &id, &eb);
        EXPECT_LT(eb.code, 0);
        eb = marked();
        DECON2F(f.p(), int16_t(n.size()), &id, &ft, &third, &eb);
        EXPECT_LT(eb.code, 0);
        eb = marked();
        DECODALIASNAM(f.p(), int16_t(n.size()), &id, &id2, &eb);
        EXPECT_LT(eb.code, 0);
        EXPECT_EQ(NAME2RECID(f.p(), int16_t(n.size())), -1);
        EXPECT_EQ(FTNAME2FT(f.p(), int16_t(n.size())), 0);
        // z adds a terminator for the calls that take C strings; for the embedded-NUL case those
        // calls see only "TK".
        std::string z = n + '\0';
        EXPECT_EQ(DaExtNameToRecordId(ix_, z.c_str()), -1);
        std::unique_ptr<int32_t[]> one(new int32_t[1]{7});
        // Each bad name gives 0 found, and the one-slot output array is exactly large enough.
        EXPECT_EQ(DaExtNameToRecordIds(z.c_str(), 1, one.get()), 0);
    }
    // Identity texts at and past their limits, against the server.
    for (size_t n : {size_t(1), size_t(189), size_t(190), size_t(255), size_t(256)}) {
        const std::string d(n, 'd');
        (void)SetUserNameAndPassword(d.c_str(), d.c_str(), d.c_str());
        ERRBLOCK eb = marked();
        (void)REFRESHUSERCONTEXT(0, &eb);
        EXPECT_NE(eb.code, marked().code);
        eb = marked();
        (void)REFRESHUSERCONTEXTEX("", d.c_str(), d.c_str(), &eb);
        EXPECT_LT(eb.code, 0);
    }
    for (size_t n : {size_t(0), size_t(4095), size_t(4096), size_t(4097)}) {
        Field t = exact(std::string(n, 'u') + '\0');
        int32_t r = GetUserNameTest(t.p());
        // Only lengths above 4096 have a fixed expectation of -1; shorter names may succeed or
        // fail against the server.
        if (n > 4096) { EXPECT_EQ(r, -1); }
    }
    // Information records with every mask, for a server that exists.
    for (int32_t mask : {0, -1, INT32_MIN, INT32_MAX, 64}) {
        auto info = std::make_unique<DA_SERVER_INFO>();
        info->size = int32_t(sizeof *info);
        info->mask = mask;
        EXPECT_EQ(DaGetServerInfo(ix_, info.get()), 1);
        // Whatever the mask, the server index field must name the connected server.
        EXPECT_EQ(info->server_index, ix_);
        info->mask = mask;
        EXPECT_EQ(DaGetServerInfo(DA_INFO_DEFAULT_SERVER, info.get()), 1);
    }
    // The connection is still good.
    ERRBLOCK eb = marked();
    double d = 0;
    // A plain read after all the odd inputs shows the connection is still usable.
    DB2DUBL(level_, ftag("TK101_LEVEL IP_VALUE"), &d, &eb);
    EXPECT_EQ(eb.code, 0);
}

// Packed value buffers and occurrence buffers of exactly the size their
// types add up to (odd character widths, 2-byte types before aligned ones).
TEST_F(SweepConnected, ExactlyPackedBuffers) {
    const int32_t tags[3] = {ftag("TK101_LEVEL IP_QUALITY"), ftag("TK101_LEVEL IP_VALUE"),
                             ftag("TK101_LEVEL IP_ENG_UNITS")};
    // Type 5 asks for 5 characters of the units field.
    const int16_t types[3] = {DA_DT_INT16, DA_DT_DOUBLE, 5};
    // int16 at 0, double at the next 4-byte boundary (4..11), 5 characters in 3 words (12..17).
    Field v(18, '\0');
    int16_t done = 7;
    ERRBLOCK eb = marked();
    RDBVALS(level_, 3, tags, types, v.p(), &done, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(done, 3);
    // The five characters are "m" and four spaces.
    EXPECT_EQ(v.text().substr(12, 5), "m    ");
    eb = marked();
    // Writing the same packed buffer back must succeed with the same layout.
    WDBVALS(level_, 3, tags, types, v.p(), &done, &eb);
    EXPECT_EQ(eb.code, 0);
    const DA_RECID_PAIR pairs[3] = {{level_, tags[0]}, {level_, tags[1]}, {level_, tags[2]}};
    Field m(18, '\0');
    eb = marked();
    // Reading the same three fields through record and tag pairs must produce a buffer identical
    // to the single-record read.
    MRDBVALS(3, pairs, types, m.p(), &done, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(m.text(), v.text());
    // Occurrences: 3 notes of 9 characters take 10 bytes each; 10 times as XTS and XUST.
    const int32_t notes = ftag("P101 MAINT_NOTES");
    const int32_t times = ftag("TK101_LEVEL IP_HIST_TIME");
    Field n9(30);
    eb = marked();
    // Type 9 reads 9 characters per occurrence, and the first 9 are compared with the start of the
    // first note.
    RDBOCCS(pump_, notes, 1, 3, 9, n9.p(), &done, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(n9.text().substr(0, 9), "2026-01-1");
    for (int16_t type : {int16_t(DA_DT_XTS), int16_t(DA_DT_XUST), int16_t(DA_DT_INT16X3)}) {
        SCOPED_TRACE(type);
        // XTS and XUST take 8 bytes per occurrence and INT16X3 takes 6, so t is 80 or 60 bytes for
        // ten occurrences.
        const size_t size = type == DA_DT_INT16X3 ? 6 : 8;
        Field t(10 * size);
        eb = marked();
        RDBOCCS(level_, times, 1, 10, type, t.p(), &done, &eb);
        // Each read form must write some code, whether or not the server accepts the type for this
        // field.
        EXPECT_NE(eb.code, marked().code);
        std::unique_ptr<ERRBLOCK[]> occ(new ERRBLOCK[10]);
        eb = marked();
        IRDBOCCS(level_, times, type, 1, 10, t.p(), 0, &done, occ.get(), &eb);
        EXPECT_NE(eb.code, marked().code);
        void* bufs[1] = {t.p()};
        int16_t field_out = 7;
        eb = marked();
        MRDBOCCS(level_, 1, &times, &type, 1, 10, bufs, &done, &field_out, &eb);
        EXPECT_NE(eb.code, marked().code);
    }
}

// The library stopped while a server is connected, then called again.
TEST_F(SweepConnected, CallsAfterShutdownWithAConnectedServer) {
    const int32_t value = ftag("TK101_LEVEL IP_VALUE");
    // Shutting down with a server still connected gives 1, and from then on the library is
    // stopped.
    EXPECT_EQ(DaShutdown(), 1);
    ERRBLOCK eb = marked();
    double d = 7;
    DB2DUBL(level_, value, &d, &eb);
    // The ids from SetUp are no longer usable, and reads and name lookups must fail.
    EXPECT_LT(eb.code, 0);
    EXPECT_EQ(NAME2RECID("TK101", 5), -1);
    sweep_data_calls(hostile_patterns(), expect_refused);
    // The rows run with known 0 because the library is stopped and no server is usable.
    run_rows(table_rows(0));
}

// Connections against real velquor34d processes: the hand-shake by protocol
// version, servers that are down, die, refuse, stall or sit behind the port
// mapper, reconnection, the background pass and ERRMESS of server codes.
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "connect_fixture.h"
#include "servers/base64.h"
#include "servers/identity.h"
#include "servers/background.h"
#include "servers/server.h"

using namespace vq34test;
using Clock = std::chrono::steady_clock;

namespace {

// The record file's escaping of a text.
std::string esc(const std::string& s) {
    // Each byte outside printable ASCII 0x21..0x7E, and also '%' and '=', becomes '%' plus two
    // upper-case hex digits. So a space gives "%20", "a=b" gives "a%3Db" and a NUL gives "%00".
    // Every other byte is copied as it is.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x21 || c > 0x7E || c == '%' || c == '=') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string b64(const std::string& s) {
    // The 256-byte buffer holds the encoding of up to 189 input bytes, which is 252 characters
    // plus the terminator. If the encode fails, the EXPECT records it and n, which the encoder
    // sets to 0, yields an empty text.
    char out[256];
    size_t n = 0;
    EXPECT_TRUE(vq34::base64_encode(s.data(), s.size(), out, &n));
    return std::string(out, n);
}

std::string process_user() {
    // The effective user's account name, or an empty text when getpwuid finds no entry. The tests
    // compare it with the user in the identity store.
    struct passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "";
}

// Polls f every 10 ms until it holds or ms milliseconds pass. It then gives f one last try, so a
// condition that turns true right at the deadline still counts.
template <class F>
bool eventually(F&& f, int ms = 5000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
}

using Connect = ConnectFixture;

}  // namespace

TEST_F(Connect, HandshakeFollowsTheProtocolVersion) {
    struct Case {
        int version;
        int identity_proc;
    } cases[] = {{6, 317}, {7, 317}, {8, 323}, {9, 323}, {11, 348}, {12, 348}};
    const std::string user = process_user();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ServerProcess srv;
        ASSERT_TRUE(srv.start_recording({"--protocol-version", std::to_string(c.version)}));
        // The code starts at -1, so the check below shows that add wrote 0 into the block.
        ERRBLOCK eb{-1, 0, 0};
        int idx = add(srv.port, "", &eb);
        ASSERT_GT(idx, 0);
        EXPECT_EQ(eb.code, 0);
        EXPECT_EQ(state(idx), DA_STATE_CONNECTED);
        EXPECT_EQ(DaGetLastError(), 0);
        // The full call sequence of a hand-shake as the recording server saw it, in order. Only
        // the identity procedure changes with the version.
        EXPECT_EQ(procs(srv), (std::vector<int>{295, 303, c.identity_proc, 308, 353, 1, 101}));

        vq34::IdentityCopy id;
        vq34::identity_copy(&id);
        ASSERT_STREQ(id.user, user.c_str());
        // From version 11 the domain and user are sent Base64-encoded; below it they go as plain
        // text. Both forms are compared in the record file's escaping.
        if (c.version < 11) {
            EXPECT_EQ(recorded(srv, c.identity_proc, "domain"), esc(id.domain));
            EXPECT_EQ(recorded(srv, c.identity_proc, "user"), esc(user));
        } else {
            EXPECT_EQ(recorded(srv, c.identity_proc, "domain"), esc(b64(id.domain)));
            EXPECT_EQ(recorded(srv, c.identity_proc, "user"), esc(b64(user)));
        }
        // Computer and program are sent only from version 8 on. At 6 and 7 procedure 317 records
        // no computer field, so the lookup gives an empty text.
        if (c.version >= 8) {
            EXPECT_EQ(recorded(srv, c.identity_proc, "computer"), esc(id.computer));
            EXPECT_EQ(recorded(srv, c.identity_proc, "program"), esc(id.program));
        } else {
            EXPECT_EQ(recorded(srv, c.identity_proc, "computer"), "");
        }
        // The arguments of the later hand-shake calls are the same at every version.
        EXPECT_EQ(recorded(srv, 308, "a"), "6");
        EXPECT_EQ(recorded(srv, 308, "b"), "5001");
        EXPECT_EQ(recorded(srv, 353, "a"), "17");
        EXPECT_EQ(recorded(srv, 1, "group"), "1");
        EXPECT_EQ(recorded(srv, 1, "start"), "300");

        int32_t v = 0;
        EXPECT_EQ(GetDAServerVersion(&v), 0);
        // GetDAServerVersion reports the protocol version the server was started with.
        EXPECT_EQ(v, c.version);
        // The value starts far above the bound, so the check shows the call wrote a measured time
        // under one second.
        uint32_t ms = 99999;
        EXPECT_EQ(GetNetWorkRoundTripTime(&ms), 0);
        EXPECT_LT(ms, 1000u);
        // The library is stopped and reopened between cases so each case adds its own server to a
        // fresh table. The check after it reads the last call recorded during the stop.
        DaShutdown();
        ASSERT_EQ(DaInitialize(0), 1);
        EXPECT_EQ(procs(srv).back(), 102);  // the end call at stop
    }
}

TEST_F(Connect, ConnectionLogLines) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    // The extra options set an alias, which the log prints in upper case (plant becomes PLANT),
    // and a GMT offset.
    int idx = add(srv.port, " /ALIAS=plant /GMTOFFSET=-5:00");
    ASSERT_GT(idx, 0);
    char pid[16];
    // A direct connection logs the pid as eight hex digits, right-aligned with spaces; for example
    // pid 4660 becomes "    1234".
    snprintf(pid, sizeof pid, "%8X", unsigned(srv.pid()));
    const std::string p = std::to_string(srv.port);
    std::string text = log();
    EXPECT_NE(text.find("Successful connection to server number 300363 version 5 on 127.0.0.1 at port number " + p + "."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("Server pid is ") + pid + " on 127.0.0.1. Alias is PLANT."), std::string::npos) << text;
    EXPECT_NE(text.find("Server GMT Offset = "), std::string::npos);
    DaShutdown();
    text = log();
    EXPECT_NE(text.find("Closed connection to server on 127.0.0.1 at port number " + p + ". Alias is PLANT."),
              std::string::npos)
        << text;
    ASSERT_EQ(DaInitialize(0), 1);

    // On a port where nothing listens, the add still returns an index and the log reports the
    // failure. Because the line has no /GMTOFFSET=, the log also notes the missing offset.
    uint16_t dead = unused_port();
    ASSERT_GT(add(dead, " /V=1"), 0);
    text = log();
    EXPECT_NE(text.find("Failed connection to server on 127.0.0.1 at port number " + std::to_string(dead) + "."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("GMT Offset not specified in config file."), std::string::npos);
}

TEST_F(Connect, ServerDownWhenAddedIsConnectedByTheBackgroundPass) {
    uint16_t port = unused_port();
    ASSERT_GT(port, 0);
    // A zeroed block. The add leaves no error in it even though the server is down; the failure
    // shows only through the state and DaGetLastError.
    ERRBLOCK eb{};
    int idx = add(port, "", &eb);
    ASSERT_GT(idx, 0);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(state(idx), DA_STATE_NOT_CONNECTED);
    EXPECT_EQ(DaGetLastError(), DA_CONNECTION_FATAL);
    uint32_t ms = 0;
    // With the default server not connected, both calls return -1, and the version call still
    // writes 1.
    EXPECT_EQ(GetNetWorkRoundTripTime(&ms), -1);
    int32_t v = 0;
    EXPECT_EQ(GetDAServerVersion(&v), -1);
    EXPECT_EQ(v, 1);

    vq34::background_pass();  // still down: back to 0
    EXPECT_EQ(state(idx), DA_STATE_NOT_CONNECTED);

    ServerProcess srv;
    // A server now listens on the very port the entry was added with, so the next pass connects
    // it.
    ASSERT_TRUE(srv.start_recording({"--port", std::to_string(port)}));
    vq34::background_pass();
    EXPECT_EQ(state(idx), DA_STATE_CONNECTED);
    EXPECT_EQ(procs(srv).back(), 295);  // connected, then measured
    EXPECT_EQ(GET_DEFAULT_NODE(), idx);  // the pass leaves the thread's servers alone
}

TEST_F(Connect, FatalFlagRefusesAnUnreachableServer) {
    ERRBLOCK eb{};
    // With /FATAL an unreachable server is not added. add returns 0 and the code goes into the
    // block.
    EXPECT_EQ(add(unused_port(), " /FATAL", &eb), 0);
    EXPECT_EQ(eb.code, DA_CONNECTION_FATAL);
}

TEST_F(Connect, NewServerAnsweringOnlyAtVersionOneIsRefused) {
    ServerProcess srv;
    // The server answers only at program version 1 while running protocol 6, and /FATAL turns the
    // refusal into a failed add.
    ASSERT_TRUE(srv.start_recording({"--versions", "1-1", "--protocol-version", "6"}));
    ERRBLOCK eb{};
    EXPECT_EQ(add(srv.port, " /FATAL", &eb), 0);
    EXPECT_EQ(eb.code, DA_CONNECTION_FATAL);
    // Only the fall-back at program version 1 was served: the check, then the version.
    auto lines = srv.record_lines();
    // Exactly two calls reached the server: 295 at version 1 (the second field), then 303. No
    // identity call or later step follows.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][0], "295");
    EXPECT_EQ(lines[0][1], "1");
    EXPECT_EQ(lines[1][0], "303");
}

TEST_F(Connect, CallTimeOutOfZeroOrBelowMeansTheDefault) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start());
    // Both zero and a negative /T= fall back to the default call time-out, so the add connects and
    // a round trip succeeds.
    for (const char* t : {" /T=0", " /T=-5"}) {
        int idx = add(srv.port, t);
        ASSERT_GT(idx, 0) << t;
        EXPECT_EQ(state(idx), DA_STATE_CONNECTED) << t;
        uint32_t ms;
        EXPECT_EQ(GetNetWorkRoundTripTime(&ms), 0) << t;
    }
}

class ConnectBackground : public ConnectFixture {
    // A 50 ms interval for the background thread, so a reconnection is expected well within the 5
    // s of eventually.
    const char* interval_ms() override { return "50"; }
};

TEST_F(ConnectBackground, ThreadReconnectsWithinItsInterval) {
    uint16_t port = unused_port();
    int idx = add(port);
    ASSERT_GT(idx, 0);
    // The thread runs while the library is initialised. It picks up the server started afterwards
    // on the empty port without any explicit pass, and DaShutdown stops it.
    ASSERT_TRUE(vq34::background_running());
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--port", std::to_string(port)}));
    EXPECT_TRUE(eventually([&] { return state(idx) == DA_STATE_CONNECTED; }));
    DaShutdown();
    EXPECT_FALSE(vq34::background_running());
}

TEST_F(Connect, IdleServerIsProbedBusyServerIsNot) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start_recording());
    int idx = add(srv.port);
    ASSERT_EQ(state(idx), DA_STATE_CONNECTED);
    vq34::background_pass();  // the hand-shake counts as activity
    // The count so far. One more pass over an idle server adds exactly one call, a 295.
    size_t n = procs(srv).size();
    vq34::background_pass();  // idle since: probed
    EXPECT_EQ(procs(srv).size(), n + 1);
    EXPECT_EQ(procs(srv).back(), 295);
    char text[64] = "hello";
    EXPECT_EQ(GetUserNameTest(text), 1);  // a call: the next pass leaves it alone
    n = procs(srv).size();
    vq34::background_pass();
    // The user-name call counted as activity, so this pass sends no probe.
    EXPECT_EQ(procs(srv).size(), n);
}

TEST_F(Connect, ServerKilledDuringACall) {
    ServerProcess srv;
    // Procedure 307, reached by GetUserNameTest, stalls 3 s on the server. The killer thread ends
    // the server after 200 ms, so the call has to fail on the broken connection before the stall
    // runs out.
    ASSERT_TRUE(srv.start({"--stall", "307:3000"}));
    // The port is kept so a second server can be started on it after this one dies.
    const uint16_t port = srv.port;
    int idx = add(port);
    ASSERT_EQ(state(idx), DA_STATE_CONNECTED);
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        srv.kill_now();
    });
    char text[32] = "who";
    auto t0 = Clock::now();
    EXPECT_EQ(GetUserNameTest(text), -1);
    killer.join();
    // A failure under 3 s shows it came from the killed connection, not from the end of the stall.
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(DaGetLastError(), DA_RPC_ERROR);
    EXPECT_EQ(state(idx), DA_STATE_CONNECTION_LOST);
    // Calls on a lost connection go nowhere; the next pass reconnects.
    uint32_t ms = 0;
    EXPECT_EQ(GetNetWorkRoundTripTime(&ms), -1);
    ServerProcess again;
    // A fresh recording server on the same port, for the pass to reconnect to.
    ASSERT_TRUE(again.start_recording({"--port", std::to_string(port)}));
    vq34::background_pass();
    EXPECT_EQ(state(idx), DA_STATE_CONNECTED);
    EXPECT_EQ(GetNetWorkRoundTripTime(&ms), 0);
}

TEST_F(Connect, RefusedProcedureKeepsTheConnection) {
    ServerProcess srv;
    // Only 307 is refused. The call fails as unsupported, yet the connection stays connected and a
    // round trip still works.
    ASSERT_TRUE(srv.start({"--refuse", "307"}));
    int idx = add(srv.port);
    ASSERT_EQ(state(idx), DA_STATE_CONNECTED);
    char text[32] = "who";
    EXPECT_EQ(GetUserNameTest(text), -1);
    EXPECT_EQ(DaGetLastError(), DA_NOT_SUPPORTED_BY_SERVER);
    EXPECT_EQ(state(idx), DA_STATE_CONNECTED);
    uint32_t ms = 0;
    EXPECT_EQ(GetNetWorkRoundTripTime(&ms), 0);
}

TEST_F(Connect, ReconnectServer) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start_recording());
    int idx = add(srv.port);
    ASSERT_EQ(state(idx), DA_STATE_CONNECTED);
    size_t n = procs(srv).size();
    // st starts non-zero, so the checks show the call wrote 0.
    int16_t st = 123;
    EXPECT_EQ(DaReconnectServer(int16_t(idx), &st), 0);
    EXPECT_EQ(st, 0);
    // Index 0 is accepted as well. Reconnecting a connected server sends nothing, and the 50 ms
    // wait gives any stray call time to be recorded.
    EXPECT_EQ(DaReconnectServer(0, &st), 0);
    EXPECT_EQ(st, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(procs(srv).size(), n);  // nothing sent

    // Both -1 and an index past the table (idx + 5) are refused with DA_INVALID_SERVER_INDEX, in
    // the return value and in st.
    EXPECT_EQ(DaReconnectServer(-1, &st), DA_INVALID_SERVER_INDEX);
    EXPECT_EQ(st, DA_INVALID_SERVER_INDEX);
    EXPECT_EQ(DaReconnectServer(int16_t(idx + 5), &st), DA_INVALID_SERVER_INDEX);
    EXPECT_EQ(st, DA_INVALID_SERVER_INDEX);

    // A lost connection is connected again: a fresh hand-shake and a round trip.
    vq34::DaServer* s = vq34::server_lookup(idx);
    // The entry is forced into the lost state through the table: lookup takes a reference, the
    // store changes the state and release gives the reference back.
    s->state.store(DA_STATE_CONNECTION_LOST);
    vq34::server_release(s);
    EXPECT_EQ(DaReconnectServer(int16_t(idx), &st), 0);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(state(idx), DA_STATE_CONNECTED);
    std::vector<int> after = procs(srv);
    // The calls after the count: a full hand-shake with identity procedure 348, as at protocol 11
    // or 12, then one more 295.
    EXPECT_EQ(std::vector<int>(after.begin() + long(n), after.end()),
              (std::vector<int>{295, 303, 348, 308, 353, 1, 101, 295}));

    // With the server stopped, reconnecting a lost entry fails with DA_SERVER_DOWN and drops its
    // state to not connected.
    srv.stop();
    s = vq34::server_lookup(idx);
    s->state.store(DA_STATE_CONNECTION_LOST);
    vq34::server_release(s);
    EXPECT_EQ(DaReconnectServer(int16_t(idx), &st), DA_SERVER_DOWN);
    EXPECT_EQ(st, DA_SERVER_DOWN);
    EXPECT_EQ(state(idx), DA_STATE_NOT_CONNECTED);
}

TEST_F(Connect, ErrmessAsksTheServer) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start_recording());
    int idx = add(srv.port);
    ASSERT_GT(idx, 0);
    char text[80];
    int16_t len = -1;
    // The server looks up code -2 through procedure 158, which records the code. The text comes
    // back and len gets its length.
    ERRBLOCK eb{-2, 0, 0};
    ERRMESS(&eb, text, &len);
    EXPECT_STREQ(text, "Client machine not authorized to access database server.");
    EXPECT_EQ(len, int16_t(strlen(text)));
    EXPECT_EQ(recorded(srv, 158, "code"), "-2");

    // A record-carrying code: the server sees the plain record id, the block gets the index back.
    eb = ERRBLOCK{-4, DaEmbedServerIndex(123, int16_t(idx)), 7};
    ERRMESS(&eb, text, &len);
    EXPECT_GT(len, 0);
    EXPECT_EQ(recorded(srv, 158, "arg1"), "123");
    EXPECT_EQ(eb.arg1, DaEmbedServerIndex(123, int16_t(idx)));

    // Server gone: no text.
    srv.kill_now();
    // Once the server is killed, ERRMESS gives an empty text and length 0 rather than any message.
    eb = ERRBLOCK{-3, 0, 0};
    ERRMESS(&eb, text, &len);
    EXPECT_EQ(len, 0);
    EXPECT_STREQ(text, "");
}

TEST_F(Connect, PortMappedServer) {
    PortmapperGuard pm;
    if (!pm.ensure()) GTEST_SKIP() << "no port mapper on 127.0.0.1:111 and rpcbind cannot be started";
    // Another test's server may hold the registration for a moment: retry, bounded.
    ServerProcess srv;
    bool started = false;
    // Up to 20 tries, 250 ms apart, about 5 s in all. The assignment inside the condition ends the
    // loop at the first successful start.
    for (int i = 0; i < 20 && !(started = srv.start_recording({"--portmap", "--versions", "5-5"})); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(started);
    ERRBLOCK eb{};
    // The line names group number 1 instead of a port. The log then reports the group number, and
    // the server was started with --portmap.
    int idx = DaAddServer("127.0.0.1 1", &eb);
    ASSERT_GT(idx, 0);
    EXPECT_EQ(state(idx), DA_STATE_CONNECTED);
    // The last recorded call is 101, the final step of the hand-shake sequence.
    EXPECT_EQ(procs(srv).back(), 101);
    EXPECT_NE(log().find("Successful connection to server number 300363 version 5 on 127.0.0.1 at group number 1."),
              std::string::npos)
        << log();
    char pid[64];
    // Here the pid is logged in decimal, unlike the eight-digit hex form of a direct connection.
    snprintf(pid, sizeof pid, "Server pid is %d on 127.0.0.1.", int(srv.pid()));
    EXPECT_NE(log().find(pid), std::string::npos);
}

// ---- identity on the connection and the identity calls ------------------------

class ConnectLongDomain : public ConnectFixture {
    std::string settings() override {
        // A 190-character domain, one more than the 189 bytes the Base64 encoder accepts. It
        // therefore cannot be sent from protocol 11 on.
        return "[HKLM\\SOFTWARE\\Korvalis\\Security]\nDomain=" + std::string(190, 'D') + "\n";
    }
};

TEST_F(ConnectLongDomain, UnencodableIdentityFailsTheConnection) {
    ServerProcess v12, v9;
    ASSERT_TRUE(v12.start({"--protocol-version", "12"}));
    ASSERT_TRUE(v9.start({"--protocol-version", "9"}));
    ERRBLOCK eb{};
    EXPECT_EQ(add(v12.port, " /FATAL", &eb), 0);
    // The version-12 server fails with DA_IDENTITY_ENCODE, and with /FATAL the add returns 0.
    EXPECT_EQ(eb.code, DA_IDENTITY_ENCODE);
    EXPECT_GT(add(v9.port, " /FATAL", &eb), 0);  // plain texts below 11
}

TEST_F(Connect, RefusedIdentity) {
    // The server is started with this variable naming the process user. The add then fails with
    // DA_NO_SECURITY_CONTEXT.
    ScopedEnv refuse("VQ34D_REFUSE_USER", process_user().c_str());
    ServerProcess srv;
    ASSERT_TRUE(srv.start({"--protocol-version", "7"}));
    ERRBLOCK eb{};
    EXPECT_EQ(add(srv.port, " /FATAL", &eb), 0);
    EXPECT_EQ(eb.code, DA_NO_SECURITY_CONTEXT);
    // Without /FATAL the same refusal still adds the entry, not connected, and leaves the code in
    // DaGetLastError.
    int idx = add(srv.port, "", &eb);
    ASSERT_GT(idx, 0);
    EXPECT_EQ(state(idx), DA_STATE_NOT_CONNECTED);
    EXPECT_EQ(DaGetLastError(), DA_NO_SECURITY_CONTEXT);
}

TEST_F(Connect, RefreshUserContext) {
    ServerProcess v12, v7;
    ASSERT_TRUE(v12.start_recording({"--protocol-version", "12"}));
    ASSERT_TRUE(v7.start_recording({"--protocol-version", "7"}));
    const std::string user = process_user();
    int i12 = add(v12.port);
    int i7 = add(v7.port);
    ASSERT_GT(i12, 0);
    ASSERT_GT(i7, 0);

    // The -9 lets the checks show that a successful refresh sets the code to 0.
    ERRBLOCK eb{-9, 0, 0};
    ASSERT_EQ(DaSetDefaultServer(int16_t(i12), &eb), 1);
    // At protocol 12 refresh sends the process identity through 347. The user is Base64 with a
    // trailing NUL, which the escaping writes as %00.
    EXPECT_EQ(REFRESHUSERCONTEXT(0, &eb), 0);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(v12, 347, "user"), esc(b64(user) + std::string(1, '\0')));
    // Argument 1 is refused with DA_NO_USER_CONTEXT.
    EXPECT_EQ(REFRESHUSERCONTEXT(1, &eb), DA_NO_USER_CONTEXT);
    EXPECT_EQ(eb.code, DA_NO_USER_CONTEXT);

    const char* key = "{7d3a9c52-b1e4-4F08-9a6c-52e7d0b81f3a}";
    // With a matching key the Ex form sends the given domain and user instead of the stored ones.
    // This key differs from the default key only in letter case.
    EXPECT_EQ(REFRESHUSERCONTEXTEX(key, "PLANT", "op", &eb), 0);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(v12, 347, "domain"), esc(b64("PLANT") + std::string(1, '\0')));
    EXPECT_EQ(recorded(v12, 347, "user"), esc(b64("op") + std::string(1, '\0')));
    vq34::IdentityCopy id;
    vq34::identity_copy(&id);
    EXPECT_STREQ(id.user, user.c_str());  // the store is not changed
    // Besides case, this key differs in its last character, and it is refused with DA_INVALID_KEY.
    EXPECT_EQ(REFRESHUSERCONTEXTEX("{7D3A9C52-B1E4-4f08-9A6C-52E7D0B81F3B}", "PLANT", "op", &eb), DA_INVALID_KEY);
    EXPECT_EQ(eb.code, DA_INVALID_KEY);
    // An empty domain cannot be encoded. A null key, or a null error block, is refused.
    EXPECT_EQ(REFRESHUSERCONTEXTEX(key, "", "op", &eb), DA_IDENTITY_ENCODE);
    EXPECT_EQ(REFRESHUSERCONTEXTEX(nullptr, "PLANT", "op", &eb), DA_INVALID_KEY);
    EXPECT_EQ(REFRESHUSERCONTEXT(0, nullptr), DA_ARGUMENT_OUT_OF_RANGE);

    // At protocol 7 refresh goes through 318 as plain text, and the Ex form is reported as
    // unsupported.
    ASSERT_EQ(DaSetDefaultServer(int16_t(i7), &eb), 1);
    EXPECT_EQ(REFRESHUSERCONTEXT(0, &eb), 0);
    EXPECT_EQ(recorded(v7, 318, "user"), esc(user));
    REFRESHUSERCONTEXTEX(key, "PLANT", "op", &eb);
    EXPECT_EQ(eb.code, DA_NOT_SUPPORTED_BY_SERVER);

    // A server that is down.
    v7.kill_now();
    uint32_t ms;
    // After the kill, one failed round trip marks the server lost. Refresh then reports
    // DA_SERVER_DOWN with the server's index in arg1.
    GetNetWorkRoundTripTime(&ms);  // marks it lost
    ASSERT_EQ(state(i7), DA_STATE_CONNECTION_LOST);
    EXPECT_EQ(REFRESHUSERCONTEXT(0, &eb), DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, i7);
}

TEST_F(Connect, SetUserNameAndPasswordAndGetUserNameTest) {
    ServerProcess srv;
    ASSERT_TRUE(srv.start_recording({"--protocol-version", "9"}));
    int idx = add(srv.port);
    ASSERT_GT(idx, 0);
    // A non-zero return means the identity was accepted. It reaches the server only at the next
    // hand-shake, so the entry is forced lost and reconnected.
    EXPECT_NE(SetUserNameAndPassword("PLANT", "operator", "s3cret-pw"), 0);
    int16_t st = 0;
    vq34::DaServer* s = vq34::server_lookup(idx);
    s->state.store(DA_STATE_CONNECTION_LOST);
    vq34::server_release(s);
    ASSERT_EQ(DaReconnectServer(int16_t(idx), &st), 0);
    // At protocol 9 the identity goes through 323 as plain text.
    EXPECT_EQ(recorded(srv, 323, "domain"), "PLANT");
    EXPECT_EQ(recorded(srv, 323, "user"), "operator");

    // The answer is cut to the length of the text sent.
    char small[8] = "abc";
    // "abc" is 3 characters long, so the answer "PLANT\operator" comes back as "PLA".
    EXPECT_EQ(GetUserNameTest(small), 1);
    EXPECT_STREQ(small, "PLA");
    char big[64] = "a text long enough for the answer";
    EXPECT_EQ(GetUserNameTest(big), 1);
    EXPECT_STREQ(big, "PLANT\\operator");
    // A null text is refused with -1.
    EXPECT_EQ(GetUserNameTest(nullptr), -1);
    std::string huge(5000, 'x');
    EXPECT_EQ(GetUserNameTest(huge.data()), -1);  // refused before sending: the connection stays up
    EXPECT_EQ(state(idx), DA_STATE_CONNECTED);
    // A 256-character domain makes the call return 0 and leaves the store as it was.
    EXPECT_EQ(SetUserNameAndPassword(std::string(256, 'd').c_str(), "u", "p"), 0);
    vq34::IdentityCopy id;
    vq34::identity_copy(&id);
    EXPECT_STREQ(id.domain, "PLANT");  // unchanged

    // The password is never sent nor logged.
    for (const auto& words : srv.record_lines())
        for (const auto& w : words) EXPECT_EQ(w.find("s3cret"), std::string::npos);
    EXPECT_EQ(log().find("s3cret"), std::string::npos);
}

// ---- time-outs ---------------------------------------------------------------------

class ConnectShortTimeout : public ConnectFixture {
    std::string settings() override {
        // The config file in the fixture's directory sets RPCTimeout to 10, and the returned
        // setting points the client at that directory.
        std::string xml = dir.write("velquor34_api.config", "<VELQUOR34_API_CLIENT RPCTimeout=\"10\"/>\n");
        return "[HKLM\\SOFTWARE\\Korvalis\\Setup]\nNORVACOMMON=" + dir.path + "\n";
    }
};

TEST_F(ConnectShortTimeout, StalledServerTimesOut) {
    ServerProcess srv;
    // Procedure 347 stalls 11.5 s. The bounds below show this call waits for the configured 10 s
    // rather than for the line's /T=1.
    ASSERT_TRUE(srv.start({"--stall", "347:11500", "--protocol-version", "12"}));
    int idx = add(srv.port, " /T=1");
    ASSERT_EQ(state(idx), DA_STATE_CONNECTED);
    ERRBLOCK eb{};
    auto t0 = Clock::now();
    EXPECT_EQ(REFRESHUSERCONTEXT(0, &eb), 1);  // the finish step's "error" result
    auto took = Clock::now() - t0;
    EXPECT_EQ(eb.code, DA_RPC_ERROR);
    EXPECT_EQ(eb.arg1, 5);  // RPC status: timed out
    // A window of 9.5 to 11.5 s places the failure at the configured 10 s, before the stall would
    // have ended.
    EXPECT_GE(took, std::chrono::milliseconds(9500));
    EXPECT_LT(took, std::chrono::milliseconds(11500));
    EXPECT_EQ(state(idx), DA_STATE_CONNECTION_LOST);
    srv.kill_now();
}

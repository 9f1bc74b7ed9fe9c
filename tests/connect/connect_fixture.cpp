/*
 * Starts one library per test and provides helpers over it. SetUp points the log, settings file
 * and reconnect interval at test values through environment variables, initializes the library and
 * waits for the background thread's first pass. TearDown shuts down until the reference count
 * reaches zero.
 */
#include "connect_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

#include "base/log.h"
#include "servers/background.h"
#include "servers/connect.h"
#include "servers/server.h"

namespace vq34test {

void ConnectFixture::SetUp() {
    log_path = dir.path + "/vq34.log";
    // The variables are set before log_reset and DaInitialize so both read the test's values; env
    // holds the ScopedEnv objects for the fixture's lifetime.
    env.push_back(std::make_unique<ScopedEnv>("TARVOKRPC_LOG", log_path.c_str()));
    const std::string reg = dir.write("registry.conf", settings());
    env.push_back(std::make_unique<ScopedEnv>("VELQUOR34_REGISTRY", reg.c_str()));
    env.push_back(std::make_unique<ScopedEnv>("VELQUOR34_RECONNECT_INTERVAL_MS", interval_ms()));
    vq34::log_reset();
    ASSERT_EQ(DaInitialize(0), 1);
    // The background thread makes its first pass as soon as it starts: have
    // it done before the test adds servers, so that passes come only when the
    // test runs them (or its interval says).
    const uint64_t before = vq34::background_passes();
    vq34::background_start();
    // Waits up to 500 × 10 ms, 5 seconds in all, for the pass counter to move.
    for (int i = 0; i < 500 && vq34::background_passes() == before; ++i) usleep(10000);
    ASSERT_GT(vq34::background_passes(), before);
}

void ConnectFixture::TearDown() {
    while (DaGetReferenceCount() > 0) DaShutdown();
    vq34::log_reset();
}

int ConnectFixture::add(uint16_t port, const std::string& opts, ERRBLOCK* eb) {
    ERRBLOCK local{};
    std::string line = "127.0.0.1 1 /PORT=" + std::to_string(port) + opts;
    return DaAddServer(line.c_str(), eb ? eb : &local);
}

int ConnectFixture::state(int index) {
    vq34::DaServer* s = vq34::server_lookup(index);
    int st = s ? s->state.load() : -1;
    vq34::server_release(s);
    return st;
}

std::vector<int> ConnectFixture::procs(const ServerProcess& p) {
    std::vector<int> out;
    for (const auto& words : p.record_lines())
        if (!words.empty()) out.push_back(std::stoi(words[0]));
    return out;
}

std::string ConnectFixture::recorded(const ServerProcess& p, int proc, const std::string& key) {
    std::string value;
    for (const auto& words : p.record_lines()) {
        // Every matching line clears the value and searches again, so the result comes from the
        // last such line, and a key missing there gives "".
        if (words.empty() || std::stoi(words[0]) != proc) continue;
        value.clear();
        for (const auto& w : words)
            if (w.rfind(key + "=", 0) == 0) value = w.substr(key.size() + 1);
    }
    return value;
}

uint16_t unused_port() {
    // Seeding from the process id makes separate test processes try different ports in
    // 20000..31999. A port counts as unused when a loopback bind succeeds, and 0 is returned after
    // 200 failures.
    std::mt19937 rng(static_cast<unsigned>(getpid()) * 7919u);
    for (int i = 0; i < 200; ++i) {
        uint16_t port = static_cast<uint16_t>(20000 + rng() % 12000);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool free_port = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free_port) return port;
    }
    return 0;
}

}  // namespace vq34test

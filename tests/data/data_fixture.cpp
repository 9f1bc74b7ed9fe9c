/*
 * Fixture for the data-access tests. Each test points the log and the server binary at scoped
 * environment variables and initializes the library. It then starts loopback velquor34d processes
 * that record the calls they serve, and registers each with DaAddServer. Helpers resolve names
 * through the library and read the servers' record lines. TearDown shuts the library down fully
 * before dropping the server processes.
 */
#include "data_fixture.h"

#include <cstdlib>
#include <cstring>

namespace vq34test {

void DataTest::SetUp() {
    // The log goes inside this test's dir.
    log_env_ = std::make_unique<ScopedEnv>("TARVOKRPC_LOG", (dir.path + "/vq34.log").c_str());
    // The build tree's server, whichever way the support library resolves it.
    if (!std::getenv("VQ34D_PATH")) server_env_ = std::make_unique<ScopedEnv>("VQ34D_PATH", VQ34_BINARY_DIR "/server/velquor34d");
    ASSERT_EQ(DaInitialize(0), 1);
}

void DataTest::TearDown() {
    while (DaGetReferenceCount() > 0) DaShutdown();
    servers_.clear();
}

int16_t DataTest::start(int protocol_version, const std::string& db_text, const std::vector<std::string>& extra) {
    auto p = std::make_unique<ServerProcess>();
    std::vector<std::string> opts = {"--loopback", "--protocol-version", std::to_string(protocol_version)};
    if (db_text.empty()) {
        opts.push_back("--demo");
    } else {
        opts.push_back("--db");
        // The file is named by servers_.size(), so a second server in the same test gets its own
        // database file.
        opts.push_back(dir.write("db" + std::to_string(servers_.size()) + ".db", db_text));
    }
    opts.insert(opts.end(), extra.begin(), extra.end());
    if (!p->start_recording(opts)) {
        ADD_FAILURE() << "velquor34d did not start";
        // 0 tells the caller that no server was added.
        return 0;
    }
    std::string line = "127.0.0.1 1 /PORT=" + std::to_string(p->port);
    ERRBLOCK eb{};
    int idx = DaAddServer(line.c_str(), &eb);
    EXPECT_GT(idx, 0) << "DaAddServer: " << eb.code;
    servers_.push_back(std::move(p));
    return int16_t(idx);
}

int32_t DataTest::recid(const char* record) {
    ERRBLOCK eb{};
    int32_t id = 0;
    DECODNAM(record, int16_t(strlen(record)), &id, &eb);
    EXPECT_EQ(eb.code, 0) << record;
    return id;
}

int32_t DataTest::ftag(const char* record, const char* field) {
    std::string text = std::string(record) + " " + field;
    ERRBLOCK eb{};
    int32_t id = 0, ft = 0;
    // DECODRAF parses "record field" text; only the field tag is returned.
    DECODRAF(text.c_str(), int16_t(text.size()), &id, &ft, &eb);
    EXPECT_EQ(eb.code, 0) << text;
    return ft;
}

std::vector<int> DataTest::procs(int16_t index) {
    std::vector<int> out;
    for (const auto& words : server(index).record_lines())
        if (!words.empty()) out.push_back(std::stoi(words[0]));
    return out;
}

std::string DataTest::recorded(int16_t index, int proc, const std::string& key) {
    std::string value;
    for (const auto& words : server(index).record_lines()) {
        // value is reset at each matching line, so the result comes from the last line with this
        // proc, and is empty if that line lacks the key.
        if (words.empty() || std::stoi(words[0]) != proc) continue;
        value.clear();
        for (const auto& w : words)
            if (w.rfind(key + "=", 0) == 0) value = w.substr(key.size() + 1);
    }
    return value;
}

}  // namespace vq34test

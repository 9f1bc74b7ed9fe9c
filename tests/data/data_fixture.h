// Fixture of the data-family integration tests: velquor34d processes with the
// demonstration plant (or a database text of the test's own) and the library
// connected to them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server_process.h"
#include "test_support.h"
#include "velquor34_api.h"

namespace vq34test {

class DataTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a recording velquor34d (demonstration plant unless `db_text` is
    // given) at a protocol version and adds it to the library's table; the
    // server index.
    // `extra`: further options of velquor34d (e.g. --data DIR).
    int16_t start(int protocol_version = 12, const std::string& db_text = "",
                  const std::vector<std::string>& extra = {});
    ServerProcess& server(int16_t index) { return *servers_.at(size_t(index - 1)); }

    // Record identifier (with server index) and field tag of "RECORD FIELD".
    int32_t recid(const char* record);
    int32_t ftag(const char* record, const char* field);

    // Procedure numbers the server recorded, and a recorded key of the last
    // call of a procedure ("" when none).
    std::vector<int> procs(int16_t index);
    std::string recorded(int16_t index, int proc, const std::string& key);

    TempDir dir;

private:
    std::vector<std::unique_ptr<ServerProcess>> servers_;
    std::unique_ptr<ScopedEnv> log_env_, server_env_;
};

}  // namespace vq34test

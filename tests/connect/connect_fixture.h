// A library started for one test, with its log in a temporary file, an empty
// settings file and the background thread kept quiet (passes run by hand).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server_process.h"
#include "test_support.h"
#include "velquor34_api.h"

namespace vq34test {

class ConnectFixture : public ::testing::Test {
protected:
    TempDir dir;
    std::string log_path;
    std::vector<std::unique_ptr<ScopedEnv>> env;

    // Settings-file text (override to configure the XML file and identity settings).
    virtual std::string settings() { return ""; }
    virtual const char* interval_ms() { return "3600000"; }

    void SetUp() override;
    void TearDown() override;

    // Adds "127.0.0.1 1 /PORT=<port><opts>"; the index or 0, *eb filled.
    int add(uint16_t port, const std::string& opts = "", ERRBLOCK* eb = nullptr);
    // Connection state of an entry (-1: no such entry).
    int state(int index);
    // Procedure numbers the server has recorded so far, in order.
    static std::vector<int> procs(const ServerProcess& p);
    // Value of key in the record line of procedure `proc` (the last such line); "" if none.
    static std::string recorded(const ServerProcess& p, int proc, const std::string& key);
    std::string log() const { return read_file(log_path); }
};

// A TCP port on 127.0.0.1 in 1024..32767 on which nothing listens.
uint16_t unused_port();

}  // namespace vq34test

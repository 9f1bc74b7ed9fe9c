// Puts server entries straight into the table (no network) for white-box tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "servers/server.h"

namespace vq34test {

// Inserts an entry with the given index and connection state; returns it
// (borrowed: the table holds it).
vq34::DaServer* put_server(int16_t index, int16_t state, const char* host = "plant-a.example.com",
                           int16_t group = 10014, const char* alias = "");

// Empties the table and the calling thread's slots, search list and last error.
void reset_library_state();

// Fixture that starts and ends every test with an empty table.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override { reset_library_state(); }
    void TearDown() override { reset_library_state(); }
};

}  // namespace vq34test

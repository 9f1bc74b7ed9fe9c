// What the asynchronous-read tests share: the port mapper the callback
// services register with (one per test program, left running when the
// program ends: stopping it could pull it from under another test program
// using it), whether a connection has its callback service, and a base
// fixture that skips when no port mapper can be had.
#pragma once

#include <gtest/gtest.h>

#include "../data/data_fixture.h"
#include "servers/connect.h"
#include "servers/server.h"
#include "velquor34_api.h"

namespace vq34test {

inline PortmapperGuard* g_portmapper = nullptr;

// Whether server `index`'s connection has its callback service.
inline bool has_callback(int16_t index) {
    DA_SERVER_SUMMARY* sums = nullptr;
    int16_t count = 0;
    bool yes = false;
    if (DaGetServersSummary(&sums, &count) == 1)
        for (int16_t i = 0; i < count; ++i) yes = yes || (sums[i].server_index == index && sums[i].callback_status == 1);
    DaFree(sums);
    return yes;
}

// Another test program's port mapper may have gone away just while the
// connection registered its callback service: then the port mapper is made
// sure of again and the connection opened anew.
inline void make_sure_callback(PortmapperGuard* pm, int16_t index) {
    for (int attempt = 0; attempt < 3 && !has_callback(index); ++attempt) {
        pm->ensure();
        if (vq34::DaServer* s = vq34::server_lookup(index)) {
            vq34::close_server(s);
            vq34::server_release(s);
        }
        int16_t status = 0;
        DaReconnectServer(index, &status);
    }
}

class AsyncTest : public DataTest {
protected:
    static void SetUpTestSuite() {
        g_portmapper = new PortmapperGuard;
        if (!g_portmapper->ensure()) {
            delete g_portmapper;
            g_portmapper = nullptr;
        }
    }
    void SetUp() override {
        if (!g_portmapper) GTEST_SKIP() << "no port mapper (rpcbind) available";
        DataTest::SetUp();
    }
};

}  // namespace vq34test

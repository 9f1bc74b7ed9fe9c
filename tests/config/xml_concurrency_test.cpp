// The XML host table under concurrent look-ups, loads and releases.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "servers/config.h"
#include "test_support.h"

// Two readers query port and timeout without pause while the main thread loads and releases the
// table 200 times. Each read must give either the file's values (5005, 77) or the no-table
// defaults (0, 300), in any mix.
TEST(XmlConfigConcurrency, LookupsDuringLoadAndRelease) {
    vq34test::TempDir common, reg;
    common.write("velquor34_api.config",
                 "<VELQUOR34_API_CLIENT RPCTimeout=\"77\"><Servers><Server HostName=\"plant\">"
                 "<APIServer Version=\"5\" Port=\"5005\"/></Server></Servers></VELQUOR34_API_CLIENT>");
    std::string file = reg.write("registry.conf", "[HKLM\\SOFTWARE\\Korvalis\\Setup]\nNORVACOMMON=" + common.path + "\n");
    vq34test::ScopedEnv env(vq34::kRegistryEnv, file.c_str());

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                int port = vq34::xml_config_port("PLANT", 5);
                int timeout = vq34::xml_config_rpc_timeout();
                if ((port != 0 && port != 5005) || (timeout != 300 && timeout != 77)) bad.fetch_add(1);
            }
        });
    for (int i = 0; i < 200; ++i) {
        vq34::xml_config_load();
        vq34::xml_config_release();
    }
    // A final load before stopping leaves the table held, so the checks after join see the file's
    // values. The lowercase "plant" there matches the upper-case name used by the readers.
    vq34::xml_config_load();
    stop.store(true);
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(vq34::xml_config_port("plant", 5), 5005);
    EXPECT_EQ(vq34::xml_config_rpc_timeout(), 77);
    vq34::xml_config_release();
}

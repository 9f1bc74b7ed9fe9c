// Eight threads add, select, enumerate, look up and give back servers while
// the table is cleared under them; every entry must be freed exactly once
// (ThreadSanitizer and AddressSanitizer watch the rest).
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame.h"
#include "servers/server.h"
#include "servers/table_internal.h"
#include "table_fixture.h"

using namespace vq34;

namespace {

// Enumeration callback shared by all threads through an atomic counter. It counts visits with a
// positive index and returns 1 to keep the enumeration going.
int32_t count_visit(DA_SERVER_INFO* info, void* user) {
    static_cast<std::atomic<int>*>(user)->fetch_add(info->server_index > 0 ? 1 : 0);
    return 1;
}

TEST(ServerTableStress, EightThreadsAddSelectEnumerateRelease) {
    // Starts from an empty library state, so the final counts reflect only this test.
    vq34test::reset_library_state();
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    std::atomic<int> visits{0};
    std::atomic<int> added{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &visits, &added] {
            // Each thread has a fixed seed, so every run repeats the same per-thread operation
            // sequence and only the interleaving changes.
            std::mt19937 rng(1234u + static_cast<unsigned>(t));
            std::uniform_int_distribution<int> pick(1, 40);
            for (int r = 0; r < kRounds; ++r) {
                // op chooses one of ten operations. Indexes range over 1 to 40, so the threads
                // keep colliding on the same entries.
                const int op = static_cast<int>(rng() % 10);
                const int16_t index = static_cast<int16_t>(pick(rng));
                ERRBLOCK eb{};
                switch (op) {
                    case 0: {
                        // Each thread adds under its own group number t. An index already in use
                        // is refused, and only successful adds are counted.
                        std::string line = "127.0.0.1 " + std::to_string(t) + " /PORT=1 /SERVERINDEX=" +
                                           std::to_string(index) + " /ALIAS=T" + std::to_string(index);
                        if (DaAddServer(line.c_str(), &eb) > 0) added.fetch_add(1);
                        break;
                    }
                    case 1:
                        DaSetDefaultServer(index, &eb);
                        break;
                    case 2:
                        DaSelectServer(index, &eb);
                        break;
                    case 3:
                        DaEnumServers(0, count_visit, &visits);
                        break;
                    case 4: {
                        DA_SERVER_SUMMARY* sum = nullptr;
                        int16_t n = 0;
                        if (DaGetServersSummary(&sum, &n)) DaFree(sum);
                        break;
                    }
                    case 5: {
                        // index + 1 may not exist, so the set can fail, which is part of the load.
                        int16_t list[3] = {index, static_cast<int16_t>(index + 1), 1};
                        DaSetSearchList(list, 3, nullptr);
                        break;
                    }
                    case 6: {
                        // Mark the server connected (no network behind it) and run
                        // the frame on it: half the calls fail and mark it lost.
                        if (DaServer* s = server_lookup(index)) {
                            s->state.store(DA_STATE_CONNECTED);
                            server_release(s);
                        }
                        // The server index is embedded in the record id that frame_enter receives.
                        int32_t recid = DaEmbedServerIndex(100, index);
                        if (frame_enter(&recid, &eb, nullptr)) {
                            int32_t result[4];
                            DaBeginRemoteCall(0, result, sizeof result);
                            DaGetClientHandle();
                            // The failure path is the one the comment above says marks the server
                            // lost, while another thread may clear the table.
                            if (rng() % 2) {
                                DaReportRpcFailure(nullptr, "r_stress_V1");
                                DaCheckCallStatus(1, 5, result, sizeof result);
                            } else {
                                DaEndRemoteCall(0);
                            }
                            DaFinishCall(&eb);
                        }
                        break;
                    }
                    case 7: {
                        // Error block with code DA_SERVER_DOWN and the index as arg1; ERRMESS must
                        // always produce text.
                        ERRBLOCK down{DA_SERVER_DOWN, index, 0};
                        char text[78];
                        int16_t len = 0;
                        ERRMESS(&down, text, &len);
                        EXPECT_GT(len, 0);
                        break;
                    }
                    case 8:
                        // Only thread 0 clears, so entries vanish from the table while the other
                        // seven still hold references to them.
                        if (t == 0) table_clear();  // one thread removes everything now and then
                        else DaLookupAlias(("T" + std::to_string(index)).c_str());
                        break;
                    default: {
                        DA_SERVER_INFO info{};
                        info.mask = DA_INFO_ALL;
                        DaGetServerInfo(index, &info);
                        DaResetSearchList();
                        break;
                    }
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_GT(added.load(), 0);
    // After every worker has joined and the state is reset, the table must be empty and no entry
    // may remain alive.
    vq34test::reset_library_state();
    EXPECT_EQ(table_count(), 0);
    EXPECT_EQ(server_live_count(), 0) << "every entry freed once its threads let go";
}

}  // namespace

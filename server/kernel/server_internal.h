// Pieces of velquor34d shared by main.cpp and dispatch.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/dispatch.h"

namespace vq34::srv {

ServerOptions& mutable_options();
void refuse_procedure(uint32_t proc);
void stall_procedure(uint32_t proc, int ms);
bool open_record_file(const char* path);
void close_record_file();

// Set (from the signal handler) when the server is asked to stop: a stall
// ends early.
extern std::atomic<bool> g_stop_requested;

// The dispatch routine handed to the RPC service.
void dispatch(svc_req* r, SVCXPRT* xprt, void* ctx);

struct FamilyOption {
    const char* name;
    bool has_value;
    std::function<bool(const char*)> apply;
    const char* help;
};
std::vector<FamilyOption>& family_options();
std::vector<std::function<bool()>>& startup_work();
std::vector<std::function<void(const sockaddr*, socklen_t)>>& disconnect_work();
std::vector<std::function<void()>>& stop_work();

}  // namespace vq34::srv

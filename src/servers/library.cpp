// Library start and stop counting, the shared allocator, and what happens
// when the library is loaded into and unloaded from a process.
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "base/log.h"
#include "rpc/runtime.h"
#include "servers/call_step.h"
#include "servers/config.h"
#include "servers/connect.h"
#include "servers/server.h"
#include "servers/shutdown_callbacks.h"
#include "servers/table_internal.h"

namespace vq34 {

namespace {

bool g_runtime_started = false;  // guarded by the state lock

// First start (state lock held): XML file, RPC runtime, empty table.
bool start_locked() {
    xml_config_load();
    if (!g_runtime_started) {
        if (!rpc_runtime_start()) {
            da_log(kLogError, "Failed to start the RPC runtime.");
            return false;
        }
        g_runtime_started = true;
    }
    {
        std::lock_guard<std::recursive_mutex> g(table_lock());
        library_set_stopping(false);
    }
    table_clear();
    library_set_initialised(true);
    return true;
}

// The end calls of the library stop share this much time; servers left
// when it has passed are closed without one.
constexpr auto kStopEndCallTime = std::chrono::milliseconds(500);

// Last stop (state lock held).
void stop_locked() {
    {
        std::lock_guard<std::recursive_mutex> g(table_lock());
        library_set_stopping(true);
    }
    // Every network wait in progress ends now (connection attempts of the
    // background visits, calls of any thread), so the background thread and
    // its visits end at once whatever the servers do.
    rpc_abort_waits(true);
    background_stop();
    rpc_abort_waits(false);
    {
        CallDeadline deadline(CallDeadline::Clock::now() + kStopEndCallTime);
        table_clear();
        thread_drop_search();
    }
    // The asynchronous requests' threads end and their table is emptied.
    if (callback_hooks().library_stop) callback_hooks().library_stop();
    shutdown_callbacks_discard();
    xml_config_release();
    library_set_initialised(false);
    rpc_runtime_cleanup();  // the call deadline thread; the next call starts it again
}

int32_t initialize(int32_t read_config) {
    std::lock_guard<std::mutex> g(state_lock());
    int32_t& count = library_start_count();
    int32_t result = 1;
    if (count == 0) {
        if (!start_locked()) return 0;
        if (read_config) result = config_read_file(config_file_path()) ? 1 : 0;
    }
    ++count;
    return result;
}

int32_t shutdown_locked() {
    int32_t& count = library_start_count();
    if (count == 1) stop_locked();
    if (count > 0) --count;
    return 1;
}

}  // namespace

}  // namespace vq34

extern "C" {

VQ34_API int32_t DaInitialize(int32_t read_config) {
    try {
        return vq34::initialize(read_config);
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t DaInitializeSpecifiedServer(int32_t read_config, int32_t default_version, int32_t client_version) {
    vq34::library_set_versions(default_version, client_version);
    return DaInitialize(read_config);
}

VQ34_API int32_t DaRelease(void) {
    try {
        std::lock_guard<std::mutex> g(vq34::state_lock());
        int32_t& count = vq34::library_start_count();
        if (count > 1) return --count;
        if (count == 1) vq34::shutdown_locked();
        return 0;
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t DaShutdown(void) {
    try {
        std::lock_guard<std::mutex> g(vq34::state_lock());
        return vq34::shutdown_locked();
    } catch (...) {
        return 1;
    }
}

VQ34_API int32_t DaGetReferenceCount(void) {
    std::lock_guard<std::mutex> g(vq34::state_lock());
    return vq34::library_start_count();
}

VQ34_API int32_t INISETC(void) { return DaInitialize(1); }

VQ34_API int32_t ENDSETC(void) { return DaShutdown(); }

VQ34_API int32_t Velquor34Init(DA_SHUTDOWN_CALLBACK callback) {
    Velquor34RegisterShutdownCallback(0, callback, 0);
    return INISETC();
}

// One allocator for everything that crosses the library boundary: the C
// library's, which the RPC runtime uses for decoded results as well.
VQ34_API void* DaMalloc(size_t size) { return std::malloc(size); }
VQ34_API void* DaCalloc(size_t count, size_t size) { return std::calloc(count, size); }
VQ34_API void* DaRealloc(void* pointer, size_t size) { return std::realloc(pointer, size); }
VQ34_API void DaFree(void* pointer) { std::free(pointer); }
VQ34_API void DB34FREE(void* pointer) { std::free(pointer); }

}  // extern "C"

namespace {

// Load: the locks, slots and registries are created on first use (function
// statics and thread_local objects), so loading cannot fail.  Unload: stop
// the background thread if the application never stopped the library, and
// close the connections that no thread is using (entries in use by a thread
// still running are left alone; the process is going away).
__attribute__((destructor)) void vq34_library_unload() {
    try {
        if (!vq34::library_initialised()) return;
        {
            std::lock_guard<std::recursive_mutex> g(vq34::table_lock());
            vq34::library_set_stopping(true);
        }
        vq34::rpc_abort_waits(true);
        vq34::background_stop();
        vq34::rpc_abort_waits(false);
        if (vq34::callback_hooks().library_stop) vq34::callback_hooks().library_stop();
    } catch (...) {
    }
}

}  // namespace

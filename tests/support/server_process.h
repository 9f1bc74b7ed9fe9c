// Starting and stopping velquor34d (and rpcbind) for integration tests.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vq34test {

// Path of the velquor34d binary: $VQ34D_PATH, else the build tree's.
inline std::string velquor34d_path() {
    if (const char* p = std::getenv("VQ34D_PATH"); p != nullptr && *p != '\0') return p;
#ifdef VQ34_BINARY_DIR
    return VQ34_BINARY_DIR "/server/velquor34d";
#else
    return "velquor34d";
#endif
}

// One velquor34d process. start() runs it with the given options (plus
// "--port 0" unless a --port or --portmap is among them) and waits, bounded,
// for its "PORT n" line. The destructor stops it.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // True once the server listens; `port` is then set.
    bool start(const std::vector<std::string>& options = {}, int timeout_ms = 10000,
               const std::string& binary = velquor34d_path());
    // Same, with "--record <file>" added (a fresh file in a temporary place).
    bool start_recording(const std::vector<std::string>& options = {}, int timeout_ms = 10000);

    // SIGTERM, then SIGKILL if it has not ended within `grace_ms`. Returns
    // the exit status (-1 when it had to be killed or never ran).
    int stop(int grace_ms = 3000);
    // SIGKILL at once (a crashed server).
    void kill_now();
    // SIGSTOP / SIGCONT (a server that stops reading).
    void pause();
    void resume();

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    uint16_t port = 0;
    std::string record_path;

    // Lines of the record file so far, each split into its words.
    std::vector<std::vector<std::string>> record_lines() const;

private:
    pid_t pid_ = -1;
    bool own_record_ = false;
};

// Makes sure a port mapper answers on 127.0.0.1:111: if none does, starts
// "rpcbind -f -w" (and stops it when the object dies). False when none can be had.
class PortmapperGuard {
public:
    PortmapperGuard() = default;
    ~PortmapperGuard();
    bool ensure(int timeout_ms = 5000);
    bool started_own() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// True when something accepts TCP connections on 127.0.0.1:port.
bool tcp_port_open(uint16_t port);

}  // namespace vq34test

// Connections are not built yet: every attempt fails as "cannot connect".
// The connection family replaces this file.
#include "frame/log.h"
#include "servers/connect.h"

namespace vq34 {

int connect_current_server() {
    if (DaServer* s = thread_current()) s->state.store(DA_STATE_NOT_CONNECTED);
    thread_last_error() = DA_CONNECTION_FATAL;
    return 0;
}

void close_current_server() {}

void end_server(DaServer*) {}

int round_trip_probe(uint32_t* ms) {
    if (ms) *ms = 0;
    return -1;
}

int errmess_from_server(ERRBLOCK*, char* text, int16_t* len) {
    if (text) text[0] = '\0';
    if (len) *len = 0;
    return 0;
}

void background_start() {}

void background_stop() {}

}  // namespace vq34

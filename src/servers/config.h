// Configuration lines, the configuration file and the XML file (internal).
#pragma once

#include "servers/server.h"

namespace vq34 {

// Parses one configuration line into the entry. 1 success; 0 failure with
// the error block (may be null) set.
int config_parse_line(DaServer* s, const char* line, ERRBLOCK* eb);

// Reads the configuration file (every line through DaAddServer). 1 success
// (also when no file exists at the path); 0 failure, the table then cleared.
int config_read_file(const char* path);

// The configuration file's path: $TARVOKRPC, else "TARVOKRPC.CFG".
const char* config_file_path();

// The XML file: read once per process; defaults kept on any failure.
void xml_config_load();
void xml_config_release();
// Port for (host, version) from the XML host table; 0 = none.
int xml_config_port(const char* host, int version);
// RPC time-out in seconds (default 300, always within 10..86400).
int xml_config_rpc_timeout();
// Whether the XML file set the RPC time-out (it then governs every call).
bool xml_config_rpc_timeout_given();

}  // namespace vq34

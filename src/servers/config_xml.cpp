// The XML configuration file: RPC time-out and per-host ports.
#include <strings.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/log.h"
#include "platform/registry.h"
#include "servers/config.h"
#include "servers/config_text.h"

namespace vq34 {

using cfgtext::to_decimal;
using cfgtext::trim;

namespace {

// Versions 1 through this value are accepted. Each host keeps one port slot per version, so
// record_port drops a version outside the range and xml_config_port answers it with 0.
constexpr int kXmlMaxVersion = 127;
constexpr int kXmlDefaultTimeout = 300;
// RPCTimeout is clamped into this range: "5" becomes 10, "100000" becomes 86400, and text without
// digits reads as 0 and so becomes 10.
constexpr int kXmlMinTimeout = 10;
constexpr int kXmlMaxTimeout = 86400;
constexpr const char* kXmlFileName = "velquor34_api.config";
constexpr const char* kSetupKey = "SOFTWARE\\Korvalis\\Setup";

struct XmlHost {
    std::string name;
    std::array<int32_t, kXmlMaxVersion + 1> ports{};  // index = version; [0] unused
};

// One record for the whole process, guarded by lock. loaded means a read has been started, not
// that it succeeded, so a failed read is not retried until xml_config_release clears the flag.
struct XmlConfig {
    std::mutex lock;
    bool loaded = false;
    int timeout = kXmlDefaultTimeout;
    bool timeout_given = false;  // the file set RPCTimeout
    std::vector<XmlHost> hosts;  // most recently added host first
};

// The function-local static is initialised only once, even when several threads make the first
// call at the same time.
XmlConfig& xml() {
    static XmlConfig* c = new XmlConfig;  // never destroyed: usable until the process ends
    return *c;
}

// Merges one APIServer entry. An out-of-range version or port, or a host name that is blank after
// trimming, is skipped without a message. Names match case-insensitively, so "HostA" and "hosta"
// share one entry, and a later port for the same version overwrites the earlier one.
void record_port(std::vector<XmlHost>& hosts, const std::string& raw_host, long long version, long long port) {
    if (version < 1 || version > kXmlMaxVersion || port < 1 || port > 65535) return;
    std::string host = trim(raw_host);
    if (host.empty()) return;
    XmlHost* h = nullptr;
    for (XmlHost& e : hosts)
        if (strcasecmp(e.name.c_str(), host.c_str()) == 0) {
            h = &e;
            break;
        }
    if (!h) {
        // A name not yet present goes to the front; because names are matched first, each name has
        // at most one entry.
        hosts.insert(hosts.begin(), XmlHost{host, {}});
        h = &hosts.front();
    }
    h->ports[static_cast<size_t>(version)] = static_cast<int32_t>(port);
}

// The folder of the XML file, from the settings store.
bool xml_folder(std::string& folder) {
    // NORVACOMMON is preferred, with trailing slashes and backslashes stripped down to one
    // character, so "/" stays. NORVACOMMONDir is used unchanged, and only when the first value is
    // absent.
    if (registry_get_string(kRegLocalMachine, kSetupKey, "NORVACOMMON", folder)) {
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    } else if (!registry_get_string(kRegLocalMachine, kSetupKey, "NORVACOMMONDir", folder)) {
        return false;
    }
    // An empty value counts as no folder, so xml_config_load never calls path.back() on an empty
    // string.
    return !folder.empty();
}

}  // namespace

void xml_config_load() {
    XmlConfig& c = xml();
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (c.loaded) return;
        // The flag is set before the read, and the lock is not held while parsing. Concurrent
        // callers therefore return at once, possibly before any values are published.
        c.loaded = true;
    }
    std::string folder;
    if (!xml_folder(folder)) return;
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += kXmlFileName;

    try {
        pugi::xml_document doc;
        pugi::xml_parse_result r = doc.load_file(path.c_str());
        if (!r) {
            // A missing file gives a plain message. Any other parse failure is logged as an error
            // with pugixml's description and byte offset.
            if (r.status == pugi::status_file_not_found)
                da_log(kLogMessage, "XML configuration file %s not found; defaults kept.", path.c_str());
            else
                da_log(kLogError, "Error: XML configuration file %s not read (%s at offset %ld); defaults kept.\n",
                       path.c_str(), r.description(), static_cast<long>(r.offset));
            return;
        }
        // Results are gathered into locals and published together under the lock, so readers never
        // see a partly filled host table.
        int timeout = kXmlDefaultTimeout;
        bool timeout_given = false;
        if (pugi::xpath_node n = doc.select_node("/VELQUOR34_API_CLIENT/@RPCTimeout")) {
            long long v = to_decimal(n.attribute().value());
            if (v < kXmlMinTimeout) v = kXmlMinTimeout;
            if (v > kXmlMaxTimeout) v = kXmlMaxTimeout;
            timeout = static_cast<int>(v);
            timeout_given = true;
        }
        std::vector<XmlHost> hosts;
        // A Server without HostName gives an empty host, and a missing Version or Port reads as 0;
        // record_port discards all of these.
        for (pugi::xpath_node server : doc.select_nodes("/VELQUOR34_API_CLIENT/Servers/Server")) {
            pugi::xpath_node hn = server.node().select_node("./@HostName");
            std::string host = hn ? hn.attribute().value() : "";
            for (pugi::xpath_node api : server.node().select_nodes("./APIServer")) {
                pugi::xpath_node vn = api.node().select_node("./@Version");
                pugi::xpath_node pn = api.node().select_node("./@Port");
                record_port(hosts, host, vn ? to_decimal(vn.attribute().value()) : 0,
                            pn ? to_decimal(pn.attribute().value()) : 0);
            }
        }
        std::lock_guard<std::mutex> g(c.lock);
        // If xml_config_release ran during parsing, loaded is false again and the results are
        // discarded.
        if (!c.loaded) return;  // released while reading
        // Without an RPCTimeout attribute, the current time-out and its flag are left unchanged.
        if (timeout_given) {
            c.timeout = timeout;
            c.timeout_given = true;
        }
        c.hosts = std::move(hosts);
    } catch (const std::exception& e) {
        da_log(kLogError, "Error: XML configuration file %s not read (%s); defaults kept.\n", path.c_str(), e.what());
    }
}

// Restores the defaults and clears loaded, so the next xml_config_load reads the file again.
// shrink_to_fit gives back the table's memory.
void xml_config_release() {
    XmlConfig& c = xml();
    std::lock_guard<std::mutex> g(c.lock);
    c.hosts.clear();
    c.hosts.shrink_to_fit();
    c.timeout = kXmlDefaultTimeout;
    c.timeout_given = false;
    c.loaded = false;
}

int xml_config_port(const char* host, int version) {
    if (!host || version < 1 || version > kXmlMaxVersion) return 0;
    // The host is trimmed like the stored names. A listed host without a port for this version
    // gives 0, because the slots start zeroed.
    std::string h = trim(host);
    XmlConfig& c = xml();
    std::lock_guard<std::mutex> g(c.lock);
    for (const XmlHost& e : c.hosts)
        if (strcasecmp(e.name.c_str(), h.c_str()) == 0) return e.ports[static_cast<size_t>(version)];
    return 0;
}

int xml_config_rpc_timeout() {
    XmlConfig& c = xml();
    std::lock_guard<std::mutex> g(c.lock);
    return c.timeout;
}

bool xml_config_rpc_timeout_given() {
    XmlConfig& c = xml();
    std::lock_guard<std::mutex> g(c.lock);
    return c.timeout_given;
}

}  // namespace vq34

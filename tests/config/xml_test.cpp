// Settings-file stand-in for the registry, and the XML configuration file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "servers/config.h"
#include "test_support.h"

namespace {

using vq34test::ScopedEnv;
using vq34test::TempDir;

constexpr const char* kSetup = "SOFTWARE\\Korvalis\\Setup";

TEST(Registry, ReadsStringsAndNumbersByKeyAndName) {
    TempDir dir;
    // The text covers comment lines starting with # or ;, a value before any key header, blanks
    // around names and values, quotes that keep inner blanks, typed and plain numbers, and a line
    // without '='. It also repeats the first key header later in a different case.
    std::string file = dir.write("registry.conf",
                                 "# settings\n"
                                 "; also a comment\n"
                                 "Orphan=outside any key\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Korvalis\\Setup]\n"
                                 "  NORVACOMMON =  /opt/korvalis/common  \n"
                                 "Quoted=\"  padded  \"\n"
                                 "Empty=\n"
                                 "Count=dword:0000002a\n"
                                 "Plain=17\n"
                                 "Hex=0x10\n"
                                 "Text=abc\n"
                                 "Big=dword:1ffffffff\n"
                                 "Twice=first\n"
                                 "no equals sign here\n"
                                 "[HKLM/SOFTWARE//Other]\n"
                                 "Twice=elsewhere\n"
                                 "[hklm\\software\\korvalis\\setup]\n"
                                 "twice=second\n");
    ScopedEnv env(vq34::kRegistryEnv, file.c_str());
    EXPECT_EQ(vq34::registry_path(), file);

    struct S {
        const char* root;
        const char* key;
        const char* name;
        bool found;
        const char* value;
    };
    // Root, key and name match regardless of case, and '/' or a trailing separator in the key is
    // accepted. "Twice" reads "second" because the later section with the same key overrides it,
    // while the Other section keeps its own value.
    const S strings[] = {
        {"HKLM", kSetup, "NORVACOMMON", true, "/opt/korvalis/common"},
        {"HKEY_LOCAL_MACHINE", "software/korvalis/setup/", "norvacommon", true, "/opt/korvalis/common"},
        {"HKLM", kSetup, "Quoted", true, "  padded  "},
        {"HKLM", kSetup, "Empty", true, ""},
        {"HKLM", kSetup, "Twice", true, "second"},
        {"HKLM", "SOFTWARE\\Other", "Twice", true, "elsewhere"},
        {"HKLM", kSetup, "Count", false, ""},  // a number, not a text
        {"HKLM", kSetup, "Missing", false, ""},
        {"HKCU", kSetup, "NORVACOMMON", false, ""},
        {"HKLM", "SOFTWARE\\Korvalis", "NORVACOMMON", false, ""},
        {"HKLM", kSetup, "Orphan", false, ""},
        {nullptr, kSetup, "NORVACOMMON", false, ""},
    };
    for (const S& s : strings) {
        SCOPED_TRACE(std::string(s.key) + " " + s.name);
        // Pre-filled so every failing case can show that out is left as it was.
        std::string out = "untouched";
        EXPECT_EQ(vq34::registry_get_string(s.root, s.key, s.name, out), s.found);
        EXPECT_EQ(out, s.found ? s.value : "untouched");
    }

    struct D {
        const char* name;
        bool found;
        uint32_t value;
    };
    // Numbers are accepted as dword:<hex>, plain decimal or 0x hex, so dword:0000002a gives 42 and
    // 0x10 gives 16. Plain text, an empty value and dword:1ffffffff, which needs more than 32
    // bits, are all reported as not found.
    const D dwords[] = {{"Count", true, 42}, {"Plain", true, 17}, {"Hex", true, 16},   {"Text", false, 0},
                        {"Big", false, 0},   {"Empty", false, 0}, {"Missing", false, 0}};
    for (const D& d : dwords) {
        SCOPED_TRACE(d.name);
        uint32_t out = 99;
        EXPECT_EQ(vq34::registry_get_dword("HKLM", kSetup, d.name, out), d.found);
        EXPECT_EQ(out, d.found ? d.value : 99u);
    }
}

TEST(Registry, MissingFileFindsNothing) {
    TempDir dir;
    ScopedEnv env(vq34::kRegistryEnv, (dir.path + "/absent.conf").c_str());
    std::string out;
    EXPECT_FALSE(vq34::registry_get_string("HKLM", kSetup, "NORVACOMMON", out));
    // With the variable unset, registry_path falls back to the library's default path.
    ScopedEnv unset(vq34::kRegistryEnv, nullptr);
    EXPECT_EQ(vq34::registry_path(), vq34::kRegistryDefaultPath);
}

// A settings file whose values may name the folder "{dir}" (replaced by a
// temporary folder), the XML file (if any) in that folder, and a fresh load.
struct XmlSetup {
    TempDir reg, common;
    // This member is declared after reg and common, so both folders exist when its initializer
    // writes the settings file and expand reads common.path.
    ScopedEnv env;
    XmlSetup(std::string values, const std::string& xml)
        : env(vq34::kRegistryEnv, reg.write("registry.conf", "[HKLM\\SOFTWARE\\Korvalis\\Setup]\n" +
                                                                 expand(values)).c_str()) {
        if (!xml.empty()) write(xml);
        // A load while a table is held keeps the old table, as LoadedOnceUntilReleased shows.
        // Releasing first forces this setup's file to be read.
        vq34::xml_config_release();
        vq34::xml_config_load();
    }
    ~XmlSetup() { vq34::xml_config_release(); }
    void write(const std::string& xml) const { common.write("velquor34_api.config", xml); }
    std::string expand(std::string v) const {
        // Replaces every "{dir}" (5 characters) with the common folder's path.
        for (size_t p; (p = v.find("{dir}")) != std::string::npos;) v.replace(p, 5, common.path);
        return v;
    }
};

constexpr const char* kFolder = "NORVACOMMON={dir}\n";

std::string client(const std::string& attrs, const std::string& body = "") {
    return "<?xml version=\"1.0\"?>\n<VELQUOR34_API_CLIENT " + attrs + ">" + body + "</VELQUOR34_API_CLIENT>\n";
}

TEST(XmlConfig, RpcTimeoutIsClampedAndDefaults) {
    struct C {
        std::string xml;
        int timeout;
    };
    // Timeouts are kept within 10..86400. 5, -7 and non-numeric text give 10, and 100000 gives
    // 86400. A missing attribute, another root element, an unparsable file or no file at all gives
    // the default 300.
    const C cases[] = {
        {client("RPCTimeout=\"5\""), 10},
        {client("RPCTimeout=\"100000\""), 86400},
        {client("RPCTimeout=\"600\""), 600},
        {client("RPCTimeout=\"10\""), 10},
        {client("RPCTimeout=\"86400\""), 86400},
        {client("RPCTimeout=\"-7\""), 10},
        {client("RPCTimeout=\"abc\""), 10},
        {client(""), 300},
        {"<OTHER RPCTimeout=\"600\"/>", 300},
        {"<VELQUOR34_API_CLIENT RPCTimeout=\"600\">", 300},  // malformed
        {"", 300},                                           // no file
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.xml);
        XmlSetup x(kFolder, c.xml);
        EXPECT_EQ(vq34::xml_config_rpc_timeout(), c.timeout);
    }
}

TEST(XmlConfig, FolderFromEitherValue) {
    const std::string xml = client("RPCTimeout=\"42\"");
    struct C {
        const char* values;
        int timeout;
    };
    // NORVACOMMON is used when present, and NORVACOMMONDir only when it is absent. In the last
    // case NORVACOMMON names a folder without the file, so the default 300 returns even though
    // NORVACOMMONDir points at the right folder.
    const C cases[] = {
        {"", 300},                                                // no folder: defaults
        {"NORVACOMMON={dir}/\n", 42},                             // trailing separator removed
        {"NORVACOMMONDir={dir}\n", 42},                           // the fall-back value
        {"NORVACOMMONDir=/nonexistent\nNORVACOMMON={dir}\n", 42},  // NORVACOMMON first
        {"NORVACOMMON={dir}/elsewhere\nNORVACOMMONDir={dir}\n", 300},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.values);
        XmlSetup x(c.values, xml);
        EXPECT_EQ(vq34::xml_config_rpc_timeout(), c.timeout);
    }
}

TEST(XmlConfig, HostPortTable) {
    // Host names are trimmed and matched regardless of case. A later Server for the same host
    // replaces the port of each version it lists and keeps the others, so PLANTA gives 7005 for v5
    // while v1 stays 5001.
    const std::string body =
        "<Servers>"
        "<Server HostName=\"  PlantA \"><APIServer Version=\"5\" Port=\"5005\"/><APIServer Version=\"1\" "
        "Port=\"5001\"/></Server>"
        "<Server HostName=\"plantb\"><APIServer Version=\"5\" Port=\"6005\"/></Server>"
        "<Server HostName=\"planta\"><APIServer Version=\"5\" Port=\"7005\"/></Server>"  // later wins
        "<Server HostName=\"edge\">"
        "<APIServer Version=\"0\" Port=\"1\"/><APIServer Version=\"128\" Port=\"2\"/>"
        "<APIServer Version=\"-1\" Port=\"3\"/><APIServer Version=\"127\" Port=\"127\"/>"
        "<APIServer Version=\"2\" Port=\"0\"/><APIServer Version=\"3\"/><APIServer Port=\"9\"/>"
        "<APIServer Version=\"4\" Port=\"70000\"/>"
        "</Server>"
        "<Server><APIServer Version=\"5\" Port=\"8005\"/></Server>"  // no host name
        "</Servers>";
    XmlSetup x(kFolder, client("", body));

    struct C {
        const char* host;
        int version;
        int port;
    };
    // Under "edge", only version 127 yields a port; versions 0, 128, 2, 3 and 4 give 0. A host of
    // "", a null host, an unknown host or an unlisted version also gives 0.
    const C cases[] = {
        {"PLANTA", 5, 7005}, {" planta\t", 1, 5001}, {"PlantB", 5, 6005}, {"plantb", 1, 0},
        {"plantc", 5, 0},    {"edge", 127, 127},     {"edge", 0, 0},      {"edge", 128, 0},
        {"edge", 2, 0},      {"edge", 3, 0},         {"edge", 4, 0},      {"", 5, 0},
        {nullptr, 5, 0},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(std::string(c.host ? c.host : "(null)") + " v" + std::to_string(c.version));
        EXPECT_EQ(vq34::xml_config_port(c.host, c.version), c.port);
    }
}

TEST(XmlConfig, LoadedOnceUntilReleased) {
    XmlSetup x(kFolder, client("RPCTimeout=\"50\""));
    EXPECT_EQ(vq34::xml_config_rpc_timeout(), 50);
    // A rewritten file has no effect until release and load. The held table keeps 50, release
    // returns the default 300, and the next load reads 60.
    x.write(client("RPCTimeout=\"60\""));
    vq34::xml_config_load();
    EXPECT_EQ(vq34::xml_config_rpc_timeout(), 50);
    vq34::xml_config_release();
    EXPECT_EQ(vq34::xml_config_rpc_timeout(), 300);
    vq34::xml_config_load();
    EXPECT_EQ(vq34::xml_config_rpc_timeout(), 60);
}

}  // namespace

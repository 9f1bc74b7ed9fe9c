// The shared library exports exactly the names of exports/*.list: nothing
// internal leaks out and nothing listed is missing.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

std::set<std::string> listed_names() {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(VQ34_SOURCE_DIR "/exports")) {
        if (e.path().extension() != ".list") continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            if (auto h = line.find('#'); h != std::string::npos) line.erase(h);
            // "@NODE name" lines name a symbol in a node of its own.
            if (!line.empty() && line[0] == '@') {
                auto sp = line.find_first_of(" \t");
                line = sp == std::string::npos ? "" : line.substr(sp);
            }
            auto b = line.find_first_not_of(" \t\r");
            auto en = line.find_last_not_of(" \t\r");
            if (b == std::string::npos) continue;
            names.insert(line.substr(b, en - b + 1));
        }
    }
    return names;
}

// Defined dynamic symbols of the library (functions and data), version suffix removed.
std::set<std::string> exported_names() {
    std::set<std::string> names;
    std::string cmd = std::string("nm -D --defined-only --format=posix '") + VQ34_SO_PATH + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char buf[1024];
    while (fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        auto sp = line.find(' ');
        if (sp == std::string::npos || sp + 1 >= line.size()) continue;
        char type = line[sp + 1];
        if (type == 'A') continue;  // version node definitions
        std::string name = line.substr(0, sp);
        if (auto at = name.find('@'); at != std::string::npos) name.erase(at);
        names.insert(name);
    }
    pclose(p);
    return names;
}

}  // namespace

TEST(Exports, SharedLibraryExportsExactlyTheList) {
    auto listed = listed_names();
    auto exported = exported_names();
    ASSERT_FALSE(exported.empty()) << "could not list the symbols of " << VQ34_SO_PATH;
    for (auto& n : listed) EXPECT_TRUE(exported.count(n)) << "listed but not exported: " << n;
    for (auto& n : exported) EXPECT_TRUE(listed.count(n)) << "exported but not listed: " << n;
}

namespace {

// Exported symbols with their version: name -> "@@NODE" (default) or "@NODE" (hidden).
std::map<std::string, std::string> exported_versions() {
    std::map<std::string, std::string> out;
    std::string cmd = std::string("nm -D --defined-only --format=posix '") + VQ34_SO_PATH + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[1024];
    while (fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        auto sp = line.find(' ');
        if (sp == std::string::npos || sp + 1 >= line.size() || line[sp + 1] == 'A') continue;
        std::string name = line.substr(0, sp);
        auto at = name.find('@');
        out[name.substr(0, at)] = at == std::string::npos ? "" : name.substr(at);
    }
    pclose(p);
    return out;
}

// Names defined by a system library that every program of the library's users loads.
std::set<std::string> defined_by(const char* soname) {
    std::set<std::string> names;
    void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!h) return names;
    link_map* map = nullptr;
    if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
        std::string cmd = std::string("nm -D --defined-only --format=posix '") + map->l_name + "'";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[1024];
            while (fgets(buf, sizeof buf, p)) {
                std::string name(buf, strcspn(buf, " @"));
                names.insert(name);
            }
            pclose(p);
        }
    }
    dlclose(h);
    return names;
}

}  // namespace

// A name that the C library, libm or libtirpc also defines must never become
// the default definition of that name for a process: it belongs to the node
// VELQUOR34_LIBC and is exported only as a hidden version (name@VELQUOR34_LIBC).
TEST(Exports, NoNameOverridesTheSystemLibraries) {
    auto ours = exported_versions();
    ASSERT_FALSE(ours.empty());
    std::set<std::string> system;
    for (const char* so : {"libc.so.6", "libm.so.6", "libtirpc.so.3"}) {
        auto names = defined_by(so);
        EXPECT_FALSE(names.empty()) << "could not list " << so;
        system.insert(names.begin(), names.end());
    }
    ASSERT_TRUE(system.count("sleep"));
    for (const auto& [name, version] : ours) {
        if (version == "@VELQUOR34_LIBC") continue;
        EXPECT_NE(version, "@@VELQUOR34_LIBC") << name << " is the default version of its node";
        EXPECT_FALSE(system.count(name)) << name << " is also defined by the system libraries: list it as "
                                         << "\"@VELQUOR34_LIBC " << name << "\" and export it as a hidden version";
    }
}

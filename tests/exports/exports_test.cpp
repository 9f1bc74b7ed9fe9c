// The shared library exports exactly the names of exports/*.list: nothing
// internal leaks out and nothing listed is missing.
#include <gtest/gtest.h>

#include <cstdio>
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

// Settings store standing in for the Windows registry.
#include "platform/registry.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace vq34 {
namespace {

std::string trim(std::string_view s) {
    // The unsigned char cast keeps negative chars out of isspace. An all-blank input gives an
    // empty string.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Canonical form of a key path: upper case, '\' separators, no empty parts.
std::string canonical_path(std::string_view p) {
    // Runs of separators become one '\', and leading or trailing ones are dropped. For example,
    // "/a//b/" gives "A\B". Blanks inside parts are kept.
    std::string r;
    bool sep = false;
    for (char c : p) {
        if (c == '\\' || c == '/') {
            sep = true;
            continue;
        }
        if (sep && !r.empty()) r += '\\';
        sep = false;
        r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return r;
}

std::string canonical_root(std::string_view root) {
    // The four long root names map to their short forms. Any other root is returned trimmed and
    // upper-cased.
    std::string r = upper(trim(root));
    if (r == "HKEY_LOCAL_MACHINE") return "HKLM";
    if (r == "HKEY_CURRENT_USER") return "HKCU";
    if (r == "HKEY_CLASSES_ROOT") return "HKCR";
    if (r == "HKEY_USERS") return "HKU";
    return r;
}

// "[ROOT\key\path]" -> canonical "ROOT\KEY\PATH".
std::string canonical_section(std::string_view section) {
    std::string s = trim(section);
    // The section is split at the first separator. For example, "hkey_local_machine/Software"
    // gives "HKLM\SOFTWARE", and no separator gives the root alone.
    size_t sep = s.find_first_of("\\/");
    std::string root = canonical_root(s.substr(0, sep));
    if (sep == std::string::npos) return root;
    std::string rest = canonical_path(s.substr(sep + 1));
    return rest.empty() ? root : root + "\\" + rest;
}

// Finds the raw text of a value (last occurrence wins).
bool lookup(const char* root, const char* key, const char* value_name, std::string& out) {
    // A null argument gives false before the file is opened.
    if (!root || !key || !value_name) return false;
    std::string want_key = canonical_root(root);
    std::string path = canonical_path(key);
    // An empty path leaves the wanted key as the root alone.
    if (!path.empty()) want_key += "\\" + path;
    std::string want_name = upper(trim(value_name));

    // The file is opened on each lookup, so edits show at the next query.
    std::ifstream in(registry_path());
    if (!in) return false;
    std::string line, section;
    bool found = false;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        // Comments count only as the first non-blank character.
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t close = t.rfind(']');
            // Lines before any header, and under a header without ']', have an empty section,
            // which only an empty wanted key matches.
            section = close == std::string::npos ? std::string() : canonical_section(std::string_view(t).substr(1, close - 1));
            continue;
        }
        if (section != want_key) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (upper(trim(std::string_view(t).substr(0, eq))) != want_name) continue;
        std::string v = trim(std::string_view(t).substr(eq + 1));
        // One pair of quotes is removed after trimming, so blanks inside them survive.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // The scan goes on after a match, so a later line overwrites out.
        out = v;
        found = true;
    }
    return found;
}

bool is_dword_text(const std::string& v) {
    // The prefix compares without regard to case.
    return v.size() >= 6 && upper(v.substr(0, 6)) == "DWORD:";
}

}  // namespace

std::string registry_path() {
    const char* p = std::getenv(kRegistryEnv);
    // An empty variable counts as unset.
    return (p && *p) ? std::string(p) : std::string(kRegistryDefaultPath);
}

bool registry_get_string(const char* root, const char* key, const char* value_name, std::string& out) {
    std::string v;
    // A dword value is refused as a string even when present.
    if (!lookup(root, key, value_name, v) || is_dword_text(v)) return false;
    out = std::move(v);
    return true;
}

bool registry_get_dword(const char* root, const char* key, const char* value_name, uint32_t& out) {
    std::string v;
    if (!lookup(root, key, value_name, v)) return false;
    int base = 10;
    std::string digits = v;
    // "dword:" means hex after trimming, a "0x" prefix means hex, and anything else is decimal.
    // For example, "dword: ff" gives 255.
    if (is_dword_text(v)) {
        digits = trim(std::string_view(v).substr(6));
        base = 16;
    } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        digits = v.substr(2);
        base = 16;
    }
    if (digits.empty()) return false;
    // Each character is checked so that strtoull sees no sign, blank or trailing text.
    for (char c : digits)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    errno = 0;
    unsigned long long n = std::strtoull(digits.c_str(), nullptr, base);
    // Values above 32 bits fail. For example, "4294967296" is rejected.
    if (errno == ERANGE || n > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(n);
    return true;
}

}  // namespace vq34

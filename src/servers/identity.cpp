// The identity store and how the process's identity is found on Linux.
#include "servers/identity.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace vq34 {
namespace {

// Used by identity_refresh_key only when neither the environment variable nor the registry value
// gives a key.
constexpr const char kDefaultRefreshKey[] = "{7D3A9C52-B1E4-4f08-9A6C-52E7D0B81F3A}";
constexpr const char kSecurityKey[] = "SOFTWARE\\Korvalis\\Security";

// One process-wide record shared by every function below; each reader and writer holds its lock,
// and known tells whether domain and user have been stored.
struct IdentityStore {
    std::mutex lock;
    bool known = false;
    char domain[kIdentityText] = {};
    char user[kIdentityText] = {};
    char password[kIdentityText] = {};
    char computer[kIdentityText] = {};
    char program[kIdentityText] = {};
};

IdentityStore& store() {
    static IdentityStore* s = new IdentityStore;  // lives for the process: usable from exit handlers
    return *s;
}

// Copies at most 255 characters of src (null reads as empty) and zero-fills the rest of the field,
// so it is always terminated; a 300-character text keeps its first 255.
void put(char* dst, const char* src) {
    if (!src) src = "";
    size_t n = strnlen(src, kIdentityText - 1);
    memcpy(dst, src, n);
    memset(dst + n, 0, kIdentityText - n);
}

void wipe(char* p, size_t n) {
    // Writes through a volatile pointer so the compiler cannot drop the zeroing as a dead store.
    volatile char* v = p;
    while (n--) *v++ = 0;
}

// A registry stand-in text value of at least one character.
bool reg_text(const char* key, const char* name, std::string& out) {
    out.clear();
    if (!registry_get_string("HKLM", key, name, out)) return false;
    // An empty value counts as absent, so callers fall through to their next source.
    return !out.empty();
}

// The computer name: the host name up to its first dot, in upper case.
std::string computer_name() {
    char host[256] = {};
    // One byte is held back so the zeroed buffer stays terminated even when the name fills the
    // rest; a failure yields an empty name, so node7.lab becomes NODE7 and an error becomes empty.
    if (gethostname(host, sizeof host - 1) != 0) return {};
    std::string s(host);
    if (auto dot = s.find('.'); dot != std::string::npos) s.resize(dot);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Old systems kept the logon in the registry; used for users without an account entry.
int identity_from_registry(std::string& domain, std::string& user) {
    // The domain comes from the first value, else the second; the user value is required either
    // way.
    if (!reg_text("System\\CurrentControlSet\\Services\\MSNP32\\NetworkProvider", "AuthenticatingAgent", domain) &&
        !reg_text("System\\CurrentControlSet\\Services\\VxD\\VNETSUP", "Workgroup", domain))
        return -1025;
    if (!reg_text("Network\\logon", "username", user)) return -1025;
    return 0;
}

}  // namespace

int identity_from_process() {
    std::string domain, user;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // A non-positive sysconf answer means no limit is known, so 16384 bytes is the first try.
    std::vector<char> buf(size > 0 ? size_t(size) : 16384);
    struct passwd pw{};
    struct passwd* found = nullptr;
    int rc;
    // On ERANGE the buffer doubles (16384, 32768, ...); once it reaches 1 MiB the loop stops with
    // rc still ERANGE, which fails below.
    while ((rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    // rc 0 without an entry, or one of the listed codes, means no account entry and the old
    // registry values are tried; any other error fails.
    if (rc == 0 && found && found->pw_name && found->pw_name[0]) {
        user = found->pw_name;
        if (!reg_text(kSecurityKey, "Domain", domain)) domain = computer_name();
        if (domain.empty()) return -1025;
    } else if (rc == 0 || rc == ENOENT || rc == ESRCH || rc == EBADF || rc == EPERM) {
        // No account entry for this user: the registry method.
        if (identity_from_registry(domain, user) != 0) return -1025;
    } else {
        return -1025;
    }
    // Checked before the lock, so an over-long name fails with the store untouched instead of
    // being cut by put; the password is left as it was.
    if (user.size() > kIdentityText - 1 || domain.size() > kIdentityText - 1) return -1025;
    IdentityStore& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    put(s.domain, domain.c_str());
    put(s.user, user.c_str());
    s.known = true;
    return 0;
}

void identity_note_names() {
    std::string computer = computer_name();
    char exe[kIdentityText] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink does not terminate its output, and a result filling all 255 bytes may be cut, so
    // such a result and an error both leave the program empty.
    if (n < 0 || size_t(n) >= sizeof exe - 1) n = 0;  // unknown or longer than 255 characters
    exe[n] = '\0';
    IdentityStore& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    put(s.computer, computer.c_str());
    put(s.program, exe);
}

void identity_set(const char* domain, const char* user, const char* password) {
    IdentityStore& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    put(s.domain, domain);
    put(s.user, user);
    wipe(s.password, sizeof s.password);
    put(s.password, password);
    s.known = true;
}

void identity_copy(IdentityCopy* out) {
    if (!out) return;
    IdentityStore& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    out->known = s.known;
    memcpy(out->domain, s.domain, kIdentityText);
    memcpy(out->user, s.user, kIdentityText);
    memcpy(out->computer, s.computer, kIdentityText);
    memcpy(out->program, s.program, kIdentityText);
}

void identity_clear() {
    IdentityStore& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    s.known = false;
    wipe(s.domain, kIdentityText);
    wipe(s.user, kIdentityText);
    wipe(s.password, kIdentityText);
    wipe(s.computer, kIdentityText);
    wipe(s.program, kIdentityText);
}

void identity_refresh_key(char* out, size_t cap) {
    if (!out || cap == 0) return;
    std::string key;
    if (const char* env = getenv("VELQUOR34_REFRESH_KEY"); env && *env) {
        key = env;
    } else if (!reg_text(kSecurityKey, "RefreshKey", key)) {
        key = kDefaultRefreshKey;
    }
    // At most cap - 1 bytes are copied before the terminator, so with cap 8 a 20-character key
    // keeps its first 7 characters.
    size_t n = key.size() < cap - 1 ? key.size() : cap - 1;
    memcpy(out, key.data(), n);
    out[n] = '\0';
}

}  // namespace vq34

// names_occs: resolves names and reads occurrences (repeated fields) with the
// velquor34 client library, in C++.
//
//   names_occs CONFIGURATION_LINE...
//   names_occs "127.0.0.1 0 /PORT=5000"
//
// Works on the demonstration plant (velquor34d --demo): looks up records by
// name and back, reads the last readings of TK101_LEVEL's history area
// (values and times), and shows how an occurrence outside the area is
// reported. Exit status: 0 success, 1 a call failed, 2 usage.
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "velquor34_api.h"

namespace {

// A failed call as an exception of this program (exceptions never cross
// the library's C interface; they are made here from the error block).
struct CallError : std::runtime_error {
    explicit CallError(const std::string& what, const ERRBLOCK& eb)
        : std::runtime_error(what + ": " + text(eb) + " (status " + std::to_string(eb.code) + ")") {}
    static std::string text(ERRBLOCK eb) {
        char buf[80] = {};
        int16_t length = 0;
        ERRMESS(&eb, buf, &length);
        return std::string(buf, length > 0 ? size_t(length) : 0);
    }
};

void check(const char* what, const ERRBLOCK& eb) {
    if (eb.code != 0) throw CallError(what, eb);
}

// The library for the life of the object.
class Library {
public:
    explicit Library(const std::vector<std::string>& lines) {
        if (!DaInitialize(0)) throw std::runtime_error("the library did not start");
        for (const auto& line : lines) {
            ERRBLOCK eb{};
            if (DaAddServer(line.c_str(), &eb) == 0) {
                DaShutdown();
                throw CallError("configuration line \"" + line + "\"", eb);
            }
        }
    }
    ~Library() { DaShutdown(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

// A 24-character name block without its padding.
std::string trimmed(const char* p, size_t n) {
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    return std::string(p, n);
}

std::string utc(const XUST& t) {
    std::time_t s = t.seconds;
    std::tm tm{};
    char buf[32];
    gmtime_r(&s, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

void run() {
    // Names to record identifiers: the first server that knows a name answers.
    for (const char* name : {"TK101", "TK101_LEVEL", "P101"}) {
        int32_t id = NAME2RECID(name, int16_t(std::char_traits<char>::length(name)));
        if (id < 0) throw std::runtime_error(std::string(name) + ": no server knows this name");
        // And back: the record's name from its identifier.
        char block[24];
        int16_t status = 0;
        int32_t back = id;
        if (GETNAMDB(&back, block, &status) != 0 || back == 0)
            throw std::runtime_error(std::string("GETNAMDB of ") + name + " failed");
        std::printf("%-12s record %4d on server %d, named back as %s\n", name, DaGetRecordId(id),
                    DaGetServerIndex(id), trimmed(block, sizeof block).c_str());
    }
    {
        int32_t id = NAME2RECID("NO_SUCH_TANK", 12);
        std::printf("NO_SUCH_TANK gives %d (no server knows it)\n", id);
    }

    // Field tags of the history area of TK101_LEVEL.
    int32_t level = 0, ft_value = 0, ft_time = 0;
    ERRBLOCK eb{};
    const std::string value_name = "TK101_LEVEL IP_HIST_VALUE", time_name = "TK101_LEVEL IP_HIST_TIME";
    DECODRAF(value_name.c_str(), int16_t(value_name.size()), &level, &ft_value, &eb);
    check("DECODRAF IP_HIST_VALUE", eb);
    DECODRAF(time_name.c_str(), int16_t(time_name.size()), &level, &ft_time, &eb);
    check("DECODRAF IP_HIST_TIME", eb);

    // Occurrences 1..3: doubles, and their times as XTS, turned into Unix
    // time by the library's own conversion.
    double values[3] = {};
    XTS times[3] = {};
    int16_t done = 0;
    RDBOCCS(level, ft_value, 1, 3, DA_DT_DOUBLE, values, &done, &eb);
    check("RDBOCCS IP_HIST_VALUE", eb);
    RDBOCCS(level, ft_time, 1, 3, DA_DT_XTS, times, &done, &eb);
    check("RDBOCCS IP_HIST_TIME", eb);
    for (int i = 0; i < done; ++i) {
        XUST t{};
        XTS2XUST(&times[i], &t);
        std::printf("IP_HIST_VALUE[%d] = %-6g at %s\n", i + 1, values[i], utc(t).c_str());
    }

    // One occurrence outside the area: the server says which.
    double beyond = 0;
    RDBOCCS(level, ft_value, 11, 11, DA_DT_DOUBLE, &beyond, &done, &eb);
    if (eb.code == 0) throw std::runtime_error("occurrence 11 was read, but the area holds 10 at most");
    std::printf("IP_HIST_VALUE[11]: %s (status %d, as expected)\n", CallError::text(eb).c_str(), eb.code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: names_occs CONFIGURATION_LINE...\n  e.g. names_occs \"127.0.0.1 0 /PORT=5000\"\n");
        return 2;
    }
    try {
        Library library(std::vector<std::string>(argv + 1, argv + argc));
        run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "names_occs: %s\n", e.what());
        return 1;
    }
    return 0;
}

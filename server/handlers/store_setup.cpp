// The record and history stores that velquor34d serves, the options that
// fill them at start (--db, --demo, --data) and the texts of their status
// codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/dispatch.h"
#include "kernel/log.h"
#include "handlers/data_common.h"
#include "store/history.h"
#include "store/sqlite_db.h"
#include "store/store.h"

namespace vq34::store {
// The store is a function-local static, built on its first call.
Store& server_store() {
    static Store s;
    return s;
}
HistoryStore& server_history() {
    // The history store is built on the record store, so the record store is always constructed
    // first.
    static HistoryStore h(server_store());
    return h;
}
}  // namespace vq34::store

namespace vq34::srv {
namespace {
// An empty value means --data was not given.
std::string g_data_dir;
}  // namespace
const std::string& data_directory() { return g_data_dir; }
namespace {

store::Store& db() { return store::server_store(); }

std::string g_db_file;
bool g_demo = false;

// --db takes a value, the database file.
OptionRegistration g_opt_db("--db", true, [](const char* v) { g_db_file = v; return true; },
                            "load the database file FILE at start (docs/database-file.md)");
// --demo takes no value and only sets the flag.
OptionRegistration g_opt_demo("--demo", false, [](const char*) { g_demo = true; return true; },
                              "load the built-in demonstration plant at start");
// A database file must be a file that can be opened for reading (a
// directory would read as an empty database); *why gets the system's reason.
bool db_file_readable(const std::string& path, std::string* why) {
    // stat fails for a path that does not exist, and errno then gives the reason.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    // A directory is refused with the EISDIR text, since it would otherwise load as an empty
    // database.
    if (S_ISDIR(st.st_mode)) {
        *why = std::strerror(EISDIR);
        return false;
    }
    // Opening for reading checks permissions that stat alone does not. The descriptor is closed at
    // once, because loading opens the file again.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

// An empty DIR is refused by returning false.
OptionRegistration g_opt_data("--data", true, [](const char* v) { g_data_dir = v; return *v != '\0'; },
                              "keep records and history in DIR/velquor34d.sqlite (README)");

// With --data: the stores move into DIR's database. A database that holds a
// store is loaded (--db and --demo then only say what a fresh one starts
// with); otherwise the store just loaded is written into it.
bool attach_data(store::HisTime now) {
    // A directory that already exists is accepted; any other mkdir failure stops startup.
    if (mkdir(g_data_dir.c_str(), 0750) != 0 && errno != EEXIST) {
        log(LogLevel::Error, "cannot create %s: %s", g_data_dir.c_str(), std::strerror(errno));
        return false;
    }
    const std::string path = g_data_dir + "/" + store::kDataFileName;
    std::string err;
    bool loaded = false;
    // Both stores attach to the same database file, and the history store is attached only if the
    // record store attached.
    if (!db().attach_database(path, &loaded, &err) || !store::server_history().attach_database(path, &err)) {
        log(LogLevel::Error, "%s", err.c_str());
        return false;
    }
    store::HistoryStore& h = store::server_history();
    if (loaded) {
        log(LogLevel::Info, "records and history loaded from %s", path.c_str());
        // A stored positive demo_history_end brings back the demonstration history with the same
        // end time it had when the database was created.
        if (int64_t end = h.meta("demo_history_end"); end > 0) store::add_demo_history(h, db(), end);
        return true;
    }
    if (g_demo) {
        if (!h.set_meta("demo_history_end", now, &err)) {
            log(LogLevel::Error, "%s: %s", path.c_str(), err.c_str());
            return false;
        }
        store::add_demo_history(h, db(), now);
    }
    return true;
}
StartupRegistration g_start([] {
    std::string err;
    // The two options would both fill the record store, so they are refused together.
    if (!g_db_file.empty() && g_demo) {
        log(LogLevel::Error, "--db and --demo exclude each other");
        return false;
    }
    if (!g_db_file.empty()) {
        if (!db_file_readable(g_db_file, &err)) {
            log(LogLevel::Error, "cannot read the database file %s: %s", g_db_file.c_str(), err.c_str());
            return false;
        }
        if (!db().load_file(g_db_file, &err)) {
            log(LogLevel::Error, "cannot load the database: %s", err.c_str());
            return false;
        }
        log(LogLevel::Info, "database %s loaded", g_db_file.c_str());
    }
    if (g_demo) {
        if (!db().load_text(store::demo_database(), "demo.db", &err)) {
            log(LogLevel::Error, "cannot load the demonstration database: %s", err.c_str());
            return false;
        }
        log(LogLevel::Info, "demonstration database loaded");
    }
    // The wall clock, in microseconds since the Unix epoch, is converted once so that every
    // demonstration history of this start shares one "now".
    const int64_t now_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const store::HisTime now = store::his_from_unix_us(now_us);
    // The listener is set before any history is attached or added, so when the record store moves
    // a record from one id to another, its history moves with it.
    db().set_move_listener([](int32_t from, int32_t to) { store::server_history().move_record(from, to); });
    // With --data, attach_data decides whether the database or the loaded store wins.
    if (!g_data_dir.empty()) return attach_data(now);
    // Without --data, the demonstration history lives only in memory.
    if (g_demo) store::add_demo_history(store::server_history(), db(), now);
    return true;
});

// ---- status texts -----------------------------------------------------------------

StatusTextRegistration g_texts{{
    {store::kArgRange, store::status_text(store::kArgRange)},
    {store::kNoRecord, store::status_text(store::kNoRecord)},
    {store::kNotDefinition, store::status_text(store::kNotDefinition)},
    {store::kNoField, store::status_text(store::kNoField)},
    {store::kTextSize, store::status_text(store::kTextSize)},
    {store::kBadType, store::status_text(store::kBadType)},
    {store::kTypeMismatch, store::status_text(store::kTypeMismatch)},
    {store::kBadText, store::status_text(store::kBadText)},
    {store::kNameNotFound, store::status_text(store::kNameNotFound)},
    {store::kValueRange, store::status_text(store::kValueRange)},
    {store::kNotSupported, store::status_text(store::kNotSupported)},
    {store::kOccRange, store::status_text(store::kOccRange)},
    {store::kNotRepeated, store::status_text(store::kNotRepeated)},
    {store::kNoTarget, store::status_text(store::kNoTarget)},
    {store::kIdInUse, store::status_text(store::kIdInUse)},
    {store::kAreaFull, store::status_text(store::kAreaFull)},
    {store::kHisNoHistory, store::status_text(store::kHisNoHistory)},
    {store::kHisBadTime, store::status_text(store::kHisBadTime)},
    {store::kHisBadStep, store::status_text(store::kHisBadStep)},
    {store::kHisNoCursor, store::status_text(store::kHisNoCursor)},
    {store::kHisBadCount, store::status_text(store::kHisBadCount)},
    {store::kHisBadItem, store::status_text(store::kHisBadItem)},
    {store::kHisNoTime, store::status_text(store::kHisNoTime)},
    {store::kHisBadMethod, store::status_text(store::kHisBadMethod)},
    {store::kHisNoValue, store::status_text(store::kHisNoValue)},
    {store::kStorage, store::status_text(store::kStorage)},
}};

}  // namespace
}  // namespace vq34::srv

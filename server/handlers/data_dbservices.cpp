// velquor34d's services on the whole database (docs/dbservices.md): the
// clock and time-zone offset, save and restore times, the consistency check,
// snapshots and dumps under the data directory, capacities, external tasks
// (state only: no process is ever started), the message log, the version,
// repository defaults and the failover flag.
//
// Files: DIR/snapshots/NAME (a whole copy of DIR/velquor34d.sqlite, made
// and put back with SQLite's backup), DIR/dumps/NAME (database-file text)
// and DIR/messages.log (or --message-log NAME). Names are plain file names
// (letters, digits, '.', '_', '-', not starting with '.', at most 64); any
// other name, and a symbolic link or non-file in their place, is refused
// with kBadPath before anything is read or written.
//
// The services' own state (times, capacities, tasks, repository defaults)
// is kept in the table `services` of the data file, so a snapshot carries
// it along; without --data it lives in memory only.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "handlers/data_common.h"
#include "kernel/log.h"
#include "proto/data_dbservices.h"
#include "store/history.h"
#include "store/sqlite_db.h"
#include "velquor34_api.h"

namespace vq34::srv {
namespace {

using store::HisTime;
using store::kNoHisTime;

// Marks the optional block present, so the reply carries it.
void put_eb(Opt<ERRBLOCK>& o, const ERRBLOCK& e) {
    o.present = true;
    o.value = e;
}

// ---- options ------------------------------------------------------------------------

long g_clock_offset = 0;  // seconds the database clock runs ahead of the host's
// Set only when --gmt-offset parses. gmt_tenths then reports g_gmt_offset instead of the host's
// offset.
bool g_gmt_given = false;
long g_gmt_offset = 0;    // seconds
// A plain name inside the data directory, checked by plain_name when given.
std::string g_log_name = "messages.log";
bool g_failover = false;
int32_t g_damage = 0;     // tests: record whose name index the first check breaks

bool parse_num(const char* v, long lo, long hi, long* out) {
    if (!v || !*v) return false;
    char* end = nullptr;
    // errno is cleared so that an overflow reported by strtol through ERANGE can be told apart.
    errno = 0;
    long n = std::strtol(v, &end, 10);
    if (errno || *end || n < lo || n > hi) return false;
    *out = n;
    return true;
}

// A plain file name inside one folder of the data directory.
bool plain_name(const std::string& n) {
    // A leading '.' is refused, which also rules out "." and "..". It keeps the temporary files
    // ".save-NAME" and ".restore-undo" out of reach of any snapshot name.
    if (n.empty() || n.size() > 64 || n[0] == '.') return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

OptionRegistration g_opt_clock("--clock-offset", true, [](const char* v) {
    return parse_num(v, -315576000L, 315576000L, &g_clock_offset);
}, "seconds the database clock runs ahead of the host's (default 0)");
OptionRegistration g_opt_gmt("--gmt-offset", true, [](const char* v) {
    // A value that does not parse leaves g_gmt_given false, so the host's offset stays in use.
    g_gmt_given = parse_num(v, -86400, 86400, &g_gmt_offset);
    return g_gmt_given;
}, "the time-zone offset GETGMTOFFSET reports, in seconds (default: the host's)");
OptionRegistration g_opt_log("--message-log", true, [](const char* v) {
    // The log name must be a plain name, so the log stays directly in the data directory.
    if (!v || !plain_name(v)) return false;
    g_log_name = v;
    return true;
}, "file of the message log in the data directory (default messages.log)");
OptionRegistration g_opt_failover("--failover-cluster", false, [](const char*) {
    g_failover = true;
    return true;
}, "report that the server runs in a failover cluster");
OptionRegistration g_opt_damage("--test-damage", true, [](const char* v) {
    long n = 0;
    // The record must lie in 1..kMaxRecordId.
    if (!parse_num(v, 1, store::kMaxRecordId, &n)) return false;
    g_damage = int32_t(n);
    return true;
}, "tests only: the first database check finds the name index of record VALUE broken");

// ---- clock -----------------------------------------------------------------------------

HisTime now_his() {
    // Host clock in microseconds plus the clock offset. For example, an offset of 60 adds
    // 60,000,000 µs.
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return store::his_from_unix_us(us + int64_t(g_clock_offset) * 1000000);
}
XTS xts_of(HisTime t) {
    // The answer for "no time" is ts -1 and cycle 0.
    XTS x{-1, 0};
    if (t != kNoHisTime) store::his_to_xts(t, &x.ts, &x.cycle);
    return x;
}
// The time-zone offset in tenths of a second (local time minus UTC).
int32_t gmt_tenths() {
    // For example, a given offset of 3600 s is reported as 36000.
    if (g_gmt_given) return int32_t(g_gmt_offset * 10);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_gmtoff is the host's offset east of UTC in seconds, for the current moment.
    return int32_t(tm.tm_gmtoff * 10);
}

// ---- the services' state ---------------------------------------------------------------

struct Task {
    // The state values are the enum below.
    int16_t state = 0;  // 0 idle, 1 active, 2 stopped, 3 killed
    int16_t priority = 0;
    int32_t activations = 0;
    // Assigned once, from next_task, on the task's first activation.
    int32_t number = 0;
    // The record last given to EXTSKNOW.
    int32_t current = 0;
};
enum { kIdle = 0, kActive = 1, kStopped = 2, kKilled = 3 };

// The texts given by GetReposDefaults with value 1, and what read_state resets the defaults to.
const char* const kBuiltInRepos[3] = {"DEFAULT", "repositories", "1048576"};

struct State {
    // Set before the first load is tried, so a data file that cannot be opened is not retried; the
    // state then stays in memory.
    bool loaded = false;
    HisTime save_time = kNoHisTime, restore_time = kNoHisTime;
    int64_t cap_records = 0, cap_words = 0;
    std::string repos[3] = {kBuiltInRepos[0], kBuiltInRepos[1], kBuiltInRepos[2]};
    bool repos_set = false;
    std::map<int32_t, Task> tasks;
    int32_t next_task = 1;
    std::unique_ptr<store::SqliteDb> db;  // the data file's `services` table (with --data)
};
State g_state;

std::string data_file() { return data_directory() + "/" + store::kDataFileName; }

void put_key(const std::string& key, const std::string& blob) {
    // Without an open services table nothing is written, so the state lives only in memory.
    if (!g_state.db) return;
    store::Stmt st(*g_state.db, "INSERT OR REPLACE INTO services(key, value) VALUES(?1, ?2)");
    // A failed write is only logged; the call that changed the state still succeeds.
    if (!st.bind(1, key, false).bind(2, blob, true).run())
        log(LogLevel::Error, "services: %s cannot be kept: %s", key.c_str(), g_state.db->error().c_str());
}

// Writes the save time, then the restore time, the order in which read_state reads them back.
void keep_times() {
    store::BlobWriter w;
    w.i64(g_state.save_time);
    w.i64(g_state.restore_time);
    put_key("times", w.out);
}
void keep_capacity() {
    store::BlobWriter w;
    w.i64(g_state.cap_records);
    w.i64(g_state.cap_words);
    put_key("capacity", w.out);
    // The new capacities also go to the store at once, not only into the table.
    db().set_capacity(g_state.cap_records, g_state.cap_words);
}
void keep_repos() {
    store::BlobWriter w;
    for (const auto& t : g_state.repos) w.str(t);
    // The flag is stored as 0 or 1 after the three texts.
    w.i64(g_state.repos_set ? 1 : 0);
    put_key("repos", w.out);
}
void keep_task(int32_t id) {
    // operator[] creates a default task for an id not yet in the map.
    const Task& t = g_state.tasks[id];
    store::BlobWriter w;
    w.i64(t.state);
    w.i64(t.priority);
    w.i64(t.activations);
    w.i64(t.number);
    w.i64(t.current);
    put_key("task:" + std::to_string(id), w.out);
    store::BlobWriter n;
    n.i64(g_state.next_task);
    // The counter is written with every task, so numbering carries on after a restart.
    put_key("next_task", n.out);
}

// Reads the state from the data file (again after a restore).
void read_state() {
    State& s = g_state;
    // Everything is reset to its default first, so keys missing from the table keep defaults, and
    // tasks from before a restore disappear.
    s.tasks.clear();
    s.save_time = s.restore_time = kNoHisTime;
    s.cap_records = s.cap_words = 0;
    for (int k = 0; k < 3; ++k) s.repos[k] = kBuiltInRepos[k];
    s.repos_set = false;
    s.next_task = 1;
    if (!s.db) return;
    store::Stmt q(*s.db, "SELECT key, value FROM services");
    while (q.step()) {
        const std::string key = q.col_blob(0);
        const std::string blob = q.col_blob(1);
        store::BlobReader r(blob);
        // Each value is read in the order its keep_ function wrote it.
        if (key == "times") {
            s.save_time = r.i64();
            s.restore_time = r.i64();
        } else if (key == "capacity") {
            s.cap_records = r.i64(0, INT32_MAX);
            s.cap_words = r.i64(0, INT64_MAX);
        } else if (key == "repos") {
            for (auto& t : s.repos) t = r.str();
            s.repos_set = r.i64(0, 1) != 0;
        } else if (key == "next_task") {
            s.next_task = int32_t(r.i64(1, INT32_MAX));
        } else if (key.rfind("task:", 0) == 0) {
            Task t;
            t.state = int16_t(r.i64(0, 3));
            t.priority = int16_t(r.i64(0, 255));
            t.activations = int32_t(r.i64(0, INT32_MAX));
            t.number = int32_t(r.i64(0, INT32_MAX));
            t.current = int32_t(r.i64(0, store::kMaxRecordId));
            // A task is taken only when its whole blob was read; the id is the number after
            // "task:", so "task:17" gives 17.
            if (!r.bad) s.tasks[std::atoi(key.c_str() + 5)] = t;
        }
        if (r.bad) log(LogLevel::Warning, "services: %s cannot be read; left at its default", key.c_str());
    }
    // A stored time earlier than kHisFirstTime counts as no time.
    if (s.save_time != kNoHisTime && s.save_time < store::kHisFirstTime) s.save_time = kNoHisTime;
    if (s.restore_time != kNoHisTime && s.restore_time < store::kHisFirstTime) s.restore_time = kNoHisTime;
    // Capacities reach the store even when none were stored (0 and 0).
    db().set_capacity(s.cap_records, s.cap_words);
}

// The state, read once (the data file is attached by then).
State& state() {
    // The state is loaded lazily, on the first call that needs it.
    State& s = g_state;
    if (s.loaded) return s;
    s.loaded = true;
    if (!data_directory().empty()) {
        auto d = std::make_unique<store::SqliteDb>();
        std::string err;
        if (d->open(data_file(), &err) &&
            d->exec("CREATE TABLE IF NOT EXISTS services(key TEXT PRIMARY KEY, value BLOB NOT NULL)", &err)) {
            s.db = std::move(d);
        } else {
            log(LogLevel::Error, "services: %s", err.c_str());
        }
    }
    read_state();
    return s;
}

// ---- files under the data directory -----------------------------------------------------

// The name of a call: its bytes up to trailing blanks and NULs.
std::string name_of(const wire::Bytes& b) {
    // Names arrive as blank-padded fixed fields. For example, "SNAP1   " becomes "SNAP1", and an
    // all-blank name becomes empty.
    std::string n = b.ptr ? std::string(b.ptr, b.count) : std::string();
    while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
    return n;
}

// Any other status is described by errno, which must still hold the failing call's value.
const char* refusal(int16_t st) {
    switch (st) {
    case store::kBadPath: return "outside the data directory";
    case store::kNoDataDir: return "no data directory";
    default: return std::strerror(errno);
    }
}

// DIR/<folder>/<name> for a plain name, the folder made when missing (not
// through a symbolic link). kBadPath for another name, a folder or a file
// that is a link or not what it should be; kNoDataDir without --data.
int16_t find_place(const char* folder, const std::string& name, std::string* path, bool* exists) {
    const std::string& dir = data_directory();
    if (dir.empty()) return store::kNoDataDir;
    if (!plain_name(name)) return store::kBadPath;
    const std::string sub = dir + "/" + folder;
    struct stat st {};
    // lstat does not follow a link, so a link in the folder's place is caught by the S_ISDIR
    // check.
    if (::lstat(sub.c_str(), &st) != 0) {
        // The folder is created only when missing. EEXIST is accepted in case it appears between
        // the lstat and the mkdir.
        if (errno != ENOENT || (::mkdir(sub.c_str(), 0750) != 0 && errno != EEXIST)) return store::kFileIo;
        if (::lstat(sub.c_str(), &st) != 0) return store::kFileIo;
    }
    if (!S_ISDIR(st.st_mode)) return store::kBadPath;  // a link (or a file) in the folder's place
    *path = sub + "/" + name;
    *exists = ::lstat(path->c_str(), &st) == 0;
    if (*exists && !S_ISREG(st.st_mode)) return store::kBadPath;
    return store::kOk;
}

// find_place for a snapshot or dump (`what`); a refusal is logged.
int16_t place_of(const char* folder, const char* what, const std::string& name, std::string* path, bool* exists) {
    // The refusal is logged at warning level with its reason.
    const int16_t st = find_place(folder, name, path, exists);
    if (st) log(LogLevel::Warning, "%s %s refused: %s", what, name.c_str(), refusal(st));
    return st;
}

// Copies one database into another with SQLite's backup (all pages).
bool copy_database(sqlite3* from, sqlite3* to, std::string* err) {
    // Copies the "main" schema of `from` into the "main" schema of `to`.
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        *err = sqlite3_errmsg(to);
        return false;
    }
    // Step -1 copies every page at once, and only SQLITE_DONE counts as success. Finish runs on
    // every path, releasing the backup.
    int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        *err = sqlite3_errstr(rc);
        return false;
    }
    return true;
}

// Owns a raw SQLite handle and closes it on destruction, so every return path releases it.
struct Conn {
    sqlite3* h = nullptr;
    ~Conn() {
        if (h) sqlite3_close_v2(h);
    }
    bool open(const std::string& path, int flags, std::string* err) {
#ifdef SQLITE_OPEN_NOFOLLOW
        // Added only when the SQLite build defines the flag.
        flags |= SQLITE_OPEN_NOFOLLOW;
#endif
        if (sqlite3_open_v2(path.c_str(), &h, flags, nullptr) != SQLITE_OK) {
            *err = h ? sqlite3_errmsg(h) : "cannot open";
            return false;
        }
        // Waits up to 10 s for locks held by other connections to the same file instead of failing
        // at once.
        sqlite3_busy_timeout(h, 10000);
        return true;
    }
    // Gives the first column of the first row, or -1 when the statement fails or gives no row. A
    // value of 0 or more only means a row came back.
    int64_t count(const char* sql) const {
        sqlite3_stmt* st = nullptr;
        int64_t n = -1;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }
    bool exec(const char* sql) { return sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// Caps large counts at INT32_MAX; the counts passed in are never negative.
int32_t clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : int32_t(v); }

// Saves the whole data file as snapshot `name`: *records and *values are
// what it holds.
ERRBLOCK save_snapshot(const std::string& name, int32_t* records, int32_t* values) {
    std::string path;
    bool exists = false;
    // A refused name or place returns its status with zero detail words.
    if (int16_t st = place_of("snapshots", "snapshot", name, &path, &exists)) return eb_of(st);
    // Loading the state first makes sure the services table exists, so the snapshot carries the
    // services' state.
    state();
    // The temporary name starts with '.', which plain_name never accepts, so it cannot clash with
    // a snapshot.
    const std::string tmp = data_directory() + "/snapshots/.save-" + name;
    ::unlink(tmp.c_str());
    std::string err;
    Conn from, to;
    // The copy goes into the temporary file and is only renamed over NAME when complete, so an
    // older snapshot of that name is replaced only by a whole one.
    bool ok = from.open(data_file(), SQLITE_OPEN_READWRITE, &err) &&
              to.open(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &err) && copy_database(from.h, to.h, &err);
    // The snapshot is one plain file (no write-ahead log beside it).
    if (ok && !to.exec("PRAGMA journal_mode=DELETE")) {
        ok = false;
        err = sqlite3_errmsg(to.h);
    }
    const int64_t n_rec = ok ? from.count("SELECT COUNT(*) FROM records") : 0;
    const int64_t n_his = ok ? from.count("SELECT COUNT(*) FROM history") : 0;
    // The copy is closed before the rename, so the renamed file is complete on disk.
    if (to.h) {
        sqlite3_close_v2(to.h);
        to.h = nullptr;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        log(LogLevel::Error, "snapshot %s cannot be saved: %s", name.c_str(), err.c_str());
        return eb_of(store::kFileIo, errno);
    }
    // The save time changes only after a snapshot was saved, and it is stored at once.
    g_state.save_time = now_his();
    keep_times();
    *records = clamp32(n_rec);
    *values = clamp32(n_his);
    log(LogLevel::Info, "snapshot %s saved (%lld records, %lld history values)", name.c_str(), (long long)n_rec,
        (long long)n_his);
    return eb_of(store::kOk);
}

// Replaces the whole data file with snapshot `name` and loads it.
ERRBLOCK restore_snapshot(const std::string& name, int32_t* records, int32_t* values) {
    std::string path;
    bool exists = false;
    if (int16_t st = place_of("snapshots", "snapshot", name, &path, &exists)) return eb_of(st);
    // A name that passes the checks but has no file gives kNoSnapshot.
    if (!exists) return eb_of(store::kNoSnapshot);
    State& s = state();
    std::string err;
    Conn from;
    // The snapshot is vetted before the data file is touched. It must open read-only, answer
    // quick_check with a row and have exactly one 'records' row in meta; otherwise the call gives
    // kBadSnapshot.
    if (!from.open(path, SQLITE_OPEN_READONLY, &err) || from.count("PRAGMA quick_check") < 0 ||
        from.count("SELECT COUNT(*) FROM meta WHERE key = 'records'") != 1) {
        log(LogLevel::Warning, "snapshot %s cannot be read: %s", name.c_str(), err.c_str());
        return eb_of(store::kBadSnapshot);
    }
    // read_state below loads the snapshot's own times, so the server's save time is kept here and
    // put back afterwards.
    const HisTime saved = s.save_time;
    // The database as it is goes aside first: a snapshot that cannot be
    // loaded is undone with it.
    const std::string undo = data_directory() + "/snapshots/.restore-undo";
    ::unlink(undo.c_str());
    // Copies one database file into another through a fresh pair of connections, recording any
    // failure in err.
    auto copy_file = [&](const std::string& src, const std::string& dst, int dst_flags) {
        Conn a, b;
        return a.open(src, SQLITE_OPEN_READWRITE, &err) && b.open(dst, dst_flags, &err) &&
               copy_database(a.h, b.h, &err);
    };
    // Attaches both the store and the history to the data file again, so they see the new
    // contents.
    auto reload = [&] {
        bool loaded = false;
        return db().attach_database(data_file(), &loaded, &err) &&
               store::server_history().attach_database(data_file(), &err);
    };
    // First the undo copy, then the snapshot over the data file. If either fails, the call gives
    // kStorage and removes the undo copy.
    bool ok = copy_file(data_file(), undo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (ok) {
        Conn to;
        ok = to.open(data_file(), SQLITE_OPEN_READWRITE, &err) && copy_database(from.h, to.h, &err);
    }
    if (!ok) {
        ::unlink(undo.c_str());
        log(LogLevel::Error, "snapshot %s cannot be restored: %s", name.c_str(), err.c_str());
        return eb_of(store::kStorage);
    }
    // If the restored file cannot be loaded, the undo copy is copied back and loaded. That gives
    // kBadSnapshot, or kStorage when even that fails.
    if (!reload()) {
        log(LogLevel::Warning, "snapshot %s cannot be loaded (%s); the database is left as it was", name.c_str(),
            err.c_str());
        const bool back = copy_file(undo, data_file(), SQLITE_OPEN_READWRITE) && reload();
        ::unlink(undo.c_str());
        if (!back) {
            log(LogLevel::Error, "the database cannot be put back: %s", err.c_str());
            return eb_of(store::kStorage);
        }
        // The state is read again from the data file that was put back.
        read_state();
        return eb_of(store::kBadSnapshot);
    }
    ::unlink(undo.c_str());
    // The state now comes from the snapshot, apart from the save time kept above; the restore time
    // is set and stored.
    read_state();
    s.save_time = saved;
    s.restore_time = now_his();
    keep_times();
    store::Stmt h(*s.db, "SELECT COUNT(*) FROM history");
    *values = h.step() ? clamp32(h.col_int(0)) : 0;
    *records = clamp32(int64_t(db().record_count()));
    log(LogLevel::Info, "snapshot %s restored (%d records, %d history values)", name.c_str(), *records, *values);
    return eb_of(store::kOk);
}

// The records as a database-file text in DIR/dumps/NAME.
ERRBLOCK dump(const std::string& name, int32_t* records, int32_t* bytes) {
    std::string path;
    bool exists = false;
    if (int16_t st = place_of("dumps", "dump", name, &path, &exists)) return eb_of(st);
    std::vector<int32_t> ids;
    const int32_t max = db().max_record_id();
    // Scans identifiers 2..max and keeps existing records that are not definitions.
    for (int32_t id = 2; id <= max; ++id)
        if (db().record_exists(id) && !db().is_definition(id)) ids.push_back(id);
    std::string text;
    ERRBLOCK e = db().save_text(ids, &text);
    if (e.code) return e;
    // O_NOFOLLOW makes a link at NAME fail with ELOOP, reported as kBadPath. O_TRUNC replaces an
    // earlier dump.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0) return eb_of(errno == ELOOP ? store::kBadPath : store::kFileIo, errno);
    // write_synced writes, syncs and closes the descriptor on every path.
    if (!write_synced(fd, text)) return eb_of(store::kFileIo, errno);
    *records = int32_t(ids.size());
    *bytes = clamp32(int64_t(text.size()));
    return eb_of(store::kOk);
}

// The consistency check; problems go to the log.
ERRBLOCK check_database() {
    // The state is loaded before the check runs.
    state();
    // The test damage is applied once: g_damage is cleared, so only the first check sees it.
    if (g_damage) {
        db().damage_for_tests(g_damage);
        g_damage = 0;
    }
    std::vector<std::string> problems;
    int32_t first = 0;
    // On failure every problem is logged. The block then carries `first` as reported by the check
    // and the number of problems.
    if (db().check(&problems, &first)) return eb_of(store::kOk);
    for (const auto& p : problems) log(LogLevel::Warning, "database check: %s", p.c_str());
    return eb_of(store::kCheckFailed, first, int32_t(problems.size()));
}

// ---- external tasks -------------------------------------------------------------------

bool same_text(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A record of the definition "ExternalTaskDef".
ERRBLOCK task_of(int32_t recid) {
    // The record must exist, and its definition's short name must be "ExternalTaskDef", in any
    // case.
    if (recid <= 0 || !db().record_exists(recid)) return eb_of(store::kNoRecord, recid);
    std::string sn, ln;
    const int32_t def = db().definition_of(recid);
    if (!db().record_names(def, &sn, &ln) || !same_text(sn, "ExternalTaskDef")) return eb_of(store::kNotTask, recid);
    return eb_of(store::kOk);
}

// The active task of the highest priority (the lowest identifier among equals).
int32_t next_task() {
    // The map runs in ascending identifier order and only a strictly higher priority replaces the
    // best, so the lowest id wins ties. For example, active tasks 5 (priority 3), 9 (7) and 12 (7)
    // give 9; no active task gives 0.
    int32_t best = 0;
    int16_t pri = -1;
    for (const auto& [id, t] : state().tasks)
        if (t.state == kActive && t.priority > pri && db().record_exists(id)) {
            best = id;
            pri = t.priority;
        }
    return best;
}

// Stops (or kills) every task in one of the `from` states; the number changed.
int32_t stop_all(bool kill) {
    // Only tasks already in the map count. Kill marks each task not yet killed; stop marks only
    // active tasks as stopped. Each changed task gets priority 0 and is stored.
    int32_t n = 0;
    for (auto& [id, t] : state().tasks) {
        if (t.state == kKilled || (!kill && t.state != kActive)) continue;
        t.state = kill ? int16_t(kKilled) : int16_t(kStopped);
        t.priority = 0;
        keep_task(id);
        ++n;
    }
    return n;
}

// ---- the message log ----------------------------------------------------------------------

// A message text on one line: control bytes and the backslash escaped.
std::string one_line(const std::string& s) {
    // The backslash is doubled first, so the escapes below cannot be confused with message text.
    // For example, a line feed becomes "\n". Bytes of 0x80 and up pass unchanged.
    std::string out;
    for (unsigned char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char b[5];
            // For example, byte 0x01 becomes "\x01". The 5-byte buffer holds those four characters
            // and the NUL.
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    return out;
}

// The record's short name, or "-" for id 0 or below, or for a record without names.
std::string name_or_dash(int32_t id) {
    std::string sn, ln;
    if (id <= 0 || !db().record_names(id, &sn, &ln)) return "-";
    return sn;
}

ERRBLOCK log_message(const LogmessArgs& a) {
    // A sender given (other > 0) must exist, even when no record is given.
    if (a.other > 0 && !db().record_exists(a.other)) return eb_of(store::kNoRecord, a.other);
    std::string text;
    if (a.recid > 0) {
        if (!db().record_exists(a.recid)) return eb_of(store::kNoRecord, a.recid);
        // `value` is the tag of the field whose text goes into the message; its trailing blanks
        // are dropped.
        if (a.value != 0) {
            ERRBLOCK e = db().read_formatted(a.recid, a.value, &text);
            if (e.code) return e;
            while (!text.empty() && text.back() == ' ') text.pop_back();
        }
    } else if (a.value != 0) {
        return eb_of(store::kArgRange, a.value);  // a text field without a record
    }
    // Kinds 0, 1 and 2 are named; any other kind appears as "message=N".
    const char* level = a.kind == 0 ? "info" : a.kind == 1 ? "warning" : a.kind == 2 ? "error" : nullptr;
    char when[40];
    {
        // The time is the database clock (with its offset) in UTC, with tenths of a second.
        const int64_t us = store::his_to_unix_us(now_his());
        std::time_t secs = std::time_t(us / 1000000);
        std::tm tm{};
        gmtime_r(&secs, &tm);
        std::snprintf(when, sizeof when, "%04d-%02d-%02dT%02d:%02d:%02d.%01dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int((us % 1000000) / 100000));
    }
    // For example: the time, then " info sender=- record=-", then the text when present, then a
    // line feed.
    std::string line = std::string(when) + " " + (level ? level : "message=" + std::to_string(a.kind)) +
                       " sender=" + one_line(name_or_dash(a.other)) + " record=" + one_line(name_or_dash(a.recid)) +
                       (text.empty() ? "" : " " + one_line(text)) + "\n";
    // Without a data directory the line goes to the server log, without its line feed.
    if (data_directory().empty()) {
        log(LogLevel::Info, "message: %s", line.substr(0, line.size() - 1).c_str());
        return eb_of(store::kOk);
    }
    const std::string path = data_directory() + "/" + g_log_name;
    // O_NOFOLLOW turns a link into ELOOP and so kBadPath. O_APPEND puts each line at the end.
    // O_NONBLOCK keeps a FIFO from blocking the open, and the fstat check then refuses it.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640);
    if (fd < 0) {
        const int e = errno;
        log(LogLevel::Warning, "message log %s refused: %s", path.c_str(),
            e == ELOOP ? "outside the data directory" : std::strerror(e));
        return eb_of(e == ELOOP ? store::kBadPath : store::kFileIo, e);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return eb_of(store::kBadPath);
    }
    // The line is written with a single write. A short write counts as a failure, and nothing is
    // synced.
    const bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    return ok ? eb_of(store::kOk) : eb_of(store::kFileIo, errno);
}

// ---- handlers -------------------------------------------------------------------------------

void rec_name(Recorder& rec, const DbNameArgs& a) {
    // A null name is recorded as empty.
    rec.text("name", a.name.ptr ? a.name.ptr : "", a.name.ptr ? a.name.count : 0);
}

template <class F>
Outcome two_values(DbTwoResult& r, F&& body) {
    // Both values are sent as present even on failure, as 0 unless the body set them.
    int32_t a = 0, b = 0;
    ERRBLOCK e = body(&a, &b);
    r.a.present = r.b.present = true;
    r.a.value = a;
    r.b.value = b;
    put_eb(r.eb, e);
    return kReply;
}

// The repository defaults' text k, cut to `cap`.
void set_text(DbText& t, const std::string& s, int32_t cap) {
    // `length` is the whole text's size, while `count` is cut to the capacity; a capacity of 0 or
    // less sends no bytes. The reply points into `s`, so `s` must outlive the handler.
    t.length = int32_t(s.size());
    t.ptr = const_cast<char*>(s.data());
    t.count = u_int(std::min<size_t>(s.size(), cap > 0 ? size_t(cap) : 0));
}

const std::string& version_text() {
    // Built once, so the pointer set_text stores stays valid.
    static const std::string t = std::string("velquor34d ") + VELQUOR34_VERSION_STRING;
    return t;
}

Registration g_handlers{{
    serve<proto::Getdbtim>([](Request&, LeadArgs&, DbLongResult& r) {
        // Only the `ts` part of the current time is sent.
        r.value = xts_of(now_his()).ts;
        return kReply;
    }),
    serve<proto::Getdbxtim>([](Request&, LeadArgs&, DbTimeResult& r) {
        r.t = xts_of(now_his());
        return kReply;
    }),
    serve<proto::Dbsavetime>([](Request&, LeadArgs&, DbTimeResult& r) {
        // No save yet gives ts -1, cycle 0.
        r.t = xts_of(state().save_time);
        return kReply;
    }),
    serve<proto::Dbrestoretime>([](Request&, LeadArgs&, DbTimeResult& r) {
        r.t = xts_of(state().restore_time);
        return kReply;
    }),
    serve<proto::Getsystimeoff>([](Request&, LeadArgs&, DbLongResult& r) {
        // --clock-offset bounds the offset, so this conversion keeps its value.
        r.value = int32_t(g_clock_offset);
        return kReply;
    }),
    serve<proto::Getgmtoffset>([](Request&, DbModeArgs& a, DbOffsetResult& r) {
        // Only modes 0 and 1 are accepted, and both report the same offset.
        if (a.mode != 0 && a.mode != 1) {
            put_eb(r.eb, eb_of(store::kArgRange, a.mode));
            return kReply;
        }
        r.offset.present = true;
        r.offset.value = gmt_tenths();
        put_eb(r.eb, eb_of(store::kOk));
        return kReply;
    }, [](Recorder& rec, const DbModeArgs& a) { rec.num("mode", a.mode); }),
    serve<proto::Dbchk>([](Request&, LeadArgs&, DbEbResult& r) {
        put_eb(r.eb, check_database());
        return kReply;
    }),
    serve<proto::Dbchknsave>([](Request&, DbNameArgs& a, DbTwoResult& r) {
        // An empty name becomes "dbchknsave". The snapshot is saved only when the check passes;
        // otherwise the check's block is returned.
        return two_values(r, [&](int32_t* x, int32_t* y) {
            std::string name = name_of(a.name);
            if (name.empty()) name = "dbchknsave";
            ERRBLOCK e = check_database();
            return e.code ? e : save_snapshot(name, x, y);
        });
    }, rec_name),
    serve<proto::Savesnap>([](Request&, DbNameArgs& a, DbTwoResult& r) {
        return two_values(r, [&](int32_t* x, int32_t* y) { return save_snapshot(name_of(a.name), x, y); });
    }, rec_name),
    serve<proto::Restorsnap>([](Request&, DbNameArgs& a, DbTwoResult& r) {
        return two_values(r, [&](int32_t* x, int32_t* y) { return restore_snapshot(name_of(a.name), x, y); });
    }, rec_name),
    serve<proto::Shmdump>([](Request&, DbNameArgs& a, DbTwoResult& r) {
        return two_values(r, [&](int32_t* x, int32_t* y) { return dump(name_of(a.name), x, y); });
    }, rec_name),
    // Capacities: at least what is in use, records at most the largest identifier.
    serve<proto::Chgdbrcs>([](Request&, DbCountArgs& a, DbEbResult& r) {
        // For example, with 100 records in use, a count of 50 gives kArgRange with 50 and 100. A
        // count above kMaxRecordId is refused the same way.
        State& s = state();
        int64_t recs = 0;
        db().usage(&recs, nullptr);
        if (a.count < recs) put_eb(r.eb, eb_of(store::kArgRange, a.count, int32_t(recs)));
        else if (a.count > store::kMaxRecordId) put_eb(r.eb, eb_of(store::kArgRange, a.count, store::kMaxRecordId));
        else {
            s.cap_records = a.count;
            keep_capacity();
            put_eb(r.eb, eb_of(store::kOk));
        }
        return kReply;
    }, [](Recorder& rec, const DbCountArgs& a) { rec.num("count", a.count); }),
    serve<proto::Chgdbwds>([](Request&, DbCountArgs& a, DbEbResult& r) {
        State& s = state();
        int64_t words = 0;
        db().usage(nullptr, &words);
        // The count must be at least the words in use and at least 1. The second detail word is
        // the use, capped to 32 bits.
        if (a.count < words || a.count < 1) {
            put_eb(r.eb, eb_of(store::kArgRange, a.count, clamp32(words)));
        } else {
            s.cap_words = a.count;
            keep_capacity();
            put_eb(r.eb, eb_of(store::kOk));
        }
        return kReply;
    }, [](Recorder& rec, const DbCountArgs& a) { rec.num("count", a.count); }),
    serve<proto::Actextsk>([](Request&, TaskValueArgs& a, DbShortResult& r) {
        // The task's previous state is returned; the priority must be 1..255.
        ERRBLOCK e = task_of(a.recid);
        if (!e.code && (a.value < 1 || a.value > 255)) e = eb_of(store::kArgRange, a.value);
        if (!e.code) {
            State& s = state();
            Task& t = s.tasks[a.recid];
            r.value.present = true;
            r.value.value = t.state;
            t.state = kActive;
            t.priority = a.value;
            ++t.activations;
            // On a fresh database the first task activated gets number 1, and the counter moves to
            // 2.
            if (t.number == 0) t.number = s.next_task++;
            keep_task(a.recid);
        }
        put_eb(r.eb, e);
        return kReply;
    }, [](Recorder& rec, const TaskValueArgs& a) {
        rec.num("recid", a.recid);
        rec.num("value", a.value);
    }),
    serve<proto::Extaskid>([](Request&, TaskArgs& a, TaskIdResult& r) {
        ERRBLOCK e = task_of(a.recid);
        if (!e.code) {
            // The task is copied, and only when present, so asking about a task never touched adds
            // no map entry.
            const Task t = state().tasks.count(a.recid) ? state().tasks[a.recid] : Task{};
            r.a.present = r.b.present = r.c.present = true;
            r.a.value = t.number;
            r.b.value = t.activations;
            r.c.value = t.state;
        }
        put_eb(r.eb, e);
        return kReply;
    }, [](Recorder& rec, const TaskArgs& a) { rec.num("recid", a.recid); }),
    serve<proto::Extsknow>([](Request&, TaskNowArgs& a, DbTwoResult& r) {
        ERRBLOCK e = task_of(a.recid);
        // Any record given as `other` must exist.
        if (!e.code && a.other > 0 && !db().record_exists(a.other)) e = eb_of(store::kNoRecord, a.other);
        if (!e.code) {
            Task& t = state().tasks[a.recid];
            r.a.present = r.b.present = true;
            // The previous current record is returned before a new one is set. The second value is
            // the active task of highest priority after that change.
            r.a.value = t.current;
            if (a.other > 0) {
                t.current = a.other;
                keep_task(a.recid);
            }
            r.b.value = next_task();
        }
        put_eb(r.eb, e);
        return kReply;
    }, [](Recorder& rec, const TaskNowArgs& a) {
        rec.num("recid", a.recid);
        rec.num("other", a.other);
    }),
    serve<proto::Gtactpri>([](Request&, TaskArgs& a, DbShortResult& r) {
        ERRBLOCK e = task_of(a.recid);
        if (!e.code) {
            const auto& tasks = state().tasks;
            auto it = tasks.find(a.recid);
            r.value.present = true;
            // A task that is not active reports priority 0.
            r.value.value = it != tasks.end() && it->second.state == kActive ? it->second.priority : int16_t(0);
        }
        put_eb(r.eb, e);
        return kReply;
    }, [](Recorder& rec, const TaskArgs& a) { rec.num("recid", a.recid); }),
    serve<proto::Taskstop>([](Request&, TaskArgs& a, DbEbResult& r) {
        ERRBLOCK e = task_of(a.recid);
        if (!e.code) {
            Task& t = state().tasks[a.recid];
            // A killed task stays killed; stopping only clears its priority.
            if (t.state != kKilled) t.state = kStopped;
            t.priority = 0;
            keep_task(a.recid);
        }
        put_eb(r.eb, e);
        return kReply;
    }, [](Recorder& rec, const TaskArgs& a) { rec.num("recid", a.recid); }),
    // TASKKILL: mode 0 the task record `value` (its server index ignored),
    // mode 1 every task; the number killed, or a negative status.
    serve<proto::Taskkill>([](Request&, TaskkillArgs& a, DbLongResult& r) {
        if (a.mode == 1) {
            r.value = stop_all(true);
            return kReply;
        }
        if (a.mode != 0) {
            r.value = store::kArgRange;
            return kReply;
        }
        // Bits 0..20 are kept, clearing the server index bits 30..21. For example, (3 << 21) | 42
        // gives 42. An id of 0 or below passes unchanged and is refused by task_of.
        const int32_t id = a.value > 0 ? (a.value & 0x1FFFFF) : a.value;
        ERRBLOCK e = task_of(id);
        if (e.code) {
            // The status goes out as the value itself, since this call has no error block.
            r.value = e.code;
            return kReply;
        }
        Task& t = state().tasks[id];
        // 1 when this call killed the task, 0 when it was already killed.
        r.value = t.state == kKilled ? 0 : 1;
        t.state = kKilled;
        t.priority = 0;
        keep_task(id);
        return kReply;
    }, [](Recorder& rec, const TaskkillArgs& a) {
        rec.num("mode", a.mode);
        rec.num("value", a.value);
    }),
    // ALLSTOP: 0 stops every active task, 1 kills every task not yet killed.
    serve<proto::Allstop>([](Request&, DbCountArgs& a, DbLongResult& r) {
        // Any other mode gives kArgRange as the value.
        r.value = a.count == 0 || a.count == 1 ? stop_all(a.count == 1) : int32_t(store::kArgRange);
        return kReply;
    }, [](Recorder& rec, const DbCountArgs& a) { rec.num("value", a.count); }),
    serve<proto::Logmess>([](Request&, LogmessArgs& a, DbEbResult& r) {
        put_eb(r.eb, log_message(a));
        return kReply;
    }, [](Recorder& rec, const LogmessArgs& a) {
        rec.num("recid", a.recid);
        rec.num("other", a.other);
        rec.num("value", a.value);
        rec.num("kind", a.kind);
    }),
    serve<proto::Getdbversion>([](Request&, DbVersionArgs& a, DbVersionResult& r) {
        r.major = VELQUOR34_VERSION_MAJOR;
        r.minor = VELQUOR34_VERSION_MINOR;
        r.third = VELQUOR34_VERSION_PATCH;
        // The capacity cuts the version text, while the text's full length still goes in `length`.
        set_text(r.text, version_text(), a.capacity);
        return kReply;
    }, [](Recorder& rec, const DbVersionArgs& a) { rec.num("capacity", a.capacity); }),
    serve<proto::GetReposDefaults>([](Request&, GetReposArgs& a, GetReposResult& r) {
        State& s = state();
        // Value 1 asks for the built-in defaults and value 0 for the current ones. The flag is 1
        // only for value 0 after SetReposDefaults.
        if (a.value != 0 && a.value != 1) {
            put_eb(r.eb, eb_of(store::kArgRange, a.value));
            return kReply;
        }
        // Static, so the pointers set_text stores outlive the handler.
        static std::string built[3] = {kBuiltInRepos[0], kBuiltInRepos[1], kBuiltInRepos[2]};
        const std::string* texts = a.value == 1 ? built : s.repos;
        const int32_t caps[3] = {a.cap1, a.cap2, a.cap3};
        for (int k = 0; k < 3; ++k) set_text(r.text[k], texts[k], caps[k]);
        r.value.present = true;
        r.value.value = a.value == 0 && s.repos_set ? 1 : 0;
        put_eb(r.eb, eb_of(store::kOk));
        return kReply;
    }, [](Recorder& rec, const GetReposArgs& a) {
        rec.num("value", a.value);
        rec.num("cap1", a.cap1);
    }),
    serve<proto::SetReposDefaults>([](Request&, SetReposArgs& a, DbEbResult& r) {
        State& s = state();
        for (int k = 0; k < 3; ++k)
            if (a.text[k].length != int32_t(a.text[k].count)) {
                put_eb(r.eb, eb_of(store::kArgRange, a.text[k].length));
                return kReply;
            }
        // A text with a null pointer is taken as empty.
        for (int k = 0; k < 3; ++k) s.repos[k].assign(a.text[k].ptr ? a.text[k].ptr : "", a.text[k].count);
        s.repos_set = true;
        keep_repos();
        put_eb(r.eb, eb_of(store::kOk));
        return kReply;
    }, [](Recorder& rec, const SetReposArgs& a) {
        for (int k = 0; k < 3; ++k)
            rec.text("text" + std::to_string(k + 1), a.text[k].ptr ? a.text[k].ptr : "", a.text[k].count);
    }),
    serve<proto::IsVQ34InFailoverCluster>([](Request&, LeadArgs&, FailoverResult& r) {
        r.value.present = true;
        // Reports only whether --failover-cluster was given.
        r.value.value = g_failover ? 1 : 0;
        put_eb(r.eb, eb_of(store::kOk));
        return kReply;
    }),
}};

// The state is read at start, so that the capacities hold from the first
// creation on (the data directory is made here when the stores have not
// made it yet).
StartupRegistration g_start([] {
    // If the data directory cannot be made, startup still goes on; the state is then loaded on
    // first use instead.
    if (!data_directory().empty() && ::mkdir(data_directory().c_str(), 0750) != 0 && errno != EEXIST) return true;
    state();
    return true;
});

// Registers the text of each status these services report.
StatusTextRegistration g_texts{{
    {store::kCheckFailed, store::status_text(store::kCheckFailed)},
    {store::kNoSnapshot, store::status_text(store::kNoSnapshot)},
    {store::kDbFull, store::status_text(store::kDbFull)},
    {store::kNotTask, store::status_text(store::kNotTask)},
    {store::kBadSnapshot, store::status_text(store::kBadSnapshot)},
}};

}  // namespace
}  // namespace vq34::srv

// The SQLite connection and statements of velquor34d's persistent stores.
#include "store/sqlite_db.h"

#include <sqlite3.h>

namespace vq34::store {

// The connection is closed only if open() obtained a handle; sqlite3_close_v2 waits to release it
// until every statement prepared on it has been finalized.
SqliteDb::~SqliteDb() {
    if (db_) sqlite3_close_v2(db_);
}

// sqlite3_open_v2 usually sets db_ even when it fails, so open() can still report the connection's
// own message through this.
std::string SqliteDb::error() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

bool SqliteDb::open(const std::string& path, std::string* err) {
    // FULLMUTEX puts this connection in SQLite's serialized threading mode.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
#ifdef SQLITE_OPEN_NOFOLLOW
    flags |= SQLITE_OPEN_NOFOLLOW;
#endif
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        if (err) *err = path + ": " + error();
        return false;
    }
    // When another connection holds the file locked, statements retry for up to 10000 ms before
    // failing with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 10000);
    if (!exec("PRAGMA journal_mode=WAL", err) || !exec("PRAGMA synchronous=FULL", err)) {
        if (err) *err = path + ": " + *err;
        return false;
    }
    return true;
}

// Runs one or more statements and discards any rows. The message from sqlite3_exec must be
// released with sqlite3_free; sqlite3_errstr(rc) is used when no message was given.
bool SqliteDb::exec(const char* sql, std::string* err) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        if (err) *err = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

Stmt::Stmt(const SqliteDb& db, const char* sql) {
    // After a failed prepare, st_ stays null and ok() is false. bind, step, run and reset then do
    // nothing, and step reports failure.
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
}
Stmt::~Stmt() {
    if (st_) sqlite3_finalize(st_);
}
Stmt& Stmt::bind(int i, int64_t v) {
    if (st_) sqlite3_bind_int64(st_, i, v);
    return *this;
}
// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed once bind returns.
// Parameter numbers start at 1.
Stmt& Stmt::bind(int i, const std::string& s, bool blob) {
    if (!st_) return *this;
    if (blob) sqlite3_bind_blob64(st_, i, s.data(), s.size(), SQLITE_TRANSIENT);
    else sqlite3_bind_text64(st_, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}
// *failed is only ever set to true, never cleared, so the caller initialises it. The caller loops
// while this returns true.
bool Stmt::step(bool* failed) {
    if (!st_) {
        if (failed) *failed = true;
        return false;
    }
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE && failed) *failed = true;
    return false;
}
// The statement is reset after a failure as well, so it can be reused with fresh bindings.
bool Stmt::run() {
    bool failed = false;
    step(&failed);
    reset();
    return !failed;
}
void Stmt::reset() {
    if (!st_) return;
    sqlite3_reset(st_);
    // Clearing the bindings makes any parameter not bound again on the next use NULL, not the
    // previous value.
    sqlite3_clear_bindings(st_);
}
int64_t Stmt::col_int(int i) const { return sqlite3_column_int64(st_, i); }
std::string Stmt::col_blob(int i) const {
    const void* p = sqlite3_column_blob(st_, i);
    int n = sqlite3_column_bytes(st_, i);
    // A NULL column and an empty blob both give an empty string. The bytes are copied because
    // SQLite's pointer is only valid until the next step or reset.
    return p && n > 0 ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
}

// Every number is widened to 8 bytes, and f is stored as a double. The order must match get_value
// field for field.
void put_value(BlobWriter& w, const Value& v) {
    w.i64(v.type);
    w.i64(v.i);
    w.i64(v.ft);
    w.f64(double(v.f));
    w.f64(v.d);
    w.i64(v.t[0]);
    w.i64(v.t[1]);
    for (int16_t x : v.w) w.i64(x);
    w.str(v.text);
}

// Reads the fields in put_value's order, checking each integer against the range of its member;
// for example, a type of 601 sets bad. Text longer than kMaxTextLen also sets bad. Returns false
// once any read has failed.
bool get_value(BlobReader& r, Value* v) {
    v->type = int16_t(r.i64(-24, 600));
    v->i = int32_t(r.i64(INT32_MIN, INT32_MAX));
    v->ft = int32_t(r.i64(INT32_MIN, INT32_MAX));
    v->f = float(r.f64());
    v->d = r.f64();
    v->t[0] = int32_t(r.i64(INT32_MIN, INT32_MAX));
    v->t[1] = int32_t(r.i64(INT32_MIN, INT32_MAX));
    for (int16_t& x : v->w) x = int16_t(r.i64(INT16_MIN, INT16_MAX));
    v->text = r.str();
    if (v->text.size() > size_t(kMaxTextLen)) r.bad = true;
    return !r.bad;
}

}  // namespace vq34::store

// The embedded SQLite database that keeps velquor34d's stores under
// --data DIR (the record store: store_persist.cpp; the history store:
// history.cpp), and the byte format of the values kept in it.
//
// One connection per store, each used under its store's own lock. The file
// runs in WAL mode with synchronous=FULL: a transaction that has committed
// survives a crash of the process (and of the machine).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vq34::store {

// The file name inside the data directory (fixed: nothing else is opened).
inline constexpr const char* kDataFileName = "velquor34d.sqlite";

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (creating when missing) the database file; a symbolic link is
    // not followed. Sets WAL mode, synchronous=FULL and a busy time-out.
    bool open(const std::string& path, std::string* err);
    bool exec(const char* sql, std::string* err = nullptr);
    bool begin(std::string* err = nullptr) { return exec("BEGIN IMMEDIATE", err); }
    bool commit(std::string* err = nullptr) { return exec("COMMIT", err); }
    void rollback() { exec("ROLLBACK"); }
    std::string error() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement, reset for each use.
class Stmt {
public:
    Stmt(const SqliteDb& db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return st_ != nullptr; }
    Stmt& bind(int i, int64_t v);
    Stmt& bind(int i, const std::string& blob_or_text, bool blob);
    // SQLITE_ROW: true; SQLITE_DONE: false (*done set); errors: false.
    bool step(bool* failed = nullptr);
    // Runs a statement that returns no rows; false on failure.
    bool run();
    void reset();
    int64_t col_int(int i) const;
    std::string col_blob(int i) const;

private:
    sqlite3_stmt* st_ = nullptr;
};

// ---- byte format ----------------------------------------------------------------
// Little-endian fixed-width numbers and length-prefixed strings.
struct BlobWriter {
    std::string out;
    void i64(int64_t v) {
        for (int k = 0; k < 8; ++k) out.push_back(char(uint64_t(v) >> (8 * k)));
    }
    void f64(double d) {
        int64_t v;
        std::memcpy(&v, &d, 8);
        i64(v);
    }
    void str(std::string_view s) {
        i64(int64_t(s.size()));
        out.append(s);
    }
};

// Reads what a BlobWriter wrote; every read checks the bounds, and a failed
// read leaves `bad` set (and returns 0 / empty).
struct BlobReader {
    std::string_view in;
    size_t pos = 0;
    bool bad = false;
    explicit BlobReader(std::string_view s) : in(s) {}
    int64_t i64() {
        if (bad || in.size() - pos < 8) {
            bad = true;
            return 0;
        }
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v |= uint64_t(uint8_t(in[pos + size_t(k)])) << (8 * k);
        pos += 8;
        return int64_t(v);
    }
    // A number that must lie in lo..hi.
    int64_t i64(int64_t lo, int64_t hi) {
        int64_t v = i64();
        if (v < lo || v > hi) bad = true;
        return bad ? 0 : v;
    }
    double f64() {
        int64_t v = i64();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    std::string str() {
        int64_t n = i64();
        if (bad || n < 0 || uint64_t(n) > in.size() - pos) {
            bad = true;
            return {};
        }
        std::string s(in.substr(pos, size_t(n)));
        pos += size_t(n);
        return s;
    }
    bool done() const { return !bad && pos == in.size(); }
};

// A store value in the byte format (its type and every member).
void put_value(BlobWriter& w, const Value& v);
bool get_value(BlobReader& r, Value* v);

}  // namespace vq34::store

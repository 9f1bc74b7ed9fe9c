// The history store of velquor34d: time-stamped values of the fields that
// the database file marks `history` (docs/database-file.md), per record and
// field, read raw, interpolated and as aggregates (docs/history.md maps the
// history procedures onto these calls).
//
// Model
//   Series      one per record and historised field: values in time order,
//               at most one per time (a write at an occupied time replaces
//               the value there).
//   Time        an XTS, kept as a HisTime: tenths of a second since the
//               start of XTS cycle 0 (cycle * 1,262,304,000 + TS). Valid
//               times lie in cycle 18 (1972) and later.
//   Value       in the field's own data type (a store Value of that type).
//   Status      a 16-bit word with the value: 0 is good; bit 15 (0x8000)
//               marks a bad value; the other bits are kept as written. The
//               reads add: bit 14 (0x4000, with bit 15) "no value", bit 13
//               (0x2000) "covers part of the interval" (aggregates).
//   Generated   a series may also hold values made by a function of their
//               time (the demonstration plant's history): one per step over
//               a time range, made when read. A written value at the same
//               time replaces the made one.
//
// Reading a list of fields gives rows: one per time at which any of the
// fields has a value; a field without a value at a row's time gets its
// type's empty value and status 0xC000. A row's status is the bitwise OR of
// its fields' statuses.
//
// Paging: a raw read returns at most `limit` rows. When more remain, the
// read gets a continuation word (a cursor, below) that the next page names,
// or the caller continues after the last row's time (`exclusive`). Times in
// a series are unique and rows are whole, so a page that starts after the
// last delivered time never repeats a row, and every value that existed
// during the whole paging is delivered exactly once; a value written at a
// time the read has already passed is not delivered.
//
// Cursors: at most kMaxCursors open at once (the oldest is dropped for a
// new one) and each lapses kCursorIdleMs after its last use; a page that
// reaches the end closes its cursor. Words are never 0 and not reused
// within a run of the server.
//
// Locking: the history store has its own reader/writer lock; the record
// store's lock is taken only to look up a field or convert values, never
// while a series is read. With a database attached, a write is committed
// (one transaction per call) before it changes the series; a failed commit
// changes nothing (kStorage).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/store.h"

namespace vq34::store {

using HisTime = int64_t;
inline constexpr HisTime kNoHisTime = INT64_MIN;
inline constexpr HisTime kHisTenthsPerCycle = 1262304000;
inline constexpr HisTime kHisFirstTime = 18 * kHisTenthsPerCycle;      // 1 January 1972 00:00:00 UTC
inline constexpr HisTime kHisLastTime = 200 * kHisTenthsPerCycle - 1;  // far beyond any XUST

inline constexpr uint16_t kHisBad = 0x8000;
inline constexpr uint16_t kHisNone = 0xC000;     // bad, no value
inline constexpr uint16_t kHisPartial = 0x2000;  // the aggregate covers part of its interval
inline bool his_good(uint16_t status) { return (status & kHisBad) == 0; }

// Time conversions: a HisTime from an XTS (kNoHisTime when the XTS is not
// a valid time of cycle 18 or later), from Unix microseconds (cut to the
// tenth), and back. his_xts of kNoHisTime gives (-1, 0).
HisTime his_from_xts(int32_t ts, int32_t cycle);
HisTime his_from_unix_us(int64_t us);
void his_to_xts(HisTime t, int32_t* ts, int32_t* cycle);
int64_t his_to_unix_us(HisTime t);

// Largest number of rows, points or intervals one call returns, and of
// values (rows times fields) one reply carries.
inline constexpr int kHisMaxLimit = 100000;
inline constexpr int64_t kHisMaxValues = 1000000;

struct HisValue {
    HisTime t = kNoHisTime;
    uint16_t status = 0;
    Value v;  // writes: any data type (converted to the field's); reads: the field's type
};

enum class HisMethod { Linear = 0, Stepped = 1 };

// What a write did.
struct HisWriteCounts {
    int64_t added = 0;     // values at new times
    int64_t replaced = 0;  // values that replaced one at the same time
    int64_t skipped = 0;   // values left out (insert-only at an occupied time)
};

// One field of a read: its tag, the data type the caller wants and the text
// size for -22..-24.
struct HisFieldAsk {
    int32_t ft = 0;
    int16_t type = -6;
    int text_size = kMaxTextLen;
};

// A raw read. Forward: rows from `from` up to `to` (both included; `to`
// kNoHisTime: no end). Backward: rows from `from` down to `to`.
struct HisRawQuery {
    int32_t recid = 0;
    std::vector<HisFieldAsk> fields;
    HisTime from = kNoHisTime;
    HisTime to = kNoHisTime;
    bool backward = false;
    bool exclusive = false;  // `from` itself excluded
    bool good_only = false;  // rows whose status is bad are left out
    int limit = 1;
    bool want_cursor = false;  // open a cursor when more rows remain
};

// Rows of a read: times[k], status[k] and for each field f values[f][k]
// (of the asked type, with the field's own status in w[0] and the row's
// time in the time part for the types that carry them). A field asked as
// plain doubles (-6) has its values in doubles[f] instead (values[f] stays
// empty; a row without a value holds 0): value(f, k) reads either form.
struct HisRows {
    std::vector<HisTime> times;
    std::vector<uint16_t> status;
    std::vector<std::vector<Value>> values;
    std::vector<std::vector<double>> doubles;
    std::vector<std::vector<uint16_t>> field_status;  // [field][row]: each field's own status
    bool more = false;    // more rows remain beyond the last one (raw reads, interpolation)
    uint32_t cursor = 0;  // raw reads with want_cursor and more rows: the continuation word

    bool as_doubles(size_t f) const { return f < doubles.size() && doubles[f].size() == times.size(); }
    Value value(size_t f, size_t k) const {
        if (!as_doubles(f)) return values[f][k];
        Value v;
        v.type = -6;
        v.d = doubles[f][k];
        return v;
    }
};

// One aggregate interval [start, end).
struct HisAggregate {
    HisTime start = kNoHisTime, end = kNoHisTime;
    double min = 0, max = 0, mean = 0, first = 0, last = 0;
    HisTime t_min = kNoHisTime, t_max = kNoHisTime, t_first = kNoHisTime, t_last = kNoHisTime;
    int64_t good = 0, bad = 0;
    int64_t covered = 0;  // tenths of the interval over which the mean is defined
    uint16_t status = kHisNone;  // 0; kHisBad: no good value; kHisNone: no value; | kHisPartial
    uint16_t mean_status = kHisNone;  // 0 (whole interval), kHisPartial, kHisNone (no mean)
};

struct HisInfo {
    int64_t count = 0;
    HisTime first = kNoHisTime, last = kNoHisTime;
};

// A series made by a function: values at begin, begin + step, ... up to end.
struct HisGenerator {
    HisTime begin = 0, end = 0, step = 600;
    std::function<void(HisTime, double* value, uint16_t* status)> fn;
};

class HistoryStore {
public:
    explicit HistoryStore(const Store& records);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // ---- writes ----
    // Stores values of one field: same time replaces; `insert_only` leaves
    // occupied times alone (counted as skipped). Values are converted to the
    // field's type first; a value that cannot be, or an invalid time, fails
    // the whole call with nothing stored.
    ERRBLOCK write(int32_t recid, int32_t ft, std::vector<HisValue> values, bool insert_only, HisWriteCounts* counts);
    // Several fields in one call (one transaction), all or nothing.
    struct FieldValues {
        int32_t ft = 0;
        std::vector<HisValue> values;
    };
    ERRBLOCK write_fields(int32_t recid, std::vector<FieldValues> fields, bool insert_only, HisWriteCounts* counts);

    // ---- reads ----
    ERRBLOCK read_raw(const HisRawQuery& q, HisRows& out);
    // The next page of a read that returned `cursor`: `recid` and the
    // field tags must be those of the read; the types may differ.
    ERRBLOCK read_more(uint32_t cursor, int32_t recid, const std::vector<HisFieldAsk>& fields, int limit,
                       HisRows& out);
    // Points t1, t1 + step, ... up to t2 (at most `limit`; out.more when
    // points remain). Linear: between the values around the point (bad when
    // either is bad; no value before the first or after the last value);
    // stepped: the last value at or before the point. Fields whose type is
    // not a number are always stepped.
    ERRBLOCK interpolate(int32_t recid, const std::vector<HisFieldAsk>& fields, HisTime t1, HisTime t2, HisTime step,
                         HisMethod method, int limit, HisRows& out);
    // Intervals [t1 + k*interval, ...) covering [t1, t2) (interval 0: one
    // interval), at most `limit`. See HisAggregate and docs/history.md.
    ERRBLOCK aggregate(int32_t recid, int32_t ft, HisTime t1, HisTime t2, HisTime interval, HisMethod method,
                       int limit, std::vector<HisAggregate>& out);
    // The value at or before (after: at or after) t; kHisNoValue when none.
    ERRBLOCK find(int32_t recid, int32_t ft, HisTime t, bool after, HisValue* out);
    // The value of one field at time t as `ask` wants it: stepped (the value
    // in effect) or linear; its status in *status.
    ERRBLOCK value_at(int32_t recid, const HisFieldAsk& ask, HisTime t, HisMethod method, Value* out,
                      uint16_t* status);
    // Count and first/last time of one field, or of all the record's
    // history fields (ft 0).
    ERRBLOCK info(int32_t recid, int32_t ft, HisInfo* out);

    // ---- set-up ----
    // Adds a made series (replacing an earlier one of the same field).
    void set_generator(int32_t recid, int32_t ft, HisGenerator g);
    // Moves the history of a record to a new identifier (CHRECID).
    void move_record(int32_t from, int32_t to);
    // Keeps the history in the SQLite database file `path` (the record
    // store's file): loads what it holds, and commits every later write.
    bool attach_database(const std::string& path, std::string* err);
    // A number kept beside the history in the database (0 when absent, or
    // without a database): the demonstration plant keeps its history's end.
    int64_t meta(const std::string& key) const;
    bool set_meta(const std::string& key, int64_t value, std::string* err);
    // Clock for cursor expiry (tests).
    void set_clock(std::function<int64_t()> now_ms);
    size_t open_cursors() const;

    static constexpr size_t kMaxCursors = 1024;
    static constexpr int64_t kCursorIdleMs = 10 * 60 * 1000;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The history store that velquor34d serves (beside server_store()).
HistoryStore& server_history();

// The demonstration plant's history: one-minute values of the analog points
// (IP_VALUE of TK101_LEVEL, TK102_LEVEL, TK101_TEMP, P101_FLOW) over the 30
// days that end at `end` (rounded down to the minute), made from the time
// alone: a daily cycle, a slow drift, noise from a hash of the time, and a
// few stretches of bad status. Records missing from `records` are skipped.
void add_demo_history(HistoryStore& h, const Store& records, HisTime end);
// The value and status the demonstration plant's curve `point` (0..3) has
// at time t (what add_demo_history makes; tests compute from it).
void demo_history_value(int point, HisTime t, double* value, uint16_t* status);

}  // namespace vq34::store

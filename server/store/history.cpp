// The history store: series per record and field, raw reads with cursors,
// interpolation, aggregates, and the history table of the data directory.
#include "store/history.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>

#include "store/sqlite_db.h"
#include "store/store_impl.h"

namespace vq34::store {

// ---- times ------------------------------------------------------------------------

namespace {
// Offset added when a history time goes out to Unix time and subtracted when a Unix time comes in,
// so his_from_unix_us and his_to_unix_us undo each other for every valid time.
constexpr int64_t kUnixTenthsAt1972 = 630720000;  // 63,072,000 s
}

// Builds a history time as cycle * kHisTenthsPerCycle + ts. A ts outside [0, kHisTenthsPerCycle),
// a cycle below 18, or a result past kHisLastTime each give kNoHisTime instead of a clamped value.
HisTime his_from_xts(int32_t ts, int32_t cycle) {
    if (ts < 0 || ts >= kHisTenthsPerCycle || cycle < 18) return kNoHisTime;
    // Widening cycle to HisTime before the multiply keeps the product from overflowing 32 bits.
    HisTime t = HisTime(cycle) * kHisTenthsPerCycle + ts;
    return t > kHisLastTime ? kNoHisTime : t;
}

// Turns microseconds into whole tenths, then shifts them onto the history scale. Results before
// kHisFirstTime or after kHisLastTime become kNoHisTime.
HisTime his_from_unix_us(int64_t us) {
    // Rounds toward minus infinity rather than toward zero. For example, 150000 us gives 1 tenth,
    // and -1 us gives -((1 + 99999) / 100000) = -1, not 0, so times just before the Unix origin
    // stay before it.
    int64_t tenths = us >= 0 ? us / 100000 : -((-us + 99999) / 100000);
    HisTime t = kHisFirstTime + tenths - kUnixTenthsAt1972;
    return (t < kHisFirstTime || t > kHisLastTime) ? kNoHisTime : t;
}

// Inverse of his_from_xts. Any time outside the valid range, kNoHisTime included, yields ts -1 and
// cycle 0 so callers can tell it apart.
void his_to_xts(HisTime t, int32_t* ts, int32_t* cycle) {
    if (t == kNoHisTime || t < kHisFirstTime || t > kHisLastTime) {
        *ts = -1;
        *cycle = 0;
        return;
    }
    *cycle = int32_t(t / kHisTenthsPerCycle);
    *ts = int32_t(t % kHisTenthsPerCycle);
}

// No range check here. The result is always a multiple of 100000 us, so his_from_unix_us gives
// back exactly the same t for any valid time.
int64_t his_to_unix_us(HisTime t) { return (t - kHisFirstTime + kUnixTenthsAt1972) * 100000; }

namespace {

// ---- values -------------------------------------------------------------------------

bool type_has_status(int16_t t) { return (t <= -9 && t >= -16) || (t <= -18 && t >= -24); }
// Says which time fields finish fills for an asked type: 1 for the cycle/tenths pair from
// his_to_xts, 2 for the seconds/microseconds pair from his_to_unix_us, and 0 for none.
int type_time_part(int16_t t) {
    if ((t <= -13 && t >= -16) || t == -23) return 1;
    if ((t <= -18 && t >= -21) || t == -24) return 2;
    return 0;
}

// The number a value holds, when its type is a number.
std::optional<double> numeric(const Value& v) {
    // A type that fails type_valid has no number. Both integer kinds are read from the shared i
    // member.
    if (!type_valid(v.type)) return std::nullopt;
    switch (kind_of(v.type)) {
    case Kind::Int16: case Kind::Int32: return double(v.i);
    case Kind::Float: return double(v.f);
    case Kind::Double: return v.d;
    default: return std::nullopt;
    }
}
// Same kinds as numeric(), but decided from the type alone, without a value and without the
// validity check.
bool type_numeric(int16_t t) {
    Kind k = kind_of(t);
    return k == Kind::Int16 || k == Kind::Int32 || k == Kind::Float || k == Kind::Double;
}

// Also the type of every generated value (Series::at), and the type that an asked -6 field is
// gathered as in packed reads.
constexpr int16_t kDoubleType = -6;  // a double value

// One stored point: its status word and its value.
struct Entry {
    uint16_t status = 0;
    Value v;
};

// A number value rebuilt from its type and its number (see Timeline).
Value number_value(int16_t type, double d) {
    // Integer kinds truncate toward zero through int32_t(d), so 2.9 becomes 2. Every kind other
    // than Int16, Int32 and Float lands in d.
    Value v;
    v.type = type;
    switch (kind_of(type)) {
    case Kind::Int16: case Kind::Int32: v.i = int32_t(d); break;
    case Kind::Float: v.f = float(d); break;
    default: v.d = d; break;
    }
    return v;
}
// True when v is exactly number_value(v.type, its number).
bool plain_number(const Value& v) {
    // A round-trip test. The value qualifies only if rebuilding it from its number gives identical
    // members, so its text, ft, t and w hold only what number_value leaves there. Float and double
    // are compared by bits, so -0.0 or a different NaN payload fails. Only such values can be
    // stored as bare doubles in number mode without losing anything.
    if (!type_valid(v.type) || !type_numeric(v.type) || !v.text.empty()) return false;
    const std::optional<double> d = numeric(v);
    if (!d) return false;
    const Value r = number_value(v.type, *d);
    return r.i == v.i && r.ft == v.ft && std::memcmp(&r.f, &v.f, sizeof r.f) == 0 &&
           std::memcmp(&r.d, &v.d, sizeof r.d) == 0 && r.t[0] == v.t[0] && r.t[1] == v.t[1] &&
           std::memcmp(r.w, v.w, sizeof r.w) == 0;
}

// The written values of a series in time order, in chunks of columns:
// reads walk arrays, and a write at an old time moves at most one chunk (a
// full chunk splits in two). A series whose values are all plain numbers of
// one type keeps them as doubles (number mode); any other value turns the
// series into whole values.
class Timeline {
public:
    // Appends past a last chunk that already holds 2*kChunk values open a new chunk. An insert in
    // the middle of a chunk that overflows 2*kChunk cuts it at kChunk, so 2*kChunk+1 values become
    // 4096 and 4097.
    static constexpr size_t kChunk = 4096;  // a chunk holds 1..2*kChunk values
    // c indexes chunks_ and i indexes a value within that chunk. Past-the-end is always
    // {chunks_.size(), 0}, which is why at_end only looks at c.
    struct Pos {
        size_t c = 0, i = 0;  // c == chunks: the end
    };

    // Number of distinct times stored. Overwrites at an existing time leave it unchanged.
    size_t size() const { return n_; }
    Pos end() const { return Pos{chunks_.size(), 0}; }
    bool at_end(Pos p) const { return p.c >= chunks_.size(); }
    // time, status, number and entry all need p not at the end. number is meaningful only while
    // number_type() is nonzero.
    HisTime time(Pos p) const { return chunks_[p.c].t[p.i]; }
    uint16_t status(Pos p) const { return chunks_[p.c].st[p.i]; }
    // Number mode: the values' type (0: whole values).
    int16_t number_type() const { return num_type_; }
    double number(Pos p) const { return chunks_[p.c].num[p.i]; }
    // In number mode the Value is rebuilt from the double through number_value, so such entries
    // always come back as plain numbers of num_type_.
    Entry entry(Pos p) const {
        const Chunk& c = chunks_[p.c];
        return Entry{c.st[p.i], num_type_ ? number_value(num_type_, c.num[p.i]) : c.v[p.i]};
    }
    // Leaving a chunk jumps to index 0 of the next one. This relies on chunks never being empty;
    // from the last chunk it reaches end().
    void next(Pos& p) const {
        if (++p.i == chunks_[p.c].t.size()) p = Pos{p.c + 1, 0};
    }
    // Steps back; false at the first value.
    bool prev(Pos& p) const {
        // From end() or from index 0 of a chunk, steps to the last value of the previous chunk, so
        // {2,0} becomes {1, size-1}. Pos{0,0} has nothing before it.
        if (p.c >= chunks_.size() || p.i == 0) {
            if (p.c == 0) return false;
            --p.c;
            p.i = chunks_[p.c].t.size() - 1;
            return true;
        }
        --p.i;
        return true;
    }
    // The first value at or after t (after t when strict).
    Pos seek(HisTime t, bool strict) const {
        // Binary search over each chunk's last time finds the first chunk that can hold the
        // answer. Because times ascend across chunks, the bound inside that chunk is the global
        // answer. Example: chunks [1,3] and [5,7] with seek(3, strict) skip the first chunk (3 <=
        // 3), and upper_bound there gives {1,0}, the time 5.
        auto ci = std::partition_point(chunks_.begin(), chunks_.end(),
                                       [&](const Chunk& c) { return strict ? c.t.back() <= t : c.t.back() < t; });
        if (ci == chunks_.end()) return end();
        auto ti = strict ? std::upper_bound(ci->t.begin(), ci->t.end(), t) : std::lower_bound(ci->t.begin(), ci->t.end(), t);
        return Pos{size_t(ci - chunks_.begin()), size_t(ti - ci->t.begin())};
    }
    // Exact-time lookup through the non-strict seek. find additionally returns the entry.
    bool contains(HisTime t) const {
        Pos p = seek(t, false);
        return !at_end(p) && time(p) == t;
    }
    std::optional<Entry> find(HisTime t) const {
        Pos p = seek(t, false);
        if (at_end(p) || time(p) != t) return std::nullopt;
        return entry(p);
    }
    // Stores e at t; true when t was a new time.
    bool put(HisTime t, Entry e) {
        // The first value decides the mode. A later value of another type, or one that is not a
        // plain number, converts every chunk to whole values. Since n_ never drops, a series never
        // returns to number mode.
        if (n_ == 0) num_type_ = plain_number(e.v) ? e.v.type : 0;
        else if (num_type_ && (e.v.type != num_type_ || !plain_number(e.v))) to_values();
        // Fast path: the first value, or a time after everything with a full last chunk, starts a
        // fresh chunk.
        if (chunks_.empty() || (t > chunks_.back().t.back() && chunks_.back().t.size() >= 2 * kChunk)) {
            chunks_.emplace_back();
            add(chunks_.back(), 0, t, std::move(e));
            ++n_;
            return true;
        }
        // Chooses the first chunk whose last time is at or after t. If there is none, t is after
        // all values and the last chunk still has room, because the full case was handled above,
        // so the value is appended there.
        auto ci = std::partition_point(chunks_.begin(), chunks_.end(), [&](const Chunk& c) { return c.t.back() < t; });
        if (ci == chunks_.end()) --ci;
        const size_t i = size_t(std::lower_bound(ci->t.begin(), ci->t.end(), t) - ci->t.begin());
        // A time already present is overwritten in place. n_ and the chunk layout stay as they
        // were, and false tells the caller no time was added.
        if (i < ci->t.size() && ci->t[i] == t) {
            ci->st[i] = e.status;
            // In number mode e.v passed the type and plain_number checks above, so numeric()
            // cannot be empty here.
            if (num_type_) ci->num[i] = *numeric(e.v);
            else ci->v[i] = std::move(e.v);
            return false;
        }
        add(*ci, i, t, std::move(e));
        ++n_;
        // Only a non-last chunk, or an insert before the end, can push a chunk past 2*kChunk.
        // Appends to the last chunk never reach this size.
        if (ci->t.size() > 2 * kChunk && i + 1 < ci->t.size()) {  // a full chunk written in its middle splits
            Chunk tail;
            // Moves everything from index kChunk onward into the new tail, and does the same to
            // each column so they stay parallel.
            auto cut = [](auto& from, auto& to) {
                to.assign(std::make_move_iterator(from.begin() + kChunk), std::make_move_iterator(from.end()));
                from.erase(from.begin() + kChunk, from.end());
            };
            cut(ci->t, tail.t);
            cut(ci->st, tail.st);
            if (num_type_) cut(ci->num, tail.num);
            else cut(ci->v, tail.v);
            chunks_.insert(ci + 1, std::move(tail));
        }
        return true;
    }
    // The columns of chunk c (number mode: num; otherwise num is null).
    struct Span {
        const HisTime* t;
        const uint16_t* st;
        const double* num;
        size_t n;
    };
    Span span(size_t c) const {
        const Chunk& k = chunks_[c];
        return Span{k.t.data(), k.st.data(), num_type_ ? k.num.data() : nullptr, k.t.size()};
    }
    // Calls f(time, entry) for every value in time order. In number mode each entry is rebuilt as
    // a Value.
    template <class F>
    void each(F&& f) const {
        for (size_t c = 0; c < chunks_.size(); ++c)
            for (size_t i = 0; i < chunks_[c].t.size(); ++i) f(chunks_[c].t[i], entry(Pos{c, i}));
    }

private:
    // Columns of equal length indexed together. Exactly one of num and v carries the values,
    // chosen by num_type_.
    struct Chunk {
        std::vector<HisTime> t;
        std::vector<uint16_t> st;
        std::vector<double> num;  // number mode
        std::vector<Value> v;     // otherwise
    };
    // Inserts at position i in every column. In number mode put has already checked that e.v is a
    // plain number.
    void add(Chunk& c, size_t i, HisTime t, Entry e) {
        c.t.insert(c.t.begin() + std::ptrdiff_t(i), t);
        c.st.insert(c.st.begin() + std::ptrdiff_t(i), e.status);
        if (num_type_) c.num.insert(c.num.begin() + std::ptrdiff_t(i), *numeric(e.v));
        else c.v.insert(c.v.begin() + std::ptrdiff_t(i), std::move(e.v));
    }
    // One-way switch: each double becomes a full Value of the old number type, and the double
    // columns are released.
    void to_values() {
        for (Chunk& c : chunks_) {
            c.v.clear();
            for (double d : c.num) c.v.push_back(number_value(num_type_, d));
            c.num.clear();
            c.num.shrink_to_fit();
        }
        num_type_ = 0;
    }
    // chunks_ is never empty of values and keeps times ascending across chunks; seek, prev and
    // next all rely on this.
    std::vector<Chunk> chunks_;  // never empty chunks; times ascending across them
    size_t n_ = 0;
    int16_t num_type_ = 0;
};

// One series: written values and an optional made range.
struct Series {
    // Values written by callers or loaded from the database.
    Timeline stored;
    // Optional made range: generator values at begin, begin + step, ... up to end, computed on
    // demand by fn.
    std::optional<HisGenerator> gen;
    // Lets count() leave out grid times that also hold a stored value instead of counting them
    // twice.
    int64_t stored_on_grid = 0;  // written values at the made range's times

    // Example: begin 100, step 600, end 1900. Time 700 is on the grid and 701 is not; with no
    // generator nothing is.
    bool on_grid(HisTime t) const {
        return gen && t >= gen->begin && t <= gen->end && (t - gen->begin) % gen->step == 0;
    }
    bool has(HisTime t) const { return stored.contains(t) || on_grid(t); }
    // A stored value hides the generated one at the same time. Otherwise fn is called, so callers
    // only pass times that has(), next() or prev() reported.
    Entry at(HisTime t) const {
        if (std::optional<Entry> e = stored.find(t)) return std::move(*e);
        Entry e;
        double d = 0;
        uint16_t s = 0;
        gen->fn(t, &d, &s);
        e.status = s;
        e.v.type = kDoubleType;
        e.v.d = d;
        return e;
    }
    // The first time at or after t (after t when strict).
    bool next(HisTime t, bool strict, HisTime* out) const {
        bool found = false;
        Timeline::Pos p = stored.seek(t, strict);
        if (!stored.at_end(p)) {
            *out = stored.time(p);
            found = true;
        }
        if (gen) {
            HisTime from = strict ? t + 1 : t;
            HisTime g = gen->begin;
            // Rounds up to the grid. With begin 0 and step 600, from 601 gives (601 + 599) / 600 *
            // 600 = 1200, and any from at or before begin gives begin.
            if (from > gen->begin) g = gen->begin + ((from - gen->begin + gen->step - 1) / gen->step) * gen->step;
            if (g <= gen->end && (!found || g < *out)) {
                *out = g;
                found = true;
            }
        }
        return found;
    }
    // The last time at or before t (before t when strict).
    bool prev(HisTime t, bool strict, HisTime* out) const {
        bool found = false;
        // seek(t, true) finds the first time after t, so the value before it is the last one at or
        // before t. seek(t, false) finds the first at or after t, so the value before it is
        // strictly before t.
        Timeline::Pos p = stored.seek(t, !strict);
        if (stored.prev(p)) {
            *out = stored.time(p);
            found = true;
        }
        if (gen) {
            // Clamps to the grid end, then rounds down onto the grid. With begin 0 and step 600,
            // to = 1300 gives 1200; a to before begin means there is no grid value.
            HisTime to = std::min(strict ? t - 1 : t, gen->end);
            if (to >= gen->begin) {
                HisTime g = gen->begin + ((to - gen->begin) / gen->step) * gen->step;
                if (!found || g > *out) {
                    *out = g;
                    found = true;
                }
            }
        }
        return found;
    }
    // Stored values plus grid points, minus stored values sitting on grid points. For example, 10
    // stored with 3 on the grid and a grid 0..1800 step 600 (4 points) gives 10 - 3 + 4 = 11.
    int64_t count() const {
        int64_t n = int64_t(stored.size()) - stored_on_grid;
        if (gen) n += (gen->end - gen->begin) / gen->step + 1;
        return n;
    }
};

// Deterministic 64-bit bit mixer: the same input always gives the same output, which keeps the
// demonstration noise repeatable across calls and restarts.
uint64_t splitmix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

using Key = std::pair<int32_t, int>;  // record, field number

}  // namespace

// ---- the store --------------------------------------------------------------------

struct HistoryStore::Impl {
    // Record and field definitions, used to check fields and to convert values to and from their
    // native types.
    const Store& recs;
    // Shared for reads, exclusive for writes and set-up. It guards series and db, but not the
    // cursor table.
    mutable std::shared_mutex mu;
    // Ordered by record, then field, so move_record can walk one record's series as a contiguous
    // range.
    std::map<Key, Series> series;
    // Null until attach_database succeeds. While null, writes change only memory.
    std::unique_ptr<SqliteDb> db;

    // State that read_raw leaves for read_more: which fields, where the last page ended, and the
    // original bounds and filters.
    struct Cursor {
        int32_t recid = 0;
        std::vector<int32_t> fts;
        HisTime pos = kNoHisTime;  // time of the last row delivered
        HisTime to = kNoHisTime;
        bool backward = false;
        bool good_only = false;
        // Time of the last use, checked against kCursorIdleMs for expiry and used to choose the
        // least recently used cursor to evict.
        int64_t used_ms = 0;
    };
    // Guards cursors, next_cursor and clock. It is taken on its own, never while holding mu, so
    // cursor bookkeeping does not wait on long scans.
    mutable std::mutex cmu;
    std::unordered_map<uint32_t, Cursor> cursors;
    uint32_t next_cursor = 1;
    std::function<int64_t()> clock;

    // A random odd start makes ids differ between runs.
    explicit Impl(const Store& r) : recs(r) {
        std::random_device rd;
        next_cursor = uint32_t(rd()) | 1u;
    }

    // Steady milliseconds, or the injected clock when one is set. Callers hold cmu because clock
    // can be replaced.
    int64_t now_ms() const {
        if (clock) return clock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Keys on ft_field(ft), so tags that differ only outside the field number reach the same
    // series. Null means nothing was ever written or generated for it.
    const Series* find(int32_t recid, int32_t ft) const {
        auto it = series.find(Key{recid, ft_field(ft)});
        return it == series.end() ? nullptr : &it->second;
    }

    // The fields of a read, checked: their native types in *natives.
    ERRBLOCK check_fields(int32_t recid, const std::vector<HisFieldAsk>& fields, std::vector<int16_t>* natives) const {
        natives->clear();
        for (const HisFieldAsk& f : fields) {
            FieldInfo fi;
            ERRBLOCK e = recs.history_field(recid, f.ft, &fi);
            if (e.code) return e;
            if (!type_valid(f.type)) return eb_make(kBadType, f.type);
            // A variable-text ask needs room for at least one character.
            if (type_is_vartext(f.type) && f.text_size < 1) return eb_make(kTextSize);
            natives->push_back(fi.type);
        }
        return eb_make(kOk);
    }

    // Rows of native values, gathered under the history lock. A field asked
    // as doubles (-6) whose values are numbers is gathered straight into
    // dbl[field] (packed[field] set, vals[field] left empty).
    struct NativeRows {
        std::vector<HisTime> times;
        std::vector<uint16_t> status;
        std::vector<std::vector<std::optional<Value>>> vals;  // [field][row]
        std::vector<std::vector<uint16_t>> fstatus;           // [field][row]
        std::vector<std::vector<double>> dbl;                 // [field][row] when packed
        std::vector<char> packed;
    };

    // The next row time after (before) p across the series.
    static bool next_row(const std::vector<const Series*>& ss, HisTime p, bool strict, bool backward, HisTime* out) {
        bool found = false;
        for (const Series* s : ss) {
            HisTime t = 0;
            if (!s || !(backward ? s->prev(p, strict, &t) : s->next(p, strict, &t))) continue;
            if (!found || (backward ? t > *out : t < *out)) {
                *out = t;
                found = true;
            }
        }
        return found;
    }

    // Raw rows from `from` towards `to`; *pos gets the last row's time.
    // `packed`: the fields to gather as doubles (see NativeRows).
    void scan(const std::vector<const Series*>& ss, const std::vector<char>& packed, HisTime from, bool strict,
              HisTime to, bool backward, bool good_only, int limit, NativeRows& rows, bool* more, HisTime* pos) const {
        const size_t nf = ss.size();
        rows.vals.assign(nf, {});
        rows.fstatus.assign(nf, {});
        rows.dbl.assign(nf, {});
        rows.packed = packed;
        HisTime p = from;
        *more = false;
        *pos = from;
        HisTime t = 0;
        // A to of kNoHisTime means no bound. Otherwise to itself is still inside the range in both
        // directions.
        auto beyond = [&](HisTime x) { return to != kNoHisTime && (backward ? x < to : x > to); };
        // One series without a generator can be read straight from its timeline instead of merging
        // through next_row.
        if (nf == 1 && ss[0] && !ss[0]->gen) {
            // One series of written values only: walk its storage in place.
            const Timeline& m = ss[0]->stored;
            // Reserves no more than limit rows and no more than the series holds.
            const size_t room = std::min(size_t(std::max(limit, 0)), m.size());
            rows.times.reserve(room);
            rows.status.reserve(room);
            rows.fstatus[0].reserve(room);
            const bool as_double = packed[0];
            if (as_double) rows.dbl[0].reserve(room);
            else rows.vals[0].reserve(room);
            const bool numbers = m.number_type() != 0;
            // Returns false to stop the walk. Rows filtered out by good_only do not count toward
            // limit. more becomes true only when a qualifying row shows up after limit rows are
            // taken: with limit 2, a third qualifying value sets more.
            auto take = [&](Timeline::Pos it) {  // false: stop here
                const HisTime at = m.time(it);
                if (beyond(at)) return false;
                const uint16_t st = m.status(it);
                if (good_only && !his_good(st)) return true;
                if (int(rows.times.size()) == limit) {
                    *more = true;
                    return false;
                }
                rows.times.push_back(at);
                rows.status.push_back(st);
                if (as_double && numbers) {
                    rows.dbl[0].push_back(m.number(it));
                } else {
                    Entry e = m.entry(it);
                    // A packed field whose timeline fell back to whole values still gives doubles;
                    // a value that is not a number becomes 0.
                    if (as_double) rows.dbl[0].push_back(numeric(e.v).value_or(0));
                    else rows.vals[0].emplace_back(std::move(e.v));
                }
                rows.fstatus[0].push_back(st);
                *pos = at;
                return true;
            };
            // Forward, packed, number mode and no status filter: whole runs of a chunk's columns
            // are copied at once instead of value by value.
            if (!backward && as_double && numbers && !good_only) {
                // Whole runs of a chunk at a time.
                Timeline::Pos it = m.seek(from, strict);
                while (!m.at_end(it)) {
                    const Timeline::Span sp = m.span(it.c);
                    const size_t a = it.i;
                    size_t b = sp.n;
                    // upper_bound keeps to itself in the run. If the chunk's first remaining time
                    // is already past to, b equals a.
                    if (to != kNoHisTime) b = size_t(std::upper_bound(sp.t + a, sp.t + b, to) - sp.t);
                    if (b == a) break;  // beyond the end of the range
                    // Callers reject limits below 1, so this never goes negative. Example: limit
                    // 5000 with 4096 rows taken leaves room for 904 more.
                    const size_t room = size_t(limit) - rows.times.size();
                    if (room == 0) {
                        *more = true;
                        break;
                    }
                    b = std::min(b, a + room);
                    rows.times.insert(rows.times.end(), sp.t + a, sp.t + b);
                    rows.status.insert(rows.status.end(), sp.st + a, sp.st + b);
                    rows.fstatus[0].insert(rows.fstatus[0].end(), sp.st + a, sp.st + b);
                    rows.dbl[0].insert(rows.dbl[0].end(), sp.num + a, sp.num + b);
                    *pos = sp.t[b - 1];
                    // Continues after the last copied value, or at the start of the next chunk
                    // when the run took the rest of this one.
                    it = b == sp.n ? Timeline::Pos{it.c + 1, 0} : Timeline::Pos{it.c, b};
                }
            } else if (!backward) {
                for (Timeline::Pos it = m.seek(from, strict); !m.at_end(it); m.next(it))
                    if (!take(it)) break;
            } else {
                // Non-strict starts just after the last time at or before from; strict starts just
                // after the last time before from; prev then steps onto that value.
                Timeline::Pos it = m.seek(from, !strict);
                while (m.prev(it))
                    if (!take(it)) break;
            }
            return;
        }
        // General path for several fields or generated values. After the first row strict becomes
        // true, so each merged time is visited exactly once.
        while (next_row(ss, p, strict, backward, &t) && !beyond(t)) {
            p = t;
            strict = true;
            uint16_t st = 0;
            std::vector<std::optional<Value>> vals(nf);
            // A field with nothing at this time keeps kHisNone. The row status is the OR of all
            // field statuses, so a missing field marks the row too.
            std::vector<uint16_t> fst(nf, kHisNone);
            for (size_t f = 0; f < nf; ++f) {
                if (ss[f] && ss[f]->has(t)) {
                    Entry e = ss[f]->at(t);
                    vals[f] = std::move(e.v);
                    fst[f] = e.status;
                }
                st |= fst[f];
            }
            if (good_only && !his_good(st)) continue;
            if (int(rows.times.size()) == limit) {
                *more = true;
                break;
            }
            rows.times.push_back(t);
            rows.status.push_back(st);
            for (size_t f = 0; f < nf; ++f) {
                // A packed field without a value at this row still gets a slot, holding 0, so the
                // column stays one entry per row.
                if (packed[f]) rows.dbl[f].push_back(vals[f] ? numeric(*vals[f]).value_or(0) : 0);
                else rows.vals[f].push_back(std::move(vals[f]));
                rows.fstatus[f].push_back(fst[f]);
            }
            *pos = t;
        }
    }

    // The fields that a read gathers as doubles: asked as -6, of a number type.
    static std::vector<char> packed_fields(const std::vector<HisFieldAsk>& asks, const std::vector<int16_t>& natives) {
        std::vector<char> out(asks.size(), 0);
        for (size_t f = 0; f < asks.size(); ++f) out[f] = asks[f].type == kDoubleType && type_numeric(natives[f]);
        return out;
    }

    // Converts native rows into the asked types (outside the history lock).
    ERRBLOCK finish(const std::vector<HisFieldAsk>& asks, NativeRows& nr, HisRows& out) const {
        out.times = std::move(nr.times);
        out.status = std::move(nr.status);
        out.values.assign(asks.size(), {});
        out.doubles.assign(asks.size(), {});
        out.field_status = std::move(nr.fstatus);
        for (size_t f = 0; f < asks.size(); ++f) {
            const HisFieldAsk& a = asks[f];
            if (f < nr.packed.size() && nr.packed[f]) {
                out.doubles[f] = std::move(nr.dbl[f]);
                continue;
            }
            // Only real values go to convert_values. k then walks conv in the same order, so the
            // nth present value meets its nth converted value.
            std::vector<Value> present;
            for (auto& v : nr.vals[f])
                if (v) present.push_back(std::move(*v));
            std::vector<Value> conv;
            size_t done = 0;
            ERRBLOCK e = recs.convert_values(present, a.type, a.text_size, conv, &done);
            if (e.code) return e;
            // An ask for -6 on a field whose native type is not a number: converted doubles land
            // in the double column, and missing rows give 0.
            if (a.type == kDoubleType) {  // doubles of a series that is not of a number type
                std::vector<double>& col = out.doubles[f];
                col.reserve(out.times.size());
                size_t k = 0;
                for (size_t r = 0; r < out.times.size(); ++r) col.push_back(nr.vals[f][r] ? conv[k++].d : 0);
                continue;
            }
            std::vector<Value>& col = out.values[f];
            col.reserve(out.times.size());
            size_t k = 0;
            for (size_t r = 0; r < out.times.size(); ++r) {
                Value v;
                if (nr.vals[f][r]) v = std::move(conv[k++]);
                v.type = a.type;
                // Types with a status part carry the field's status for the row in w[0], with w[1]
                // cleared.
                if (type_has_status(a.type)) {
                    v.w[0] = int16_t(out.field_status[f][r]);
                    v.w[1] = 0;
                }
                switch (type_time_part(a.type)) {
                case 1: his_to_xts(out.times[r], &v.t[0], &v.t[1]); break;
                case 2: {
                    int64_t us = his_to_unix_us(out.times[r]);
                    // Seconds beyond the int32 range cannot be represented, so both parts become
                    // 0. Otherwise 1,500,000 us gives t[0] = 1 and t[1] = 500000.
                    if (us / 1000000 > INT32_MAX) {
                        v.t[0] = v.t[1] = 0;
                    } else {
                        v.t[0] = int32_t(us / 1000000);
                        v.t[1] = int32_t(us % 1000000);
                    }
                    break;
                }
                default: break;
                }
                col.push_back(std::move(v));
            }
        }
        return eb_make(kOk);
    }

    // Drops every idle cursor first. If the table is still at kMaxCursors, it evicts the least
    // recently used one, so the table never grows past kMaxCursors.
    uint32_t open_cursor(Cursor c) {
        std::lock_guard lk(cmu);
        const int64_t now = now_ms();
        for (auto it = cursors.begin(); it != cursors.end();)
            it = now - it->second.used_ms > kCursorIdleMs ? cursors.erase(it) : std::next(it);
        if (cursors.size() >= kMaxCursors) {
            auto oldest = std::min_element(cursors.begin(), cursors.end(),
                                           [](const auto& a, const auto& b) { return a.second.used_ms < b.second.used_ms; });
            cursors.erase(oldest);
        }
        uint32_t id = next_cursor++;
        // The counter wraps around after 2^32 ids, and 0 is skipped so it is never handed out.
        if (id == 0) id = next_cursor++;
        c.used_ms = now;
        cursors[id] = std::move(c);
        return id;
    }

    // One interpolated point of one series (under the history lock).
    static void point(const Series* s, HisTime t, HisMethod m, bool numeric_field, std::optional<Value>* v,
                      uint16_t* st) {
        *st = kHisNone;
        v->reset();
        // Leaves no value and status kHisNone when the series is missing or nothing lies at or
        // before t.
        if (!s) return;
        HisTime pt;
        if (!s->prev(t, false, &pt)) return;
        Entry p = s->at(pt);
        // An exact hit, the stepped method, or a field that is not a number gives the previous
        // value as stored, with its own status.
        if (pt == t || m == HisMethod::Stepped || !numeric_field) {
            *v = std::move(p.v);
            *st = p.status;
            return;
        }
        HisTime nt;
        // Linear interpolation needs a value strictly after t as well. After the last value the
        // point stays empty.
        if (!s->next(t, true, &nt)) return;
        Entry n = s->at(nt);
        std::optional<double> a = numeric(p.v), b = numeric(n.v);
        if (!a || !b) return;
        Value r;
        r.type = -6;
        // Straight line between the neighbours: 10 at time 100 and 20 at time 200 give 15 at time
        // 150. The status is good only if both ends are good; otherwise it is kHisBad plus the low
        // 15 bits of both statuses.
        r.d = *a + (*b - *a) * double(t - pt) / double(nt - pt);
        *v = r;
        *st = (his_good(p.status) && his_good(n.status)) ? 0 : uint16_t(kHisBad | ((p.status | n.status) & 0x7FFF));
    }
};

// The record store is held by reference and must outlive this history store.
HistoryStore::HistoryStore(const Store& records) : impl_(std::make_unique<Impl>(records)) {}
HistoryStore::~HistoryStore() = default;

// Replaces the millisecond source used for cursor idle times. It takes cmu so it never races with
// now_ms.
void HistoryStore::set_clock(std::function<int64_t()> now_ms) {
    std::lock_guard lk(impl_->cmu);
    impl_->clock = std::move(now_ms);
}

// Expired cursors are removed only in open_cursor and read_more, so this count can still include
// them.
size_t HistoryStore::open_cursors() const {
    std::lock_guard lk(impl_->cmu);
    return impl_->cursors.size();
}

// ---- writes -------------------------------------------------------------------------

ERRBLOCK HistoryStore::write(int32_t recid, int32_t ft, std::vector<HisValue> values, bool insert_only,
                             HisWriteCounts* counts) {
    // Single-field form of write_fields, with the same checks, counts and locking.
    std::vector<FieldValues> f(1);
    f[0].ft = ft;
    f[0].values = std::move(values);
    return write_fields(recid, std::move(f), insert_only, counts);
}

// Checks and converts every field before taking any lock; any error there returns with nothing
// changed. It then plans under the exclusive lock, commits the plan to the database in one
// transaction, and only after the commit applies it to memory, so a storage failure leaves memory
// and file as they were. counts reads all zero unless the call succeeds.
ERRBLOCK HistoryStore::write_fields(int32_t recid, std::vector<FieldValues> fields, bool insert_only,
                                    HisWriteCounts* counts) {
    Impl& im = *impl_;
    HisWriteCounts c;
    if (counts) *counts = c;
    // Check and convert outside the history lock.
    for (FieldValues& fv : fields) {
        FieldInfo fi;
        ERRBLOCK e = im.recs.history_field(recid, fv.ft, &fi);
        if (e.code) return e;
        std::vector<Value> vals;
        vals.reserve(fv.values.size());
        for (const HisValue& hv : fv.values) {
            // Any value outside the history time range fails the whole call before anything is
            // stored.
            if (hv.t == kNoHisTime || hv.t < kHisFirstTime || hv.t > kHisLastTime) return eb_make(kHisBadTime);
            vals.push_back(hv.v);
        }
        size_t done = 0;
        // Converts the values in place to the field's native type. fv.values then carries the
        // converted values into the plan.
        e = im.recs.to_field_type(recid, fv.ft, vals, &done);
        if (e.code) return e;
        for (size_t k = 0; k < vals.size(); ++k) fv.values[k].v = std::move(vals[k]);
    }
    std::unique_lock lk(im.mu);
    // What the call changes, in order (a later value at the same time wins).
    struct Change {
        Key key;
        HisTime t = 0;
        Entry e;
        // Judged against the stored values before this call. A later duplicate in the same call
        // keeps the first change's flag.
        bool fresh;  // a new time in the series
    };
    std::vector<Change> plan;
    // Maps (series, time) to a plan index. A second value at the same time replaces the first
    // change's entry, counts as replaced, and still makes one database row and one put.
    std::map<std::pair<Key, HisTime>, size_t> planned;
    for (FieldValues& fv : fields) {
        Key key{recid, ft_field(fv.ft)};
        auto sit = im.series.find(key);
        const Series* s = sit == im.series.end() ? nullptr : &sit->second;
        for (HisValue& hv : fv.values) {
            auto pk = std::make_pair(key, hv.t);
            auto pit = planned.find(pk);
            // A time covered only by the generator also counts as existing, so insert_only skips
            // it even though nothing is stored there.
            bool exists = pit != planned.end() || (s && s->has(hv.t));
            if (insert_only && exists) {
                ++c.skipped;
                continue;
            }
            if (exists) ++c.replaced;
            else ++c.added;
            Entry e{hv.status, std::move(hv.v)};
            if (pit != planned.end()) {
                plan[pit->second].e = std::move(e);
            } else {
                planned[pk] = plan.size();
                plan.push_back(Change{key, hv.t, std::move(e), !(s && s->stored.contains(hv.t))});
            }
        }
    }
    // With no database attached, or nothing to change, the plan goes straight to memory.
    if (im.db && !plan.empty()) {
        bool ok = im.db->begin();
        if (ok) {
            Stmt ins(*im.db, "INSERT OR REPLACE INTO history(recid, fno, t, status, data) VALUES(?1, ?2, ?3, ?4, ?5)");
            for (const Change& ch : plan) {
                BlobWriter w;
                put_value(w, ch.e.v);
                ok = ins.bind(1, ch.key.first).bind(2, ch.key.second).bind(3, ch.t).bind(4, ch.e.status)
                         .bind(5, w.out, true)
                         .run();
                if (!ok) break;
            }
        }
        if (ok) ok = im.db->commit();
        // Any failed insert or commit rolls back and reports kStorage, leaving the in-memory
        // series untouched.
        if (!ok) {
            im.db->rollback();
            return eb_make(kStorage);
        }
    }
    for (Change& ch : plan) {
        Series& s = im.series[ch.key];
        // Only a newly stored time on the grid raises the overlap count. Replacing a stored time
        // leaves it unchanged.
        if (ch.fresh && s.on_grid(ch.t)) ++s.stored_on_grid;
        s.stored.put(ch.t, std::move(ch.e));
    }
    if (counts) *counts = c;
    return eb_make(kOk);
}

// ---- raw reads ------------------------------------------------------------------------

ERRBLOCK HistoryStore::read_raw(const HisRawQuery& q, HisRows& out) {
    // Checks run in a fixed order: limit, then limit times field count, then fields, then the time
    // range. Each returns the first error met, with out left empty.
    Impl& im = *impl_;
    out = HisRows{};
    if (q.limit < 1 || q.limit > kHisMaxLimit) return eb_make(kHisBadCount, q.limit, kHisMaxLimit);
    // The error's second argument is the largest limit this field count allows. With kHisMaxValues
    // 100000 and 4 fields it would be 25000.
    if (int64_t(q.limit) * int64_t(q.fields.size()) > kHisMaxValues)
        return eb_make(kHisBadCount, q.limit, int32_t(kHisMaxValues / std::max<size_t>(q.fields.size(), 1)));
    std::vector<int16_t> natives;
    ERRBLOCK e = im.check_fields(q.recid, q.fields, &natives);
    if (e.code) return e;
    // Forward reads need to at or after from, backward reads need to at or before from, and an
    // open to always passes.
    if (q.from == kNoHisTime || (q.to != kNoHisTime && (q.backward ? q.to > q.from : q.to < q.from)))
        return eb_make(kHisBadTime);
    Impl::NativeRows rows;
    bool more = false;
    HisTime pos = q.from;
    {
        // The history lock is held only for gathering. Conversion in finish runs after it is
        // released.
        std::shared_lock lk(im.mu);
        std::vector<const Series*> ss;
        for (const HisFieldAsk& f : q.fields) ss.push_back(im.find(q.recid, f.ft));
        im.scan(ss, Impl::packed_fields(q.fields, natives), q.from, q.exclusive, q.to, q.backward, q.good_only, q.limit, rows, &more, &pos);
    }
    e = im.finish(q.fields, rows, out);
    if (e.code) {
        out = HisRows{};
        return e;
    }
    out.more = more;
    // A cursor is opened only when rows remain and the caller asked for one, so a finished read
    // leaves no state behind.
    if (more && q.want_cursor) {
        Impl::Cursor c;
        c.recid = q.recid;
        // Stores only the field numbers, so read_more accepts tags for the same fields in the same
        // order.
        for (const HisFieldAsk& f : q.fields) c.fts.push_back(ft_make(ft_field(f.ft), 0));
        // The last delivered time. read_more resumes strictly after it.
        c.pos = pos;
        c.to = q.to;
        c.backward = q.backward;
        c.good_only = q.good_only;
        out.cursor = im.open_cursor(std::move(c));
    }
    return eb_make(kOk);
}

// Checks the cursor before the limit. An unknown, expired or mismatched cursor is kHisNoCursor,
// and an expired one is erased. The read works on a copy outside cmu, then takes cmu again to
// advance the cursor or, on the last page, erase it.
ERRBLOCK HistoryStore::read_more(uint32_t cursor, int32_t recid, const std::vector<HisFieldAsk>& fields, int limit,
                                 HisRows& out) {
    Impl& im = *impl_;
    out = HisRows{};
    Impl::Cursor c;
    {
        std::lock_guard lk(im.cmu);
        auto it = im.cursors.find(cursor);
        if (it != im.cursors.end() && im.now_ms() - it->second.used_ms > kCursorIdleMs) {
            im.cursors.erase(it);
            it = im.cursors.end();
        }
        if (it == im.cursors.end() || it->second.recid != recid || it->second.fts.size() != fields.size())
            return eb_make(kHisNoCursor, int32_t(cursor));
        for (size_t k = 0; k < fields.size(); ++k)
            if (it->second.fts[k] != ft_make(ft_field(fields[k].ft), 0)) return eb_make(kHisNoCursor, int32_t(cursor));
        c = it->second;
    }
    if (limit < 1 || limit > kHisMaxLimit) return eb_make(kHisBadCount, limit, kHisMaxLimit);
    if (int64_t(limit) * int64_t(fields.size()) > kHisMaxValues)
        return eb_make(kHisBadCount, limit, int32_t(kHisMaxValues / std::max<size_t>(fields.size(), 1)));
    std::vector<int16_t> natives;
    ERRBLOCK e = im.check_fields(recid, fields, &natives);
    if (e.code) return e;
    Impl::NativeRows rows;
    bool more = false;
    HisTime pos = c.pos;
    {
        std::shared_lock lk(im.mu);
        std::vector<const Series*> ss;
        for (const HisFieldAsk& f : fields) ss.push_back(im.find(recid, f.ft));
        // strict = true resumes after c.pos, so no row is delivered twice.
        im.scan(ss, Impl::packed_fields(fields, natives), c.pos, true, c.to, c.backward, c.good_only, limit, rows, &more, &pos);
    }
    e = im.finish(fields, rows, out);
    if (e.code) {
        out = HisRows{};
        return e;  // the cursor stays where it was
    }
    out.more = more;
    std::lock_guard lk(im.cmu);
    auto it = im.cursors.find(cursor);
    // The cursor may have been evicted by open_cursor while the rows were read. Those rows are
    // still in out, but the call reports kHisNoCursor.
    if (it == im.cursors.end()) return eb_make(kHisNoCursor, int32_t(cursor));  // dropped meanwhile
    // Advancing also refreshes used_ms. A read that reaches the end removes the cursor, so its id
    // stops working.
    if (more) {
        it->second.pos = pos;
        it->second.used_ms = im.now_ms();
        out.cursor = cursor;
    } else {
        im.cursors.erase(it);
    }
    return eb_make(kOk);
}

// ---- interpolation ---------------------------------------------------------------------

ERRBLOCK HistoryStore::interpolate(int32_t recid, const std::vector<HisFieldAsk>& fields, HisTime t1, HisTime t2,
                                   HisTime step, HisMethod method, int limit, HisRows& out) {
    Impl& im = *impl_;
    out = HisRows{};
    if (method != HisMethod::Linear && method != HisMethod::Stepped) return eb_make(kHisBadMethod, int32_t(method));
    if (limit < 1 || limit > kHisMaxLimit) return eb_make(kHisBadCount, limit, kHisMaxLimit);
    if (int64_t(limit) * int64_t(fields.size()) > kHisMaxValues)
        return eb_make(kHisBadCount, limit, int32_t(kHisMaxValues / std::max<size_t>(fields.size(), 1)));
    std::vector<int16_t> natives;
    ERRBLOCK e = im.check_fields(recid, fields, &natives);
    if (e.code) return e;
    if (t1 == kNoHisTime || t2 == kNoHisTime || t2 < t1) return eb_make(kHisBadTime);
    // The step is clamped only to fit the error's 32-bit argument.
    if (step < 1) return eb_make(kHisBadStep, int32_t(std::clamp<HisTime>(step, INT32_MIN, INT32_MAX)));
    const int64_t points = (t2 - t1) / step + 1;
    const int n = int(std::min<int64_t>(points, limit));
    Impl::NativeRows rows;
    rows.vals.assign(fields.size(), {});
    rows.fstatus.assign(fields.size(), {});
    // Nothing is packed here, so every ask, -6 included, is converted through convert_values in
    // finish.
    rows.packed.assign(fields.size(), 0);
    {
        std::shared_lock lk(im.mu);
        std::vector<const Series*> ss;
        for (const HisFieldAsk& f : fields) ss.push_back(im.find(recid, f.ft));
        for (int k = 0; k < n; ++k) {
            HisTime t = t1 + HisTime(k) * step;
            uint16_t st = 0;
            for (size_t f = 0; f < fields.size(); ++f) {
                std::optional<Value> v;
                uint16_t fs = 0;
                // Whether a field is a number decides, through its native type, if linear
                // interpolation applies at all.
                Impl::point(ss[f], t, method, type_numeric(natives[f]), &v, &fs);
                rows.vals[f].push_back(std::move(v));
                rows.fstatus[f].push_back(fs);
                st |= fs;
            }
            rows.times.push_back(t);
            rows.status.push_back(st);
        }
    }
    e = im.finish(fields, rows, out);
    if (e.code) {
        out = HisRows{};
        return e;
    }
    out.more = points > n;
    return eb_make(kOk);
}

// One linear or stepped point at t with step 1 and limit 1. The result is the first field's value
// and the row status.
ERRBLOCK HistoryStore::value_at(int32_t recid, const HisFieldAsk& ask, HisTime t, HisMethod method, Value* out,
                                uint16_t* status) {
    HisRows rows;
    ERRBLOCK e = interpolate(recid, {ask}, t, t, 1, method, 1, rows);
    if (e.code) return e;
    *out = rows.value(0, 0);
    *status = rows.status[0];
    return e;
}

// ---- aggregates ----------------------------------------------------------------------------

ERRBLOCK HistoryStore::aggregate(int32_t recid, int32_t ft, HisTime t1, HisTime t2, HisTime interval,
                                 HisMethod method, int limit, std::vector<HisAggregate>& out) {
    Impl& im = *impl_;
    out.clear();
    if (method != HisMethod::Linear && method != HisMethod::Stepped) return eb_make(kHisBadMethod, int32_t(method));
    if (limit < 1 || limit > kHisMaxLimit) return eb_make(kHisBadCount, limit, kHisMaxLimit);
    FieldInfo fi;
    ERRBLOCK e = im.recs.history_field(recid, ft, &fi);
    if (e.code) return e;
    if (t1 == kNoHisTime || t2 == kNoHisTime || t2 <= t1) return eb_make(kHisBadTime);
    if (interval < 0) return eb_make(kHisBadStep, int32_t(std::clamp<HisTime>(interval, INT32_MIN, INT32_MAX)));
    // An interval of 0 gives a single bucket over the whole span.
    const HisTime len = interval == 0 ? t2 - t1 : interval;
    // Rounds up: t1 0, t2 1000, len 300 gives 4 buckets, the last being [900, 1000).
    const int64_t count = (t2 - t1 + len - 1) / len;
    const int n = int(std::min<int64_t>(count, limit));
    const bool num_field = type_numeric(fi.type);
    // Held across every bucket, since the whole result is built from series state with no later
    // conversion step.
    std::shared_lock lk(im.mu);
    const Series* s = im.find(recid, ft);
    struct Pt {
        HisTime t = 0;
        std::optional<double> v;  // a good number
    };
    for (int k = 0; k < n; ++k) {
        HisAggregate a;
        a.start = t1 + HisTime(k) * len;
        a.end = std::min(a.start + len, t2);
        std::vector<Pt> inner;  // values in [start, end)
        HisTime t = 0;
        bool strict = false;
        HisTime p = a.start;
        // Walks every value (stored or generated) with start <= t < end. Each step is strict after
        // the first, so no time is visited twice.
        while (s && s->next(p, strict, &t) && t < a.end) {
            Entry en = s->at(t);
            const bool good = his_good(en.status);
            // Only good values of a number field have a number. A good value that is not a number
            // still counts in good and sets first and last to 0.
            std::optional<double> v = good && num_field ? numeric(en.v) : std::nullopt;
            if (good) {
                ++a.good;
                if (a.t_first == kNoHisTime) {
                    a.t_first = t;
                    a.first = v.value_or(0);
                }
                a.t_last = t;
                a.last = v.value_or(0);
                // Only numbers take part in min and max. On ties the earliest time is kept,
                // because the comparisons are strict.
                if (v && (a.t_min == kNoHisTime || *v < a.min)) {
                    a.min = *v;
                    a.t_min = t;
                }
                if (v && (a.t_max == kNoHisTime || *v > a.max)) {
                    a.max = *v;
                    a.t_max = t;
                }
            } else {
                ++a.bad;
            }
            inner.push_back(Pt{t, v});
            p = t;
            strict = true;
        }
        // The time-weighted mean over the spans between values.
        double sum = 0;
        int64_t covered = 0;
        if (num_field && s) {
            std::vector<Pt> seq;
            HisTime pt;
            if (s->prev(a.start, true, &pt)) {
                Entry en = s->at(pt);
                seq.push_back(Pt{pt, his_good(en.status) ? numeric(en.v) : std::nullopt});
            }
            seq.insert(seq.end(), inner.begin(), inner.end());
            // Each value holds until the next one or the bucket end. Bad or non-number spans count
            // in neither sum nor covered. Example: 10 before the bucket and 20 at 60 in [0, 100)
            // give (10*60 + 20*40) / 100 = 14.
            if (method == HisMethod::Stepped) {
                for (size_t i = 0; i < seq.size(); ++i) {
                    HisTime from = std::max(seq[i].t, a.start);
                    HisTime to = i + 1 < seq.size() ? seq[i + 1].t : a.end;
                    if (to > from && seq[i].v) {
                        sum += *seq[i].v * double(to - from);
                        covered += to - from;
                    }
                }
            } else {
                // Adds the first value at or after the bucket end. Each segment between neighbours
                // is then clipped to the bucket and integrated as a trapezoid.
                HisTime nt;
                if (s->next(a.end, false, &nt)) {
                    Entry en = s->at(nt);
                    seq.push_back(Pt{nt, his_good(en.status) ? numeric(en.v) : std::nullopt});
                }
                for (size_t i = 0; i + 1 < seq.size(); ++i) {
                    const Pt& x = seq[i];
                    const Pt& y = seq[i + 1];
                    HisTime from = std::max(x.t, a.start), to = std::min(y.t, a.end);
                    // A segment is skipped when it lies outside the bucket or either end lacks a
                    // good number.
                    if (to <= from || !x.v || !y.v) continue;
                    auto at = [&](HisTime tt) { return *x.v + (*y.v - *x.v) * double(tt - x.t) / double(y.t - x.t); };
                    sum += (at(from) + at(to)) / 2 * double(to - from);
                    covered += to - from;
                }
            }
        }
        a.covered = covered;
        a.mean = covered > 0 ? sum / double(covered) : 0;
        // kHisNone when nothing was covered, kHisPartial when less than the whole bucket was, 0
        // when all of it was.
        a.mean_status = covered == 0 ? kHisNone : covered < a.end - a.start ? kHisPartial : 0;
        // Bad only when the bucket has bad values and no good ones. A partial mean adds
        // kHisPartial on top.
        a.status = uint16_t((a.good > 0 ? 0 : a.bad > 0 ? kHisBad : kHisNone) | (a.mean_status ? kHisPartial : 0));
        out.push_back(a);
    }
    return eb_make(kOk);
}

// ---- information ---------------------------------------------------------------------------

ERRBLOCK HistoryStore::find(int32_t recid, int32_t ft, HisTime t, bool after, HisValue* out) {
    Impl& im = *impl_;
    ERRBLOCK e = im.recs.history_field(recid, ft, nullptr);
    if (e.code) return e;
    if (t == kNoHisTime) return eb_make(kHisBadTime);
    std::shared_lock lk(im.mu);
    const Series* s = im.find(recid, ft);
    HisTime at;
    if (!s || !(after ? s->next(t, false, &at) : s->prev(t, false, &at))) return eb_make(kHisNoValue, recid, ft);
    Entry en = s->at(at);
    out->t = at;
    out->status = en.status;
    out->v = std::move(en.v);
    return e;
}

// ft 0 covers all history fields of the record and fails with kHisNoHistory if it has none. count
// sums the fields' counts, and first and last are the extremes across them.
ERRBLOCK HistoryStore::info(int32_t recid, int32_t ft, HisInfo* out) {
    Impl& im = *impl_;
    *out = HisInfo{};
    std::vector<int32_t> fts;
    if (ft == 0) {
        std::vector<FieldInfo> all;
        ERRBLOCK e = im.recs.history_fields(recid, all);
        if (e.code) return e;
        if (all.empty()) return eb_make(kHisNoHistory, recid, 0);
        for (const FieldInfo& f : all) fts.push_back(f.ft);
    } else {
        ERRBLOCK e = im.recs.history_field(recid, ft, nullptr);
        if (e.code) return e;
        fts.push_back(ft);
    }
    std::shared_lock lk(im.mu);
    for (int32_t f : fts) {
        const Series* s = im.find(recid, f);
        if (!s) continue;
        out->count += s->count();
        HisTime t = 0;
        // Searching from kHisFirstTime and from kHisLastTime finds a series' first and last times,
        // generated ones included.
        if (s->next(kHisFirstTime, false, &t) && (out->first == kNoHisTime || t < out->first)) out->first = t;
        if (s->prev(kHisLastTime, false, &t) && (out->last == kNoHisTime || t > out->last)) out->last = t;
    }
    return eb_make(kOk);
}

// ---- set-up -----------------------------------------------------------------------------------

void HistoryStore::set_generator(int32_t recid, int32_t ft, HisGenerator g) {
    std::unique_lock lk(impl_->mu);
    Series& s = impl_->series[Key{recid, ft_field(ft)}];
    if (g.step < 1) g.step = 1;
    // Moves end down onto the grid: begin 0, end 1300 and step 600 give end 1200.
    g.end = g.begin + ((g.end - g.begin) / g.step) * g.step;
    s.gen = std::move(g);
    s.stored_on_grid = 0;
    // Recounts the stored values that fall on the new grid, so count() stays exact after the range
    // changes.
    s.stored.each([&](HisTime t, const Entry&) {
        if (s.on_grid(t)) ++s.stored_on_grid;
    });
}

// Re-keys every series of one record, in the database when attached and in memory, under the
// exclusive lock.
void HistoryStore::move_record(int32_t from, int32_t to) {
    Impl& im = *impl_;
    std::unique_lock lk(im.mu);
    if (im.db) {
        Stmt up(*im.db, "UPDATE history SET recid = ?1 WHERE recid = ?2");
        up.bind(1, to).bind(2, from).run();
    }
    for (auto it = im.series.lower_bound(Key{from, 0}); it != im.series.end() && it->first.first == from;) {
        // An existing series of the target record with the same field number is overwritten.
        im.series[Key{to, it->first.second}] = std::move(it->second);
        it = im.series.erase(it);
    }
}

// Loads every history row into memory. On any failure it returns false with err set, leaves series
// empty and keeps the previous database, if any.
bool HistoryStore::attach_database(const std::string& path, std::string* err) {
    Impl& im = *impl_;
    std::unique_lock lk(im.mu);
    auto db = std::make_unique<SqliteDb>();
    std::string why;
    if (!db->open(path, &why)) {
        *err = why;
        return false;
    }
    if (!db->exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                  "CREATE TABLE IF NOT EXISTS history(recid INTEGER NOT NULL, fno INTEGER NOT NULL, "
                  "t INTEGER NOT NULL, status INTEGER NOT NULL, data BLOB NOT NULL, "
                  "PRIMARY KEY(recid, fno, t)) WITHOUT ROWID;",
                  &why)) {
        *err = path + ": " + why;
        return false;
    }
    Stmt q(*db, "SELECT recid, fno, t, status, data FROM history");
    bool failed = false;
    // Every series is dropped before loading, made ranges included.
    im.series.clear();
    while (q.step(&failed)) {
        HisTime t = q.col_int(2);
        std::string blob = q.col_blob(4);
        BlobReader rd(blob);
        Entry e;
        e.status = uint16_t(q.col_int(3));
        // A time outside the history range, or a blob that does not decode completely, aborts the
        // whole load.
        if (t < kHisFirstTime || t > kHisLastTime || !get_value(rd, &e.v) || !rd.done()) {
            *err = path + ": history value " + std::to_string(q.col_int(0)) + "/" + std::to_string(q.col_int(1)) +
                   " at " + std::to_string(t) + " cannot be read";
            im.series.clear();
            return false;
        }
        // Rows may arrive in any order; put keeps each timeline sorted and picks number mode from
        // the first value.
        im.series[Key{int32_t(q.col_int(0)), int(q.col_int(1))}].stored.put(t, std::move(e));
    }
    if (failed) {
        *err = path + ": " + db->error();
        im.series.clear();
        return false;
    }
    // The database takes part in writes only after a complete load.
    im.db = std::move(db);
    return true;
}

// 0 both for a missing key and when no database is attached.
int64_t HistoryStore::meta(const std::string& key) const {
    std::shared_lock lk(impl_->mu);
    if (!impl_->db) return 0;
    Stmt q(*impl_->db, "SELECT value FROM meta WHERE key = ?1");
    q.bind(1, key, false);
    return q.step() ? q.col_int(0) : 0;
}

bool HistoryStore::set_meta(const std::string& key, int64_t value, std::string* err) {
    std::unique_lock lk(impl_->mu);
    // Without a database there is nothing to store, and the call still reports success.
    if (!impl_->db) return true;
    Stmt q(*impl_->db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    if (!q.bind(1, key, false).bind(2, value).run()) {
        if (err) *err = impl_->db->error();
        return false;
    }
    return true;
}

// ---- the demonstration plant ---------------------------------------------------------------

namespace {
// One demonstration record: its name, mean level, daily swing, slow drift swing, noise amplitude
// and the daily phase as a fraction of a day.
struct Curve {
    const char* record;
    double base, daily, drift, noise, phase;
};
// The index into this table is the point number passed to demo_history_value.
constexpr Curve kCurves[] = {
    {"TK101_LEVEL", 11.0, 2.5, 2.0, 0.05, 0.30},
    {"TK102_LEVEL", 7.5, 1.5, 1.2, 0.04, 0.55},
    {"TK101_TEMP", 36.0, 3.0, 2.0, 0.20, 0.60},
    {"P101_FLOW", 140.0, 25.0, 10.0, 3.0, 0.35},
};
// A day in tenths of a second, 86400 s * 10. 600 of these tenths make the minute used below.
constexpr HisTime kDay = 864000;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

// Pure function of point and time, so generated values are the same at every read: a daily sine, a
// slow sine with a 9.3-day period, and uniform noise from the hash.
void demo_history_value(int point, HisTime t, double* value, uint16_t* status) {
    const Curve& c = kCurves[point];
    const HisTime since = t - kHisFirstTime;
    // Fraction of the day since the history epoch, in [0, 1).
    const double tod = double(since % kDay) / double(kDay);
    const double drift_phase = double(since) / (9.3 * double(kDay));
    // Times 4 plus the point keeps the hash input different for each of the four points at the
    // same time.
    const uint64_t h = splitmix(uint64_t(t) * 4 + uint64_t(point));
    // The top 53 bits divided by 2^53 give a double in [0, 1) with no rounding up to 1.
    const double u = double(h >> 11) / 9007199254740992.0;  // [0, 1)
    *value = c.base + c.daily * std::sin(kTwoPi * (tod - c.phase)) + c.drift * std::sin(kTwoPi * drift_phase + point) +
             c.noise * (2 * u - 1);
    // Every fifth day one stretch of 45 to 120 minutes with bad status.
    const int64_t day = since / kDay;
    *status = 0;
    // Each point takes its own day in every five, since point % 5 differs for the four points.
    if (day % 5 == point % 5) {
        const uint64_t d = splitmix(uint64_t(day) * 16 + uint64_t(point) + 1);
        // The start minute falls in 240..1199 and the length in 45..120 minutes. A stretch
        // starting late simply ends at midnight.
        const int64_t start = 240 + int64_t(d % 960), len = 45 + int64_t((d >> 20) % 76);
        // Minute of the day, using 600 tenths per minute.
        const int64_t minute = (since % kDay) / 600;
        if (minute >= start && minute < start + len) *status = kHisBad;
    }
}

// Aligns end down to a whole minute (1234 becomes 1200). It then gives each listed record a 30-day
// range with one value every 600 tenths. Records that are missing, or whose value field keeps no
// history, are skipped.
void add_demo_history(HistoryStore& h, const Store& records, HisTime end) {
    end -= end % 600;
    const int32_t ft = records.find_field_tag("IP_VALUE");
    for (int k = 0; k < int(sizeof kCurves / sizeof kCurves[0]); ++k) {
        const int32_t recid = records.find_record(kCurves[k].record);
        if (recid < 0 || ft <= 0 || records.history_field(recid, ft, nullptr).code) continue;
        HisGenerator g;
        g.begin = end - 30 * kDay;
        g.end = end;
        g.step = 600;
        // Captures k by value, so each generator keeps its own point number after the loop moves
        // on.
        g.fn = [k](HisTime t, double* v, uint16_t* s) { demo_history_value(k, t, v, s); };
        h.set_generator(recid, ft, std::move(g));
    }
}

}  // namespace vq34::store

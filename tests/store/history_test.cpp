// The history store: writes (append, insert, replace, out of order,
// refusals), paging forwards and backwards with cursors and times (also with
// writes between pages), rows over several fields, interpolation and
// aggregates against values computed here, persistence across a reopen of
// the database file, and the demonstration plant's history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "store/history.h"
#include "store/store.h"
#include "test_support.h"

using namespace vq34::store;

namespace {

// VALUE, COUNT (the flag is also accepted in upper case) and STATE keep history; NOTE does not;
// TREND is a repeat area. P1 (100) and P2 (101) are the record ids the tests use.
const char* kDb = R"(
definition PointDef id=10
    field VALUE  double  history
    field COUNT  long    HISTORY
    field STATE  char(8) history
    field NOTE   text(20)
    field TREND  long occurs=3
end
record P1 PointDef id=100
end
record P2 PointDef id=101
end
)";

// Times: tenths after the start of cycle 31 (1 January 2024).
const HisTime B = his_from_xts(0, 31);

// Builds a double (-6) value with the given status; tests change v.type and the matching member
// for other types.
HisValue hv(HisTime t, double d, uint16_t status = 0) {
    HisValue h;
    h.t = t;
    h.status = status;
    h.v.type = -6;
    h.v.d = d;
    return h;
}

// his is declared after recs because its initializer takes recs, and members are built in
// declaration order.
struct HistoryFixture : ::testing::Test {
    Store recs;
    HistoryStore his{recs};
    int32_t value = 0, count = 0, state = 0, note = 0, trend = 0;
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(recs.load_text(kDb, "t.db", &err)) << err;
        value = recs.find_field_tag("VALUE");
        count = recs.find_field_tag("COUNT");
        state = recs.find_field_tag("STATE");
        note = recs.find_field_tag("NOTE");
        trend = recs.find_field_tag("TREND");
    }
    // Any refusal fails the test here; callers then check the added, replaced and skipped counts.
    HisWriteCounts put(int32_t ft, std::vector<HisValue> v, bool insert_only = false, int32_t recid = 100) {
        HisWriteCounts c;
        ERRBLOCK e = his.write(recid, ft, std::move(v), insert_only, &c);
        EXPECT_EQ(e.code, 0);
        return c;
    }
    // Every (time, value) of VALUE of P1, read forward in one page.
    std::vector<std::pair<HisTime, double>> all(int32_t ft = 0, int32_t recid = 100) {
        // ft 0 means VALUE. One page from kHisFirstTime with kHisMaxLimit is enough for every
        // fixture test that uses it.
        HisRawQuery q;
        q.recid = recid;
        q.fields = {{ft ? ft : value, -6}};
        q.from = kHisFirstTime;
        q.limit = kHisMaxLimit;
        HisRows r;
        EXPECT_EQ(his.read_raw(q, r).code, 0);
        std::vector<std::pair<HisTime, double>> out;
        for (size_t k = 0; k < r.times.size(); ++k) out.emplace_back(r.times[k], r.value(0, k).d);
        return out;
    }
};

TEST_F(HistoryFixture, AppendInsertReplaceAndInsertOnly) {
    HisWriteCounts c = put(value, {hv(B + 10, 1), hv(B + 20, 2), hv(B + 30, 3)});
    EXPECT_EQ(c.added, 3);
    // Times before and between stored values are added, not refused, and all() still reads them in
    // time order.
    c = put(value, {hv(B + 15, 1.5), hv(B + 5, 0.5)});  // out of order, before the end
    EXPECT_EQ(c.added, 2);
    // A write at an existing time replaces it: nothing added, one replaced.
    c = put(value, {hv(B + 20, 22)});
    EXPECT_EQ(c.added, 0);
    EXPECT_EQ(c.replaced, 1);
    // With insert_only, B + 20 exists and is skipped, keeping 22, while B + 25 is new and added.
    c = put(value, {hv(B + 20, 99), hv(B + 25, 2.5)}, true);
    EXPECT_EQ(c.skipped, 1);
    EXPECT_EQ(c.added, 1);
    std::vector<std::pair<HisTime, double>> want = {{B + 5, 0.5},  {B + 10, 1},  {B + 15, 1.5},
                                                    {B + 20, 22}, {B + 25, 2.5}, {B + 30, 3}};
    EXPECT_EQ(all(), want);

    // Values in other types are kept in the field's type.
    HisValue s = hv(B + 40, 0);
    s.v.type = -3;
    s.v.i = 7;
    HisValue t = hv(B + 50, 0);
    t.v.type = -22;
    t.v.text = " 42.5 ";
    // The integer 7 and the text " 42.5 " (spaces trimmed) are both stored as VALUE's double type.
    put(value, {s, t});
    EXPECT_EQ(all().back(), (std::pair<HisTime, double>{B + 50, 42.5}));
    // Index 6 is B + 40, right after the six rows checked above.
    EXPECT_EQ(all()[6].second, 7.0);
}

TEST_F(HistoryFixture, RefusedWritesStoreNothing) {
    put(value, {hv(B + 1, 1)});
    HisValue bad_text = hv(B + 3, 0);
    bad_text.v.type = -22;
    bad_text.v.text = "abc";
    struct Case {
        int32_t recid;
        int32_t ft;
        std::vector<HisValue> vals;
        int16_t code;
    } cases[] = {
        {999, value, {hv(B + 2, 2)}, kNoRecord},
        {100, note, {hv(B + 2, 2)}, kHisNoHistory},
        {100, trend, {hv(B + 2, 2)}, kHisNoHistory},
        {100, 0x7777, {hv(B + 2, 2)}, kNoField},
        {100, value, {hv(B + 2, 2), hv(kNoHisTime, 3)}, kHisBadTime},
        {100, value, {hv(B + 2, 2), hv(his_from_xts(0, 18) - 1, 3)}, kHisBadTime},
        {100, value, {hv(B + 2, 2), bad_text}, kBadText},
    };
    // Several cases pair a valid value with a bad one. Zero added and zero replaced show the whole
    // batch is refused, not only the bad value.
    for (Case& c : cases) {
        HisWriteCounts n;
        ERRBLOCK e = his.write(c.recid, c.ft, c.vals, false, &n);
        EXPECT_EQ(e.code, c.code) << c.recid << "/" << c.ft;
        EXPECT_EQ(n.added + n.replaced, 0);
    }
    // Only the B + 1 value written before the cases remains.
    EXPECT_EQ(all().size(), 1u);
    // Several fields: one refused field keeps the others out too.
    std::vector<HistoryStore::FieldValues> f(2);
    f[0].ft = count;
    f[0].values = {hv(B + 5, 5)};
    f[1].ft = value;
    f[1].values = {bad_text};
    // COUNT's valid value is refused with VALUE's bad text, so COUNT still has no history.
    EXPECT_EQ(his.write_fields(100, f, false, nullptr).code, kBadText);
    HisInfo info;
    ASSERT_EQ(his.info(100, count, &info).code, 0);
    EXPECT_EQ(info.count, 0);
}

// Reads every row by pages: through the cursor, or after the last time.
std::vector<HisTime> page_all(HistoryStore& his, int32_t recid, int32_t ft, bool backward, bool by_cursor, int limit,
                              const std::function<void(HisTime last)>& between = {}) {
    std::vector<HisTime> got;
    HisRawQuery q;
    q.recid = recid;
    q.fields = {{ft, -6}};
    q.from = backward ? kHisLastTime : kHisFirstTime;
    q.backward = backward;
    q.limit = limit;
    q.want_cursor = by_cursor;
    HisRows r;
    EXPECT_EQ(his.read_raw(q, r).code, 0);
    // The page cap stops a store that never reports the end. between runs only when another page
    // follows, and gets the last time delivered so far.
    for (int pages = 0; pages < 100000; ++pages) {
        got.insert(got.end(), r.times.begin(), r.times.end());
        if (!r.more) break;
        if (between) between(got.back());
        if (by_cursor) {
            uint32_t c = r.cursor;
            EXPECT_NE(c, 0u);
            EXPECT_EQ(his.read_more(c, recid, q.fields, limit, r).code, 0);
        } else {
            // Without a cursor the next page restarts after the last delivered time; exclusive
            // keeps that row from coming back.
            q.from = got.back();
            q.exclusive = true;
            EXPECT_EQ(his.read_raw(q, r).code, 0);
        }
    }
    return got;
}

TEST_F(HistoryFixture, PagesForwardAndBackwardReturnEveryValueOnce) {
    std::vector<HisValue> v;
    std::vector<HisTime> times;
    // 12000 values 10 apart. Pages of 997 do not divide 12000 evenly, so the last page is partial
    // in both directions.
    for (int k = 0; k < 12000; ++k) {
        v.push_back(hv(B + 10 * k, k));
        times.push_back(B + 10 * k);
    }
    std::reverse(v.begin(), v.end());  // written newest first: kept in time order
    put(value, v);
    std::vector<HisTime> backward(times.rbegin(), times.rend());
    for (bool by_cursor : {true, false}) {
        EXPECT_EQ(page_all(his, 100, value, false, by_cursor, 997), times) << by_cursor;
        EXPECT_EQ(page_all(his, 100, value, true, by_cursor, 997), backward) << by_cursor;
    }
    // Every cursor was read to its end, and that closes it, so none remain open.
    EXPECT_EQ(his.open_cursors(), 0u);  // pages that reach the end close their cursor
    // A page of exactly the rest reports no more.
    HisRawQuery q;
    q.recid = 100;
    q.fields = {{value, -6}};
    q.from = B;
    // A limit equal to the row count still sets more to false.
    q.limit = 12000;
    HisRows r;
    ASSERT_EQ(his.read_raw(q, r).code, 0);
    EXPECT_EQ(r.times.size(), 12000u);
    EXPECT_FALSE(r.more);
    // Range end and an exclusive start.
    q.from = B + 100;
    q.to = B + 200;
    q.exclusive = true;
    ASSERT_EQ(his.read_raw(q, r).code, 0);
    EXPECT_EQ(r.times.size(), 10u);
    EXPECT_EQ(r.times.front(), B + 110);
    EXPECT_EQ(r.value(0, r.times.size() - 1).d, 20);
}

// Values written in scattered order over many thousands of times (the
// series' storage splits and grows in its middle) read back as a plain
// ordered map of the same writes says: ranges ending anywhere, good values
// only, other types than doubles, and every page size across the storage's
// inner boundaries.
TEST_F(HistoryFixture, ScatteredWritesReadBackAsAnOrderedMap) {
    std::map<HisTime, std::pair<double, uint16_t>> model;
    // A 64-bit linear congruential generator with a fixed seed, so every run writes the same
    // values; it returns the high 31 bits.
    uint64_t x = 12345;
    auto next = [&] {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return x >> 33;
    };
    for (int call = 0; call < 40; ++call) {
        std::vector<HisValue> v;
        for (int k = 0; k < 700; ++k) {
            // 28000 writes fall on 30000 slots 10 apart, so many times repeat; the model keeps the
            // last value written at each time, like the store.
            const HisTime t = B + HisTime(next() % 30000) * 10;
            const double d = double(next() % 100000) / 8;
            // About one value in eleven gets the bad bit, so good_only has rows to drop.
            const uint16_t st = next() % 11 == 0 ? 0x8000 : 0;
            v.push_back(hv(t, d, st));
        }
        put(value, v);
        for (const HisValue& h : v) model[h.t] = {h.v.d, h.status};  // the last write at a time wins
    }
    ASSERT_GT(model.size(), 16000u);
    struct Case {
        HisTime from, to;
        bool backward, good_only;
        int limit;
        int16_t type;
    };
    // The cases cover a full read, ranges that start between stored times, a good-only read, a
    // backward read and a read as 32-bit integers. Page sizes just above and off powers of two
    // cross the storage's inner boundaries.
    const Case cases[] = {
        {kHisFirstTime, kNoHisTime, false, false, 8192, -6},
        {B + 12345, B + 250000, false, false, 4097, -6},
        {B + 12340, B + 250000, false, true, 1000, -6},
        {B + 299990, B + 1000, true, false, 3001, -6},
        {B + 100000, kNoHisTime, false, false, 5000, -4},  // 32-bit integers: whole values
    };
    for (const Case& c : cases) {
        std::vector<std::pair<HisTime, double>> want;
        auto keep = [&](HisTime t, const std::pair<double, uint16_t>& e) {
            if (c.good_only && e.second) return;
            want.emplace_back(t, c.type == -4 ? std::round(e.first) : e.first);
        };
        // The expected rows come from the map. Going forward: from lower_bound(from) up to an
        // inclusive to, or to the end when to is kNoHisTime. Going backward: from the last key at
        // or before from down to an inclusive to.
        if (!c.backward) {
            for (auto it = model.lower_bound(c.from); it != model.end() && (c.to == kNoHisTime || it->first <= c.to); ++it)
                keep(it->first, it->second);
        } else {
            for (auto it = std::make_reverse_iterator(model.upper_bound(c.from));
                 it != model.rend() && it->first >= c.to; ++it)
                keep(it->first, it->second);
        }
        std::vector<std::pair<HisTime, double>> got;
        HisRawQuery q;
        q.recid = 100;
        q.fields = {{value, c.type}};
        q.from = c.from;
        q.to = c.to;
        q.backward = c.backward;
        q.good_only = c.good_only;
        q.limit = c.limit;
        q.want_cursor = true;
        HisRows r;
        ASSERT_EQ(his.read_raw(q, r).code, 0);
        for (int pages = 0; pages < 1000; ++pages) {
            // No page may exceed the limit, whichever boundary it crosses.
            ASSERT_LE(r.times.size(), size_t(c.limit));
            for (size_t k = 0; k < r.times.size(); ++k)
                got.emplace_back(r.times[k], c.type == -4 ? double(r.value(0, k).i) : r.value(0, k).d);
            if (!r.more) break;
            ASSERT_EQ(his.read_more(r.cursor, 100, q.fields, c.limit, r).code, 0);
        }
        EXPECT_EQ(got, want) << c.from << " " << c.limit;
    }
}

TEST_F(HistoryFixture, WritesBetweenPagesNeitherRepeatNorLoseValues) {
    for (bool backward : {false, true}) {
        for (bool by_cursor : {true, false}) {
            Store r2;
            std::string err;
            ASSERT_TRUE(r2.load_text(kDb, "t.db", &err));
            HistoryStore h(r2);
            std::vector<HisValue> v;
            std::set<HisTime> original;
            for (int k = 0; k < 10500; ++k) {
                v.push_back(hv(B + 1000 + 10 * k, k));
                original.insert(B + 1000 + 10 * k);
            }
            ASSERT_EQ(h.write(100, value, v, false, nullptr).code, 0);
            std::set<HisTime> behind, ahead;
            int n = 0;
            auto between = [&](HisTime last) {
                // Behind the read: never delivered. Ahead: a new value and a
                // replaced one, each delivered once.
                const HisTime dir = backward ? -1 : 1;
                // Originals lie at B + 1000 + 10k. Offsets 3 and 11 are not multiples of 10, so b
                // and a are new times; replaced, 30 away, lands on an original time.
                HisTime b = last - dir * 3, a = last + dir * 11;  // never on an original time
                behind.insert(b);
                ahead.insert(a);
                HisTime replaced = last + dir * 30;
                ASSERT_EQ(h.write(100, value, {hv(b, -1), hv(a, -2), hv(replaced, -3)}, false, nullptr).code, 0);
                ++n;
            };
            std::vector<HisTime> got = page_all(h, 100, value, backward, by_cursor, 500, between);
            // 10500 values in pages of 500 give about 21 pages, so the writes between pages really
            // happen.
            ASSERT_GT(n, 15);
            std::set<HisTime> seen;
            for (size_t k = 0; k < got.size(); ++k) {
                EXPECT_TRUE(seen.insert(got[k]).second) << "repeated " << got[k];
                if (k) {
                    EXPECT_TRUE(backward ? got[k] < got[k - 1] : got[k] > got[k - 1]);
                }
            }
            for (HisTime t : original) EXPECT_TRUE(seen.count(t)) << "lost " << t;
            for (HisTime t : behind) EXPECT_FALSE(seen.count(t)) << "behind the read " << t;
            for (HisTime t : ahead) EXPECT_TRUE(seen.count(t)) << "ahead of the read " << t;
            // Only the originals and the new values ahead are seen. Replacements reuse original
            // times, and values written behind the read never appear.
            EXPECT_EQ(seen.size(), original.size() + ahead.size());
        }
    }
}

TEST_F(HistoryFixture, CursorsAreCheckedBoundedAndLapse) {
    std::vector<HisValue> v;
    for (int k = 0; k < 10; ++k) v.push_back(hv(B + k, k));
    put(value, v);
    int64_t now = 1000;
    // Cursor lapse is measured on this injected clock, so the test moves time by hand.
    his.set_clock([&] { return now; });
    HisRawQuery q;
    q.recid = 100;
    q.fields = {{value, -6}};
    q.from = B;
    q.limit = 2;
    q.want_cursor = true;
    HisRows r;
    ASSERT_EQ(his.read_raw(q, r).code, 0);
    const uint32_t c = r.cursor;
    ASSERT_NE(c, 0u);
    // An unknown id, another record, other fields and a zero count are each refused.
    EXPECT_EQ(his.read_more(c + 12345, 100, q.fields, 2, r).code, kHisNoCursor);
    EXPECT_EQ(his.read_more(c, 101, q.fields, 2, r).code, kHisNoCursor);
    EXPECT_EQ(his.read_more(c, 100, {{count, -6}}, 2, r).code, kHisNoCursor);
    EXPECT_EQ(his.read_more(c, 100, q.fields, 0, r).code, kHisBadCount);
    // The refused calls left the cursor where it was.
    ASSERT_EQ(his.read_more(c, 100, {{value, -4}}, 3, r).code, 0);
    ASSERT_EQ(r.times.size(), 3u);
    EXPECT_EQ(r.times[0], B + 2);
    EXPECT_EQ(r.value(0, 2).i, 4);
    EXPECT_EQ(r.cursor, c);
    // One millisecond past the idle limit and the cursor has lapsed.
    now += HistoryStore::kCursorIdleMs + 1;
    EXPECT_EQ(his.read_more(c, 100, q.fields, 2, r).code, kHisNoCursor);
    // At most kMaxCursors: a new one drops the least recently used.
    std::vector<uint32_t> ids;
    // Each read advances the clock, so least recent use is well ordered. One more than kMaxCursors
    // evicts only the first cursor.
    for (size_t k = 0; k <= HistoryStore::kMaxCursors; ++k) {
        ++now;
        ASSERT_EQ(his.read_raw(q, r).code, 0);
        ids.push_back(r.cursor);
    }
    EXPECT_EQ(his.open_cursors(), HistoryStore::kMaxCursors);
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(his.read_more(ids[0], 100, q.fields, 2, r).code, kHisNoCursor);
    EXPECT_EQ(his.read_more(ids[1], 100, q.fields, 2, r).code, 0);
}

TEST_F(HistoryFixture, RowsOfSeveralFieldsAlignByTime) {
    put(value, {hv(B + 10, 1), hv(B + 20, 2, 0x8000)});
    HisValue c20 = hv(B + 20, 0, 0x0100), c30 = hv(B + 30, 0);
    c20.v.type = c30.v.type = -4;
    c20.v.i = 20;
    c30.v.i = 30;
    put(count, {c20, c30});
    HisRawQuery q;
    q.recid = 100;
    // Three views of two fields: -12 gives d with the status in w[0], -16 adds the XTS in t[0] and
    // t[1], and -21 gives seconds and microseconds in t.
    q.fields = {{value, -12}, {count, -16}, {count, -21}};
    q.from = B;
    q.limit = 10;
    HisRows r;
    ASSERT_EQ(his.read_raw(q, r).code, 0);
    ASSERT_EQ(r.times, (std::vector<HisTime>{B + 10, B + 20, B + 30}));
    // A row's status combines the fields present: at B + 20, 0x8000 | 0x0100 = 0x8100. kHisNone
    // marks rows where neither field has a value.
    EXPECT_EQ(r.status, (std::vector<uint16_t>{kHisNone, 0x8100, kHisNone}));
    EXPECT_EQ(r.value(0, 0).d, 1);
    EXPECT_EQ(r.value(0, 1).w[0], int16_t(0x8000));
    // A field without a value at a row's time reads as kHisNone with value 0.
    EXPECT_EQ(r.value(1, 0).w[0], int16_t(kHisNone));  // no COUNT at B + 10
    EXPECT_EQ(r.value(1, 0).d, 0);
    EXPECT_EQ(r.value(1, 1).d, 20);
    EXPECT_EQ(r.value(1, 1).w[0], 0x0100);
    EXPECT_EQ(r.value(1, 1).t[0], 20);  // XTS of B + 20: TS 20 of cycle 31
    EXPECT_EQ(r.value(1, 1).t[1], 31);
    EXPECT_EQ(int64_t(r.value(2, 2).t[0]) * 1000000 + r.value(2, 2).t[1], his_to_unix_us(B + 30));
    EXPECT_EQ(his_to_unix_us(B), 1704067200LL * 1000000);  // 1 January 2024
    // Every row lacks one field or holds a bad one, so good_only leaves nothing.
    q.good_only = true;
    ASSERT_EQ(his.read_raw(q, r).code, 0);
    EXPECT_TRUE(r.times.empty());
    q.fields = {{count, -4}};  // only bit 15 makes a value bad
    ASSERT_EQ(his.read_raw(q, r).code, 0);
    EXPECT_EQ(r.times, (std::vector<HisTime>{B + 20, B + 30}));
    // Refused reads.
    q.fields = {{note, -6}};
    EXPECT_EQ(his.read_raw(q, r).code, kHisNoHistory);
    q.fields = {{value, 0}};
    EXPECT_EQ(his.read_raw(q, r).code, kBadType);
    q.fields = {{value, 4}};  // a double does not fit four characters
    q.good_only = false;
    // 12345.678 at B + 40 needs more than four characters, so the whole read is refused.
    put(value, {hv(B + 40, 12345.678)});
    EXPECT_EQ(his.read_raw(q, r).code, kValueRange);
    q.fields = {{value, -6}};
    q.limit = kHisMaxLimit + 1;
    EXPECT_EQ(his.read_raw(q, r).code, kHisBadCount);
    q.limit = 5;
    // An end before the start is refused.
    q.to = B - 1;
    EXPECT_EQ(his.read_raw(q, r).code, kHisBadTime);
}

// Values at irregular times (some bad) for interpolation and aggregates.
std::vector<HisValue> irregular() {
    std::vector<HisValue> v;
    uint32_t x = 12345;
    HisTime t = B + 37;
    for (int k = 0; k < 400; ++k) {
        // A 32-bit linear congruential generator: gaps of 1 to 29, values from -100.0 to 100.0 in
        // steps of 0.1, and about one in eleven bad.
        x = x * 1103515245u + 12345u;
        t += 1 + (x >> 16) % 29;
        double d = double(int((x >> 8) % 2001) - 1000) / 10.0;
        v.push_back(hv(t, d, (x >> 4) % 11 == 0 ? 0x8000 : 0));
    }
    return v;
}

// A linear scan over the times-ascending vector; p ends on the latest value at or before t, or
// stays null.
const HisValue* last_at_or_before(const std::vector<HisValue>& v, double t) {
    const HisValue* p = nullptr;
    for (const HisValue& h : v)
        if (double(h.t) <= t) p = &h;
    return p;
}
const HisValue* first_after(const std::vector<HisValue>& v, double t) {
    for (const HisValue& h : v)
        if (double(h.t) > t) return &h;
    return nullptr;
}

TEST_F(HistoryFixture, InterpolationMatchesValuesComputedHere) {
    const std::vector<HisValue> v = irregular();
    put(value, v);
    const HisTime t1 = B, t2 = v.back().t + 50, step = 7;
    for (HisMethod m : {HisMethod::Linear, HisMethod::Stepped}) {
        HisRows r;
        ASSERT_EQ(his.interpolate(100, {{value, -12}}, t1, t2, step, m, kHisMaxLimit, r).code, 0);
        // Both ends are included: (t2 - t1) / step + 1 points.
        ASSERT_EQ(r.times.size(), size_t((t2 - t1) / step + 1));
        EXPECT_FALSE(r.more);
        int bad = 0, none = 0;
        for (size_t k = 0; k < r.times.size(); ++k) {
            const HisTime t = t1 + HisTime(k) * step;
            ASSERT_EQ(r.times[k], t);
            const HisValue* p = last_at_or_before(v, double(t));
            const HisValue* n = first_after(v, double(t));
            double want = 0;
            uint16_t st = kHisNone;
            // Stepped holds the previous value. Linear takes an exact hit as is, and otherwise
            // draws a straight line between the neighbours, marked bad if either neighbour is bad.
            // With no neighbour the point is kHisNone.
            if (p && (m == HisMethod::Stepped || p->t == t)) {
                want = p->v.d;
                st = p->status;
            } else if (p && n) {
                want = p->v.d + (n->v.d - p->v.d) * double(t - p->t) / double(n->t - p->t);
                st = (p->status | n->status) ? 0x8000 : 0;
            }
            EXPECT_NEAR(r.value(0, k).d, want, 1e-9) << k;
            EXPECT_EQ(r.status[k], st) << k;
            EXPECT_EQ(uint16_t(r.value(0, k).w[0]), st);
            bad += st == 0x8000;
            none += st == kHisNone;
        }
        EXPECT_GT(bad, 10);
        // t1 = B comes before the first value at B + 37 plus a gap, and linear also has no right
        // neighbour after the last value.
        EXPECT_GT(none, 3);  // before the first value; linear also after the last
    }
    HisRows r;
    // A limit of 10 cuts the series and sets more.
    ASSERT_EQ(his.interpolate(100, {{value, -6}}, t1, t2, step, HisMethod::Linear, 10, r).code, 0);
    EXPECT_EQ(r.times.size(), 10u);
    EXPECT_TRUE(r.more);
    EXPECT_EQ(his.interpolate(100, {{value, -6}}, t1, t2, 0, HisMethod::Linear, 10, r).code, kHisBadStep);
    EXPECT_EQ(his.interpolate(100, {{value, -6}}, t2, t1, 5, HisMethod::Linear, 10, r).code, kHisBadTime);
    EXPECT_EQ(his.interpolate(100, {{value, -6}}, t1, t2, 5, HisMethod(2), 10, r).code, kHisBadMethod);
    // A text field is stepped whatever the method.
    HisValue s1 = hv(B + 10, 0), s2 = hv(B + 20, 0);
    s1.v.type = s2.v.type = -22;
    s1.v.text = "OPEN";
    s2.v.text = "SHUT";
    put(state, {s1, s2});
    // Text is never interpolated. B + 15 takes OPEN from B + 10, padded to the asked size of 8.
    ASSERT_EQ(his.interpolate(100, {{state, 8}}, B + 15, B + 15, 1, HisMethod::Linear, 1, r).code, 0);
    EXPECT_EQ(r.value(0, 0).text, "OPEN    ");
}

TEST_F(HistoryFixture, AggregatesMatchValuesComputedHere) {
    const std::vector<HisValue> v = irregular();
    put(value, v);
    const HisTime t1 = B + 100, t2 = v.back().t - 100, len = 700;
    for (HisMethod m : {HisMethod::Linear, HisMethod::Stepped}) {
        std::vector<HisAggregate> out;
        ASSERT_EQ(his.aggregate(100, value, t1, t2, len, m, kHisMaxLimit, out).code, 0);
        // Intervals of len tile the range from t1; the count rounds up, so the last interval may
        // be cut short.
        ASSERT_EQ(out.size(), size_t((t2 - t1 + len - 1) / len));
        for (const HisAggregate& a : out) {
            HisAggregate w;
            bool any_good = false;
            for (const HisValue& h : v) {
                // Intervals are half-open, [start, end), so a value on a boundary counts once.
                if (h.t < a.start || h.t >= a.end) continue;
                if (h.status) {
                    ++w.bad;
                    continue;
                }
                ++w.good;
                if (!any_good) {
                    w.first = h.v.d;
                    w.t_first = h.t;
                    w.min = w.max = h.v.d;
                }
                any_good = true;
                w.last = h.v.d;
                w.min = std::min(w.min, h.v.d);
                w.max = std::max(w.max, h.v.d);
            }
            // The mean: the signal summed tenth by tenth.
            double sum = 0;
            int64_t cov = 0;
            // The mean is built tenth by tenth. Stepped samples the held good value at each tenth.
            // Linear samples the line at the tenth's midpoint and only between two good
            // neighbours. Only sampled tenths count as covered.
            for (HisTime t = a.start; t < a.end; ++t) {
                const HisValue* p = last_at_or_before(v, double(t));
                if (m == HisMethod::Stepped) {
                    if (p && !p->status) {
                        sum += p->v.d;
                        ++cov;
                    }
                } else {
                    const HisValue* n = first_after(v, double(t));
                    if (p && n && !p->status && !n->status) {
                        const double mid = double(t) + 0.5;
                        sum += p->v.d + (n->v.d - p->v.d) * (mid - double(p->t)) / double(n->t - p->t);
                        ++cov;
                    }
                }
            }
            EXPECT_EQ(a.good, w.good);
            EXPECT_EQ(a.bad, w.bad);
            EXPECT_EQ(a.first, w.first);
            EXPECT_EQ(a.last, w.last);
            EXPECT_EQ(a.min, w.min);
            EXPECT_EQ(a.max, w.max);
            EXPECT_EQ(a.t_first, w.t_first);
            EXPECT_EQ(a.covered, cov);
            if (cov) {
                EXPECT_NEAR(a.mean, sum / double(cov), 1e-9);
            }
            // No covered tenth gives kHisNone; fewer covered tenths than the interval's length
            // give kHisPartial.
            EXPECT_EQ(a.mean_status, cov == 0 ? kHisNone : cov < a.end - a.start ? kHisPartial : 0);
            EXPECT_EQ(a.status & kHisBad, w.good ? 0 : kHisBad);
        }
        // One interval over the whole range; the last interval is cut at t2.
        ASSERT_EQ(his.aggregate(100, value, t1, t2, 0, m, 5, out).code, 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].end, t2);
    }
    std::vector<HisAggregate> out;
    // An empty range, a negative length and a zero limit are each refused. A limit of 3 yields
    // exactly three intervals.
    EXPECT_EQ(his.aggregate(100, value, t1, t1, 10, HisMethod::Linear, 5, out).code, kHisBadTime);
    EXPECT_EQ(his.aggregate(100, value, t1, t2, -1, HisMethod::Linear, 5, out).code, kHisBadStep);
    EXPECT_EQ(his.aggregate(100, value, t1, t2, 10, HisMethod::Linear, 0, out).code, kHisBadCount);
    ASSERT_EQ(his.aggregate(100, value, t1, t2, 10, HisMethod::Linear, 3, out).code, 0);
    EXPECT_EQ(out.size(), 3u);
    // An empty interval before all values: no value, no mean.
    ASSERT_EQ(his.aggregate(100, value, B, B + 10, 0, HisMethod::Stepped, 1, out).code, 0);
    EXPECT_EQ(out[0].status, kHisNone | kHisPartial);
    EXPECT_EQ(out[0].covered, 0);
}

TEST_F(HistoryFixture, FindAndInfo) {
    put(value, {hv(B + 10, 1), hv(B + 20, 2, 0x8000)});
    HisValue c = hv(B + 5, 0);
    c.v.type = -4;
    c.v.i = 3;
    put(count, {c});
    HisValue f;
    // false finds the value at or before B + 15, which is B + 10; true finds the later one at B +
    // 20.
    ASSERT_EQ(his.find(100, value, B + 15, false, &f).code, 0);
    EXPECT_EQ(f.t, B + 10);
    ASSERT_EQ(his.find(100, value, B + 15, true, &f).code, 0);
    EXPECT_EQ(f.t, B + 20);
    EXPECT_EQ(f.status, 0x8000);
    EXPECT_EQ(his.find(100, value, B + 21, true, &f).code, kHisNoValue);
    EXPECT_EQ(his.find(100, value, B + 9, false, &f).code, kHisNoValue);
    HisInfo i;
    ASSERT_EQ(his.info(100, value, &i).code, 0);
    EXPECT_EQ(i.count, 2);
    EXPECT_EQ(i.first, B + 10);
    EXPECT_EQ(i.last, B + 20);
    // Field 0 covers every history field of the record: two VALUE times and one COUNT time, first
    // B + 5.
    ASSERT_EQ(his.info(100, 0, &i).code, 0);
    EXPECT_EQ(i.count, 3);
    EXPECT_EQ(i.first, B + 5);
    ASSERT_EQ(his.info(101, 0, &i).code, 0);
    EXPECT_EQ(i.count, 0);
    EXPECT_EQ(i.first, kNoHisTime);
    EXPECT_EQ(his.info(10, 0, &i).code, kHisNoHistory);  // the definition record
    std::vector<FieldInfo> hf;
    ASSERT_EQ(recs.history_fields(100, hf).code, 0);
    // The history fields come back in definition order: VALUE, COUNT, STATE.
    ASSERT_EQ(hf.size(), 3u);
    EXPECT_EQ(hf[2].name, "STATE");
    Value out;
    uint16_t st = 0;
    // The line between 1 at B + 10 and 2 at B + 20 gives 1.5 at B + 15. That rounds to 2 as an
    // integer, and the bad bit from B + 20 carries over.
    ASSERT_EQ(his.value_at(100, {value, -4}, B + 15, HisMethod::Linear, &out, &st).code, 0);
    EXPECT_EQ(out.i, 2);  // 1.5 rounded
    EXPECT_EQ(st, 0x8000);
}

TEST_F(HistoryFixture, ReadersAndWritersRunTogether) {
    std::vector<HisValue> v;
    for (int k = 0; k < 6000; ++k) v.push_back(hv(B + 10 * k, k));
    put(value, v);
    std::thread writer([&] {
        for (int k = 0; k < 300; ++k) {
            // History writes land at B + 10k + 5, between the originals, alongside record writes
            // while the main thread pages with a cursor.
            his.write(100, value, {hv(B + 10 * k + 5, -k)}, false, nullptr);
            Value cur;
            cur.type = -6;
            cur.d = k;
            recs.write({100, value}, cur);
        }
    });
    std::vector<HisTime> got = page_all(his, 100, value, false, true, 250);
    writer.join();
    std::set<HisTime> seen(got.begin(), got.end());
    EXPECT_EQ(seen.size(), got.size());
    // No time is delivered twice, and no original is lost to the concurrent writes.
    for (int k = 0; k < 6000; ++k) EXPECT_TRUE(seen.count(B + 10 * k)) << k;
}

TEST(HistoryDatabaseFile, HistoryFlagOnlyOutsideRepeatAreas) {
    Store s;
    std::string err;
    // The history flag is refused inside a repeat area and when given a value. In any letter case
    // it is accepted on plain fields.
    EXPECT_FALSE(s.load_text("definition D\n field A long occurs=3 history\nend\n", "x.db", &err));
    EXPECT_EQ(err, "x.db:2: field A is in a repeat area and cannot keep history");
    EXPECT_FALSE(s.load_text("definition D\n field A long history=1\nend\n", "x.db", &err));
    ASSERT_TRUE(s.load_text("definition D\n field A long\n field B long History\nend\nrecord R D\nend\n", "x.db", &err));
    std::vector<FieldInfo> f;
    ASSERT_EQ(s.fields_of(s.find_record("R"), f).code, 0);
    EXPECT_FALSE(f[0].history);
    EXPECT_TRUE(f[1].history);
}

TEST(HistoryPersistence, ReopenKeepsRecordsAndHistory) {
    vq34test::TempDir dir;
    const std::string path = dir.path + "/velquor34d.sqlite";
    std::string err;
    {
        Store recs;
        ASSERT_TRUE(recs.load_text(kDb, "t.db", &err));
        bool loaded = true;
        // A new file reports loaded false; the text definitions go into it.
        ASSERT_TRUE(recs.attach_database(path, &loaded, &err)) << err;
        EXPECT_FALSE(loaded);
        HistoryStore his(recs);
        ASSERT_TRUE(his.attach_database(path, &err)) << err;
        const int32_t value = recs.find_field_tag("VALUE"), trend = recs.find_field_tag("TREND");
        ASSERT_EQ(his.write(100, value, {hv(B + 1, 1.25, 0x8001), hv(B + 2, 2)}, false, nullptr).code, 0);
        // Replaces B + 2; the reopened store must read 22, not 2.
        ASSERT_EQ(his.write(100, value, {hv(B + 2, 22)}, false, nullptr).code, 0);
        Value v;
        v.type = -6;
        v.d = 6.5;
        ASSERT_EQ(recs.write({100, value}, v).code, 0);
        int16_t out3[3];
        Value t;
        t.type = -4;
        t.i = 77;
        // Inserts two occurrences at position 1 of P2's TREND, so the three occurrences become
        // five.
        ASSERT_EQ(recs.insert_occs(101, trend, 1, 2, {trend}, {t}, out3).code, 0);
        ASSERT_EQ(recs.change_record_id(100, 150).code, 0);
        // The history is keyed by record id, so a changed record id is mirrored into the history
        // store.
        his.move_record(100, 150);
        ASSERT_TRUE(his.set_meta("demo_history_end", 4242, &err));
    }
    // Nothing is loaded from text, so every record, value, occurrence and history row must come
    // from the file.
    Store recs;  // empty: everything comes from the file
    bool loaded = false;
    ASSERT_TRUE(recs.attach_database(path, &loaded, &err)) << err;
    EXPECT_TRUE(loaded);
    HistoryStore his(recs);
    ASSERT_TRUE(his.attach_database(path, &err)) << err;
    EXPECT_EQ(his.meta("demo_history_end"), 4242);
    EXPECT_EQ(recs.find_record("P1"), 150);
    const int32_t value = recs.find_field_tag("VALUE"), trend = recs.find_field_tag("TREND");
    Value v;
    v.type = -6;
    ASSERT_EQ(recs.read({150, value}, v).code, 0);
    EXPECT_EQ(v.d, 6.5);
    int n = 0;
    ASSERT_EQ(recs.occurrence_count(101, trend, &n).code, 0);
    EXPECT_EQ(n, 5);
    v.type = -4;
    ASSERT_EQ(recs.read({101, ft_make(ft_field(trend), 1)}, v).code, 0);
    EXPECT_EQ(v.i, 77);
    HisRawQuery q;
    q.recid = 150;
    q.fields = {{value, -12}};
    q.from = B;
    q.limit = 10;
    HisRows r;
    ASSERT_EQ(his.read_raw(q, r).code, 0);
    ASSERT_EQ(r.times, (std::vector<HisTime>{B + 1, B + 2}));
    EXPECT_EQ(r.value(0, 0).d, 1.25);
    EXPECT_EQ(r.value(0, 0).w[0], int16_t(0x8001));
    EXPECT_EQ(r.value(0, 1).d, 22);
    // A damaged row stops the load with a message instead of a crash.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Damages every history row and record 101. Each attach must then fail with a message naming
    // what cannot be read.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE history SET data = x'0102'; UPDATE records SET data = x'05' WHERE id = 101",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Store other;
    HistoryStore h2(other);
    EXPECT_FALSE(h2.attach_database(path, &err));
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    EXPECT_FALSE(other.attach_database(path, &loaded, &err));
    EXPECT_NE(err.find("record 101 cannot be read"), std::string::npos) << err;
}

TEST(DemoHistory, PresentDeterministicAndMadeFromTheTime) {
    Store recs;
    std::string err;
    ASSERT_TRUE(recs.load_text(demo_database(), "demo", &err)) << err;
    // end_min rounds end down to a whole minute (600 tenths), the time of the last demo value.
    const HisTime end = his_from_xts(123456789, 32) ;  // not on a minute
    const HisTime end_min = end - end % 600;
    HistoryStore a(recs), b(recs);
    // Two stores filled for the same end must hold identical data.
    add_demo_history(a, recs, end);
    add_demo_history(b, recs, end);
    const int32_t ft = recs.find_field_tag("IP_VALUE");
    const char* points[] = {"TK101_LEVEL", "TK102_LEVEL", "TK101_TEMP", "P101_FLOW"};
    for (int p = 0; p < 4; ++p) {
        const int32_t id = recs.find_record(points[p]);
        HisInfo i;
        ASSERT_EQ(a.info(id, ft, &i).code, 0);
        // Thirty days of minute values counted at both ends: 30 × 1440 + 1.
        EXPECT_EQ(i.count, 30 * 1440 + 1);
        EXPECT_EQ(i.last, end_min);
        EXPECT_EQ(i.first, end_min - 30 * 864000);
        HisRawQuery q;
        q.recid = id;
        q.fields = {{ft, -6}};
        q.from = end_min;
        q.backward = true;
        q.limit = kHisMaxLimit;
        HisRows ra, rb;
        ASSERT_EQ(a.read_raw(q, ra).code, 0);
        ASSERT_EQ(b.read_raw(q, rb).code, 0);
        ASSERT_EQ(ra.times.size(), size_t(i.count));
        EXPECT_EQ(ra.times, rb.times);
        int bad = 0;
        for (size_t k = 0; k < ra.times.size(); ++k) {
            EXPECT_EQ(ra.times[k], end_min - HisTime(k) * 600);
            EXPECT_EQ(ra.value(0, k).d, rb.value(0, k).d);
            double d;
            uint16_t s;
            // demo_history_value rebuilds each value and status from the point's index and time
            // alone. The stored history must equal it exactly.
            demo_history_value(p, ra.times[k], &d, &s);
            EXPECT_EQ(ra.value(0, k).d, d);
            EXPECT_EQ(ra.status[k], s);
            bad += s != 0;
        }
        // More than 180 bad values across the points' stretches, yet under one in twenty.
        EXPECT_GT(bad, 4 * 45);  // a few stretches of 45 minutes or more
        EXPECT_LT(bad, int(ra.times.size()) / 20);
        // A plausible curve: daily means inside the point's limits, not flat.
        Value hi, lo;
        hi.type = lo.type = -6;
        ASSERT_EQ(recs.read({id, recs.find_field_tag("IP_HIGH_LIMIT")}, hi).code, 0);
        ASSERT_EQ(recs.read({id, recs.find_field_tag("IP_LOW_LIMIT")}, lo).code, 0);
        std::vector<HisAggregate> days;
        // Thirty day-long intervals over the 30-day range. Each holds 1440 values, because the end
        // value falls outside the last half-open interval.
        ASSERT_EQ(a.aggregate(id, ft, i.first, i.last, 864000, HisMethod::Linear, 100, days).code, 0);
        ASSERT_EQ(days.size(), 30u);
        for (const HisAggregate& d : days) {
            EXPECT_GT(d.mean, lo.d);
            EXPECT_LT(d.mean, hi.d);
            EXPECT_GT(d.max - d.min, 0.5);
            EXPECT_EQ(d.good + d.bad, 1440);
        }
    }
    // A write at a made time replaces that value; the count stays.
    const int32_t id = recs.find_record("TK101_LEVEL");
    // end_min - 600 already holds a made value, so the write replaces it and the count stays put.
    ASSERT_EQ(a.write(id, ft, {hv(end_min - 600, 99.0)}, false, nullptr).code, 0);
    HisInfo i;
    ASSERT_EQ(a.info(id, ft, &i).code, 0);
    EXPECT_EQ(i.count, 30 * 1440 + 1);
    HisValue f;
    ASSERT_EQ(a.find(id, ft, end_min - 1, false, &f).code, 0);
    EXPECT_EQ(f.v.d, 99.0);
    // Records without the points are passed over.
    Store bare;
    HistoryStore c(bare);
    // The bare store has none of the demo points. The call must simply pass over them.
    add_demo_history(c, bare, end);
}

// The unusable mark of a record is kept in the data directory; a record row
// written before the mark was kept (without its last word) loads usable.
TEST(RecordPersistence, UnusableMarkSurvivesAndOlderRowsStillLoad) {
    vq34test::TempDir dir;
    const std::string path = dir.path + "/velquor34d.sqlite";
    std::string err;
    {
        Store recs;
        ASSERT_TRUE(recs.load_text(kDb, "t.db", &err)) << err;
        bool loaded = true;
        ASSERT_TRUE(recs.attach_database(path, &loaded, &err)) << err;
        ASSERT_EQ(recs.set_usable(100, false).code, 0);
        ASSERT_EQ(recs.set_usable(101, false).code, 0);
    }
    {
        Store recs;
        bool loaded = false;
        ASSERT_TRUE(recs.attach_database(path, &loaded, &err)) << err;
        EXPECT_FALSE(recs.record_usable(100));
        EXPECT_FALSE(recs.record_usable(101));
        // Record 101 is set back to usable, and that is stored, so the final load must see it
        // usable.
        ASSERT_EQ(recs.set_usable(101, true).code, 0);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // A row as written before the trailing words (the unusable mark, folder,
    // link count and audit time: 8 bytes each, no links) existed.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE records SET data = substr(data, 1, length(data) - 32) WHERE id = 100", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Store recs;
    bool loaded = false;
    ASSERT_TRUE(recs.attach_database(path, &loaded, &err)) << err;
    EXPECT_TRUE(recs.record_usable(100)) << "a row without the mark";
    EXPECT_TRUE(recs.record_usable(101)) << "made usable again and kept so";
    Value v;
    v.type = -6;
    EXPECT_EQ(recs.read({100, recs.find_field_tag("VALUE")}, v).code, 0);
}

}  // namespace

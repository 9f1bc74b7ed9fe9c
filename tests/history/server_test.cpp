// History against a real velquor34d over the wire, beyond the single calls:
// paging through more than 10,000 values both ways at old and new protocol
// versions, variable texts in history, the server's refusals with their
// texts, out-of-order writes, and interpolation and aggregates checked
// against values the test computes itself from the history it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../data/data_fixture.h"

namespace {

using vq34test::DataTest;

// One record P1 of a definition with four fields: VALUE and the two text fields keep history, and
// PLAIN keeps none, which is what the -80 refusal case relies on.
const char* kDb = R"(
definition PointDef id=10
    field VALUE  double history
    field PLAIN  double
    field NOTE   text(40) history
    field NOTE_T text+xts(40) history
end
record P1 PointDef id=100
end
)";

// Every time the tests send carries this cycle, and read_all expects each returned time to carry
// it back unchanged.
constexpr int32_t kCycle = 30;
XTS at(int32_t ts) { return XTS{ts, kCycle}; }

// A value of type -16 (double, two status words, XTS at byte 12): 24 bytes.
struct DoubleAt {
    // Bytes 0 to 7 hold the double, 8 and 9 the status, 10 and 11 stay zero, and 12 to 19 the XTS;
    // memcpy places the XTS at byte 12 whatever its alignment.
    unsigned char bytes[24] = {};
    DoubleAt(double d, int32_t ts, int16_t status = 0) {
        XTS t = at(ts);
        std::memcpy(bytes, &d, 8);
        std::memcpy(bytes + 8, &status, 2);
        std::memcpy(bytes + 12, &t, 8);
    }
};

// One history value; same compares all three members exactly.
struct Sample {
    int32_t ts;
    double value;
    int16_t status;
};

class HistoryServer : public DataTest {
protected:
    // Filled by serve once the server is up; every helper and test reads and writes through these
    // two ids.
    int32_t p1 = 0, ft = 0;

    void serve(int version) {
        ASSERT_GT(start(version, kDb), 0);
        p1 = recid("P1");
        ft = ftag("P1", "VALUE");
    }

    // WHISDATA (or INSHISDATA) of the samples in the order given.
    void store(const std::vector<Sample>& samples, bool insert_only = false) {
        // Values go out in the caller's order, so a test can write times out of order on purpose.
        std::vector<DoubleAt> block;
        for (const Sample& s : samples) block.emplace_back(s.value, s.ts, s.status);
        int16_t type = DA_DT_DOUBLE_ST_XTS;
        void* bufs[1] = {block.data()};
        int32_t inout = 0, w9 = 0, w10 = 0;
        int16_t w11 = 0, w12 = 0;
        ERRBLOCK eb{};
        // The same count goes to either call and is the total that the three returned counters
        // must add up to.
        const int32_t n = int32_t(block.size());
        if (insert_only)
            INSHISDATA(p1, 0, 1, &ft, &type, n, 0, bufs, &w9, &w10, &w11, &w12, &eb);
        else
            WHISDATA(p1, 0, 1, &ft, &type, n, &inout, bufs, &w9, &w10, &w11, &w12, &eb);
        // ASSERT returns only from this helper, so the counter check below runs only after a clean
        // write.
        ASSERT_EQ(eb.code, 0);
        EXPECT_EQ(w9 + w10 + w11, n);
    }

    // Every value between two times through RHIS34DATA, in the order read.
    std::vector<Sample> read_all(int32_t from, int32_t to, int32_t room = 1000) {
        // Pages of `room` values until the server reports no more: the first page uses option 0,
        // and each later page uses option 1 starting from the last time read. Example: 12,345
        // values with room 1000 take 13 pages, the last holding 345.
        std::vector<Sample> out;
        std::vector<double> values(static_cast<size_t>(room));
        std::vector<int16_t> statuses(static_cast<size_t>(room));
        std::vector<XTS> times(static_cast<size_t>(room));
        void* bufs[1] = {values.data()};
        int16_t type = DA_DT_DOUBLE;
        XTS t1 = at(from), t2 = at(to);
        int32_t options = 0;
        // more starts at 1 only to enter the loop; RHIS34DATA overwrites it on each page.
        for (int16_t more = 1; more;) {
            int32_t n = 0;
            ERRBLOCK eb{};
            RHIS34DATA(0, options, 0, p1, 0, &t1, &t2, 1, &ft, &type, room, statuses.data(), times.data(), bufs,
                       &n, &more, &eb);
            EXPECT_EQ(eb.code, 0);
            // Stopping on an empty page also keeps times[n - 1] below from being read at index -1.
            if (eb.code != 0 || n == 0) break;
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_EQ(times[size_t(i)].cycle, kCycle);
                out.push_back(Sample{times[size_t(i)].ts, values[size_t(i)], statuses[size_t(i)]});
            }
            // The last time read becomes the next start; option 1 keeps it from being returned
            // twice.
            t1 = times[size_t(n - 1)];
            options = 1;  // the next page starts after the last time
        }
        return out;
    }
};

// Exact double equality is sound here because every value the tests write (0.25 k, small halves)
// is exactly representable.
bool same(const std::vector<Sample>& a, const std::vector<Sample>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Sample& x, const Sample& y) {
               return x.ts == y.ts && x.value == y.value && x.status == y.status;
           });
}

TEST_F(HistoryServer, PagingReturnsEveryValueOnceForwardsAndBackwards) {
    // The same data is written and read at three protocol versions; the fixture is restarted at
    // the bottom of each pass.
    for (int version : {6, 8, 12}) {
        SCOPED_TRACE(version);
        serve(version);
        // 12,345 values at uneven times, every 101st one bad.
        std::vector<Sample> written;
        // Times advance by 8, 8 or 5 (7 plus the change in k % 3), so they are strictly
        // increasing: 1000, 1008, 1016, 1021 and so on. k = 0, 101, 202 and so on get status
        // 0x8000.
        for (int32_t k = 0; k < 12345; ++k)
            written.push_back(Sample{1000 + 7 * k + (k % 3), 0.25 * k, int16_t(k % 101 == 0 ? 0x8000 : 0)});
        store(written);
        // first is 1000; last is 1000 + 7 * 12344 + 2 = 87410.
        const int32_t first = written.front().ts, last = written.back().ts;

        // After the last time, forwards and backwards (time2 before time1).
        EXPECT_TRUE(same(read_all(first, last + 100), written));
        std::vector<Sample> reversed(written.rbegin(), written.rend());
        // Reading from last + 100 back to first - 100 with pages of 777 (16 pages) must give the
        // exact reverse order.
        EXPECT_TRUE(same(read_all(last + 100, first - 100, 777), reversed));

        // Continuation words, forwards and backwards.
        for (bool backwards : {false, true}) {
            SCOPED_TRACE(backwards);
            std::vector<double> seen;
            int32_t cont = 0;
            XTS from = at(backwards ? last : first);
            int16_t type = DA_DT_DOUBLE;
            // 12,345 values in pages of 500 need 25 pages; the limit of 100 only bounds the loop
            // if the continuation word never clears.
            for (int page = 0; page < 100; ++page) {
                double values[500];
                void* bufs[1] = {values};
                int32_t n = 0;
                int16_t fields = 0, more = 0;
                ERRBLOCK eb{};
                if (backwards)
                    RHISDATAREV(p1, 0, &from, 1, &ft, &type, 500, &cont, bufs, &n, &fields, &more, &eb);
                else
                    RHISDATAX(p1, 0, &from, 1, &ft, &type, 500, &cont, bufs, &n, &fields, &more, &eb);
                ASSERT_EQ(eb.code, 0);
                seen.insert(seen.end(), values, values + n);
                // The "more" flag and a nonzero continuation word must agree on every page.
                EXPECT_EQ(more != 0, cont != 0);
                if (cont == 0) break;
            }
            std::vector<double> expected;
            for (const Sample& s : written) expected.push_back(s.value);
            if (backwards) std::reverse(expected.begin(), expected.end());
            // Values with bad status are expected too: these reads do not filter by status.
            EXPECT_EQ(seen, expected);
        }
        // Restarts the server so the next version starts from an empty history; the fixture's own
        // TearDown still runs after the final SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(HistoryServer, VariableTextsKeepTheirHistory) {
    serve(12);
    const int32_t note = ftag("P1", "NOTE"), note_t = ftag("P1", "NOTE_T");
    // Covers an empty text and one exactly as wide as the 40-character fields.
    const std::vector<std::string> texts = {"pump started", "", std::string(40, 'x'), "level high"};
    // Written as -23 values (each carries its time) into both fields.
    std::vector<DA_VARTEXT_TIME> out(texts.size());
    // Times 200, 210, 220, 230; each time goes into the value itself as 8 raw bytes.
    for (size_t i = 0; i < texts.size(); ++i) {
        out[i] = DA_VARTEXT_TIME{};
        out[i].text = const_cast<char*>(texts[i].data());
        out[i].length = int16_t(texts[i].size());
        XTS t = at(int32_t(200 + 10 * i));
        std::memcpy(out[i].time, &t, 8);
    }
    int32_t tags[2] = {note, note_t};
    int16_t types[2] = {DA_DT_VARTEXT_XTS, DA_DT_VARTEXT_XTS};
    // Both fields take their values from the same array.
    void* bufs[2] = {out.data(), out.data()};
    int32_t inout = 0, w9 = 0, w10 = 0;
    int16_t w11 = 0, w12 = 0;
    ERRBLOCK eb{};
    WHISDATA(p1, 0, 2, tags, types, int32_t(texts.size()), &inout, bufs, &w9, &w10, &w11, &w12, &eb);
    ASSERT_EQ(eb.code, 0);
    // 8 is the four values times the two fields.
    EXPECT_EQ(inout, 8);

    // Read back as -22 from NOTE and -23 from NOTE_T.
    const size_t room = 6;
    // The first `room` buffers back the plain slots and the rest back the timed ones; each starts
    // as 48 '#' so untouched slots can be recognised.
    std::vector<std::vector<char>> store(2 * room, std::vector<char>(48, '#'));
    std::vector<DA_VARTEXT> plain(room);
    std::vector<DA_VARTEXT_TIME> timed(room);
    for (size_t i = 0; i < room; ++i) {
        plain[i] = DA_VARTEXT{store[i].data(), 48, {}};
        timed[i] = DA_VARTEXT_TIME{store[room + i].data(), 48, {}, {}};
    }
    int16_t rtypes[2] = {DA_DT_VARTEXT, DA_DT_VARTEXT_XTS};
    void* rbufs[2] = {plain.data(), timed.data()};
    int16_t statuses[room];
    XTS times[room];
    int32_t n = 0;
    int16_t more = 9;
    XTS t1 = at(200), t2 = at(300);
    RHIS34DATA(0, 0, 0, p1, 0, &t1, &t2, 2, tags, rtypes, int32_t(room), statuses, times, rbufs, &n, &more, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(n, int32_t(texts.size()));
    EXPECT_EQ(more, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(plain[i].text, size_t(plain[i].length)), texts[i]);
        EXPECT_EQ(std::string(timed[i].text, size_t(timed[i].length)), texts[i]);
        XTS t{};
        std::memcpy(&t, timed[i].time, 8);
        EXPECT_EQ(t.ts, int32_t(200 + 10 * i));
        EXPECT_EQ(times[i].ts, t.ts);
        EXPECT_EQ(statuses[i], 0);
    }
    // Only four of the six slots are answered; slot 4 keeps its length of 48 and its buffer is
    // never written.
    EXPECT_EQ(plain[texts.size()].length, 48);  // slots past the answer untouched
    EXPECT_EQ(store[texts.size()][0], '#');

    // The first slot's length is the size sent: the server cuts to it.
    char small[4];
    // "pump started" comes back as "pump" because this first slot offers only 4 bytes.
    DA_VARTEXT one{small, 4, {}};
    void* sbuf[1] = {&one};
    int16_t stype = DA_DT_VARTEXT;
    t1 = at(200);
    RHIS34DATA(0, 0, 0, p1, 0, &t1, &t2, 1, &note, &stype, 1, nullptr, nullptr, sbuf, &n, &more, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(std::string(one.text, size_t(one.length)), "pump");
    // A later slot shorter than its text fails the call instead of cutting it.
    char big[48], big2[48], tiny[4];
    // The third value read, at 220, is the 40-character text, which does not fit in tiny's 4
    // bytes; the call fails with -1000 and reports no values.
    DA_VARTEXT slots[3] = {{big, 48, {}}, {big2, 48, {}}, {tiny, 4, {}}};
    sbuf[0] = slots;
    RHIS34DATA(0, 0, 0, p1, 0, &t1, &t2, 1, &note, &stype, 3, nullptr, nullptr, sbuf, &n, &more, &eb);
    EXPECT_EQ(eb.code, -1000);
    EXPECT_EQ(n, 0);
}

// A version-8 server gets no variable-text read at all: -21, and the count preset to 5 is cleared.
TEST_F(HistoryServer, VariableTextsNeedVersion9) {
    serve(8);
    int32_t note = ftag("P1", "NOTE");
    char text[8];
    DA_VARTEXT slot{text, 8, {}};
    void* bufs[1] = {&slot};
    int16_t type = DA_DT_VARTEXT;
    int32_t n = 5;
    ERRBLOCK eb{};
    XTS t1 = at(200), t2 = at(300);
    RHIS34DATA(0, 0, 0, p1, 0, &t1, &t2, 1, &note, &type, 1, nullptr, nullptr, bufs, &n, nullptr, &eb);
    EXPECT_EQ(eb.code, -21);
    EXPECT_EQ(n, 0);
}

TEST_F(HistoryServer, RefusalsCarryTheServersStatusAndText) {
    serve(12);
    // One stored value gives the valid field a history, so each failure below comes from the
    // record or tag alone.
    store({{100, 1.0, 0}});
    const int32_t plain = ftag("P1", "PLAIN");
    // The server's texts name records by this id, which is why the unknown-record text uses
    // plain_id + 500 while the call uses p1 + 500.
    const int32_t plain_id = DaGetRecordId(p1);
    struct Case {
        const char* what;
        int32_t rec, tag;
        int32_t code;
        std::string text;
    } cases[] = {
        {"unknown record", p1 + 500, ft, -4, "Record " + std::to_string(plain_id + 500) + " does not exist."},
        {"unknown field", p1, ft + 4321, -7,
         "Record " + std::to_string(plain_id) + " has no field with tag " + std::to_string(ft + 4321) + "."},
        {"no history", p1, plain, -80,
         "Record " + std::to_string(plain_id) + " keeps no history of field tag " + std::to_string(plain) + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A raw read, an interpolation, an aggregate and the information call.
        for (int call = 0; call < 4; ++call) {
            SCOPED_TRACE(call);
            double values[2] = {-1, -1};
            void* bufs[1] = {values};
            int16_t type = DA_DT_DOUBLE;
            int32_t n = 7;
            HisAggrRecord rec[1];
            int32_t count = 0, first = 0, last = 0;
            ERRBLOCK eb{};
            XTS t1 = at(100), t2 = at(200);
            switch (call) {
            case 0:
                RHIS34DATA(0, 0, 0, c.rec, 0, &t1, &t2, 1, &c.tag, &type, 2, nullptr, nullptr, bufs, &n, nullptr,
                           &eb);
                break;
            case 1:
                RHIS34INTERPOLATE(0, 0, 10, 0, c.rec, 0, &t1, &t2, nullptr, 1, &c.tag, &type, 2, nullptr, nullptr,
                                  bufs, &n, nullptr, &eb);
                break;
            case 2: RHIS34AGGR(100, 0, c.rec, c.tag, &t1, &t2, 1, rec, &eb); break;
            case 3: HISINFO(c.rec, c.tag, &count, &first, &last, &eb); break;
            }
            ASSERT_EQ(eb.code, c.code);
            // Only calls 0 and 1 are given this buffer; for the aggregate and information calls it
            // stays -1 trivially.
            EXPECT_EQ(values[0], -1);  // nothing written on failure
            char text[80] = {};
            int16_t length = 0;
            ASSERT_EQ(ERRMESS(&eb, text, &length), 1);
            EXPECT_EQ(std::string(text, size_t(length)), c.text);
        }
    }
}

TEST_F(HistoryServer, OutOfOrderWritesReadBackInTimeOrder) {
    serve(12);
    // Sequence: insert 500, 100 and 300; overwrite 300 with 33 and add 200 (bad), 400 and 600; the
    // last insert-only write keeps 100 at 1 and adds 50 and 250, giving eight values.
    store({{500, 5, 0}, {100, 1, 0}, {300, 3, 0}}, /*insert_only=*/true);
    store({{400, 4, 0}, {200, 2, int16_t(0x8000)}, {600, 6, 0}, {300, 33, 0}});
    // An insert-only write leaves the occupied 100 alone and fills 50 and 250.
    store({{250, 2.5, 0}, {100, 99, 0}, {50, 0.5, 0}}, /*insert_only=*/true);
    const std::vector<Sample> expected = {{50, 0.5, 0},  {100, 1, 0}, {200, 2, int16_t(0x8000)}, {250, 2.5, 0},
                                          {300, 33, 0},  {400, 4, 0}, {500, 5, 0},                {600, 6, 0}};
    // A page size of 3 forces three pages (3, 3, 2) across the rewritten values.
    EXPECT_TRUE(same(read_all(0, 1000, 3), expected));
    std::vector<Sample> good;
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(good),
                 [](const Sample& s) { return s.status == 0; });
    // Good values only (option bit 1).
    double values[10];
    void* bufs[1] = {values};
    XTS times[10];
    int16_t type = DA_DT_DOUBLE;
    int32_t n = 0;
    ERRBLOCK eb{};
    XTS t1 = at(0), t2 = at(1000);
    // Option 2 drops the bad value at 200, leaving seven.
    RHIS34DATA(0, 2, 0, p1, 0, &t1, &t2, 1, &ft, &type, 10, nullptr, times, bufs, &n, nullptr, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(n, int32_t(good.size()));
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(times[i].ts, good[size_t(i)].ts);
        EXPECT_EQ(values[i], good[size_t(i)].value);
    }
}

// ---- Interpolation and aggregates, computed here from the written history --

const std::vector<Sample> kSeries = {{1000, 10, 0},   {1030, 16, 0}, {1045, -2, 0}, {1100, 4, int16_t(0x8000)},
                                     {1120, 7.5, 0},  {1190, 1, 0},  {1200, 3, 0},  {1333, 12, 0}};

struct Point {
    double value;
    int16_t status;
};

// The expected point at time t: 0xC000 with no value before the first sample; stepped mode gives
// the last sample at or before t. Linear mode draws the line to the next sample, is 0xC000 past
// the last sample, and is bad if either end is bad. Example: t = 1010 gives 10 + 6 * 10 / 30 = 12.
Point interpolate(int32_t t, bool linear) {
    const auto& s = kSeries;
    if (t < s.front().ts) return {0, int16_t(0xC000)};
    // Walks to the last sample whose time is not after t.
    size_t i = 0;
    while (i + 1 < s.size() && s[i + 1].ts <= t) ++i;
    if (!linear || s[i].ts == t) {
        if (!linear) return {s[i].value, s[i].status};
        return {s[i].value, s[i].status};
    }
    if (i + 1 == s.size()) return {0, int16_t(0xC000)};
    const Sample &a = s[i], &b = s[i + 1];
    const double v = a.value + (b.value - a.value) * double(t - a.ts) / double(b.ts - a.ts);
    return {v, int16_t((a.status | b.status) & 0x8000 ? 0x8000 : 0)};
}

TEST_F(HistoryServer, InterpolationMatchesTheWrittenHistory) {
    serve(12);
    store(kSeries);
    constexpr int32_t kFrom = 990, kTo = 1340, kStep = 7;
    // 51 points from 990 to 1340; k = 49 lands exactly on 1333, and 1340 lies past the last
    // sample.
    constexpr int32_t kRoom = (kTo - kFrom) / kStep + 1;
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        double values[kRoom];
        int16_t statuses[kRoom];
        XTS times[kRoom];
        void* bufs[1] = {values};
        int16_t type = DA_DT_DOUBLE;
        int32_t n = 0;
        int16_t more = 9;
        ERRBLOCK eb{};
        XTS t1 = at(kFrom), t2 = at(kTo);
        RHIS34INTERPOLATE(0, method, kStep, 0, p1, 0, &t1, &t2, nullptr, 1, &ft, &type, kRoom, statuses, times, bufs,
                          &n, &more, &eb);
        ASSERT_EQ(eb.code, 0);
        ASSERT_EQ(n, kRoom);
        EXPECT_EQ(more, 0);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t t = kFrom + k * kStep;
            SCOPED_TRACE(t);
            // Method 0 is linear and method 1 stepped.
            const Point p = interpolate(t, method == 0);
            EXPECT_EQ(times[k].ts, t);
            EXPECT_EQ(statuses[k], p.status);
            // A 0xC000 point has no defined value, so only its status is checked.
            if (p.status != int16_t(0xC000)) {
                EXPECT_NEAR(values[k], p.value, 1e-12);
            }
        }
    }
}

struct Aggregate {
    // min, max, first and last come from good samples inside the interval; covered is the number
    // of seconds that contribute to the mean.
    double min = 0, max = 0, mean = 0, first = 0, last = 0;
    int32_t good = 0, bad = 0, status = 0, covered = 0;
};

// The aggregate of [a, b) from kSeries: linear or stepped time-weighted mean.
Aggregate aggregate(int32_t a, int32_t b, bool linear) {
    // Each sample holds until the next one (or until b for the last), clipped to [a, b); bad
    // samples add nothing. The status is 0xC000 with no samples, 0x8000 with only bad ones, and
    // gains 0x2000 when covered is short of b - a. Example, [980, 1040) stepped: 10 * 30 + 16 * 10
    // = 460 over 40 seconds, a mean of 11.5 with status 0x2000.
    Aggregate r;
    const auto& s = kSeries;
    bool any_good = false;
    for (const Sample& x : s) {
        if (x.ts < a || x.ts >= b) continue;
        if (x.status & 0x8000) {
            ++r.bad;
            continue;
        }
        if (!any_good) r.min = r.max = r.first = x.value;
        any_good = true;
        r.min = std::min(r.min, x.value);
        r.max = std::max(r.max, x.value);
        r.last = x.value;
        ++r.good;
    }
    double area = 0;
    int32_t covered = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const Sample& x = s[i];
        const bool has_next = i + 1 < s.size();
        const int32_t end = has_next ? s[i + 1].ts : b;
        const int32_t lo = std::max(a, x.ts), hi = std::min(b, end);
        if (lo >= hi) continue;
        if (x.status & 0x8000) continue;
        if (!linear) {
            area += x.value * (hi - lo);
            covered += hi - lo;
        } else {
            // In linear mode a segment counts only if its next sample exists and is good. For
            // [980, 1040): (10 + 16) / 2 * 30 + (16 + 4) / 2 * 10 = 490, a mean of 12.25.
            if (!has_next || (s[i + 1].status & 0x8000)) continue;
            const Sample& y = s[i + 1];
            auto at_t = [&](int32_t t) { return x.value + (y.value - x.value) * double(t - x.ts) / double(y.ts - x.ts); };
            area += (at_t(lo) + at_t(hi)) / 2 * (hi - lo);
            covered += hi - lo;
        }
    }
    r.covered = covered;
    r.mean = covered > 0 ? area / covered : 0;
    if (r.good == 0 && r.bad == 0)
        r.status = 0xC000;
    else if (r.good == 0)
        r.status = 0x8000;
    if (covered < b - a) r.status |= 0x2000;
    return r;
}

TEST_F(HistoryServer, AggregatesMatchTheWrittenHistory) {
    serve(12);
    store(kSeries);
    constexpr int32_t kFrom = 980, kTo = 1350, kInterval = 60;
    // 370 seconds in 60-second intervals rounds up to 7; the last interval, [1340, 1350), is 10
    // seconds long.
    constexpr int32_t kIntervals = (kTo - kFrom + kInterval - 1) / kInterval;
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        HisAggrRecord records[kIntervals + 1];
        // Room is given for 8 records but only 7 answers are expected, and the 0x55 fill shows the
        // eighth is never written.
        std::memset(records, 0x55, sizeof records);
        ERRBLOCK eb{};
        XTS t1 = at(kFrom), t2 = at(kTo);
        RHIS34AGGR(kInterval, method, p1, ft, &t1, &t2, kIntervals + 1, records, &eb);
        ASSERT_EQ(eb.code, 0);
        for (int32_t j = 0; j < kIntervals; ++j) {
            const int32_t a = kFrom + j * kInterval, b = std::min(kTo, a + kInterval);
            SCOPED_TRACE(a);
            // In the last interval, stepped mode expects status 0xC000 with the 1333 value
            // covering all 10 seconds (mean 12), and linear mode expects 0xE000 and mean 0.
            const Aggregate e = aggregate(a, b, method == 0);
            const HisAggrRecord& r = records[j];
            EXPECT_EQ(r.time.ts, a);
            EXPECT_EQ(r.value[0], e.min);
            EXPECT_EQ(r.value[1], e.max);
            EXPECT_NEAR(r.value[2], e.mean, 1e-9);
            EXPECT_EQ(r.value[3], e.first);
            EXPECT_EQ(r.value[4], e.last);
            EXPECT_EQ(r.word[0], e.good);
            EXPECT_EQ(r.word[1], e.bad);
            EXPECT_EQ(r.word[2], e.status);
            EXPECT_EQ(r.word[3], e.covered);
        }
        unsigned char untouched[sizeof(HisAggrRecord)];
        std::memset(untouched, 0x55, sizeof untouched);
        EXPECT_EQ(std::memcmp(&records[kIntervals], untouched, sizeof untouched), 0);
    }

    // By item codes: the mean and the count of good values over the whole
    // range in one interval (interval 0).
    int16_t codes2[2] = {3, 6};
    // One interval over the whole range in stepped mode (method 1) gives one value per item code;
    // the values are compared with the mean and the good count (7) of aggregate(kFrom, kTo,
    // false).
    double values[2] = {};
    int32_t n = 0;
    ERRBLOCK eb{};
    XTS t1 = at(kFrom), t2 = at(kTo);
    RHIS34AGGREG(0, 1, p1, ft, &t1, &t2, nullptr, 0, 0, 1, 0, 2, 0, nullptr, codes2, nullptr, nullptr, values,
                 nullptr, &n, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(n, 1);
    const Aggregate whole = aggregate(kFrom, kTo, false);
    EXPECT_NEAR(values[0], whole.mean, 1e-9);
    EXPECT_EQ(values[1], whole.good);
}

}  // namespace

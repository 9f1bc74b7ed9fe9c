// velquor34d's history reads of one record: RHISDATA, RHISDATAX,
// RHISDATAREV (old, _op and Ex forms), RHISASCII, NLHISASCII, RHIS34DATA (267, 339),
// RHIS34INTERPOLATE, RHIS34AGGR, RHIS34AGGREG, and the information calls
// FINDHIS, FINDHISX, GETHISLI, HISINFO, HISFLDINFO, HISFIELDINFO. The words
// mean what docs/history.md says.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "handlers/history_common.h"
#include "proto/history_reads.h"

namespace vq34::srv {
namespace {

using store::HisAggregate;

// The tag and type lists are logged only for a positive count; a zero or negative count logs just
// the numbers.
void rec_fields(Recorder& rec, int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types) {
    rec.num("recid", recid);
    rec.num("count", count);
    if (count > 0) {
        rec.list("ftags", ftags, size_t(count));
        rec.list("types", types, size_t(count));
    }
}

// ---- RHISDATA, RHISDATAX, RHISDATAREV --------------------------------------------

enum class Start { Ts, Xts };

// Types are checked before any read. A nonzero continuation cursor resumes a previous read through
// read_more with the same fields and page size (word_b), ignoring the start time. Otherwise a new
// read starts, asking the store for a cursor so the client can continue.
ERRBLOCK raw_page(HisReadArgs& a, bool backward, Start start, bool ex, HisRows& rows) {
    ERRBLOCK e = check_types(a.types.ptr, a.count, !ex);
    if (e.code) return e;
    std::vector<HisFieldAsk> asks = his_asks(a.count, a.ftags.ptr, a.types.ptr, ex ? a.sizes.ptr : nullptr);
    const uint32_t cont = a.cont.present ? uint32_t(a.cont.value) : 0;
    if (cont != 0) return his().read_more(cont, a.recid, asks, a.word_b, rows);
    store::HisRawQuery q;
    q.recid = a.recid;
    q.fields = std::move(asks);
    // The TS forms give a time within the current four-year cycle (his_ts); the XTS forms carry
    // their own cycle.
    q.from = start == Start::Ts ? his_ts(a.start) : his_time(a.start_time);
    q.backward = backward;
    // Only bit 1 of word_a is used here (good values only); these forms have no exclusive flag.
    q.good_only = (a.word_a & 2) != 0;
    q.limit = a.word_b;
    q.want_cursor = true;
    return his().read_raw(q, rows);
}

Outcome serve_rhisdata(HisReadArgs& a, HisReadResult& r, bool backward, Start start, bool ex) {
    // Ex forms need version 9. On error the field count is 0, so his_field_values builds no runs.
    if (ex && version() < 9) return kNoProcedure;
    Scratch& s = scratch();
    HisRows rows;
    ERRBLOCK e = raw_page(a, backward, start, ex, rows);
    const int16_t nf = e.code ? 0 : a.count;
    r.nfields = nf;
    r.v = int32_t(rows.times.size());
    // The cursor and the more-flag (word_c = 1) tell the client to call again with cont set.
    r.cont.set(int32_t(rows.cursor));
    r.nvalues.set(r.v);
    r.nfields_out.set(nf);
    r.word_c.set(rows.more ? 1 : 0);
    r.eb.set(e);
    // Double runs are moved out of rows into the scratch area; other fields are converted into new
    // runs.
    r.values = his_field_values(s, a.types.ptr, nf, rows);
    return kReply;
}

template <class P>
Handler rhisdata(bool backward, Start start, bool ex) {
    using F = std::function<Outcome(Request&, HisReadArgs&, HisReadResult&)>;
    // The handler captures the direction, start form and ex flag by value, so each registered form
    // keeps its own settings.
    return serve<P>(F([=](Request&, HisReadArgs& a, HisReadResult& r) { return serve_rhisdata(a, r, backward, start, ex); }),
                    [](Recorder& rec, const HisReadArgs& a) {
                        rec_fields(rec, a.recid, a.count, a.ftags.ptr, a.types.ptr);
                        rec.num("word_a", a.word_a);
                        rec.num("word_b", a.word_b);
                        rec.num("cont", a.cont.present ? a.cont.value : 0);
                    });
}

// RHISASCII: the values as texts of each field's width, and their statuses.
Outcome serve_rhisascii(HisReadArgs& a, HisAsciiResult& r) {
    Scratch& s = scratch();
    HisRows rows;
    ERRBLOCK e = ok();
    // In RHISASCII each type is a text width, and only 1..600 is accepted. This check runs before
    // raw_page applies check_types.
    for (int i = 0; i < a.count && !e.code; ++i)
        if (a.types.ptr[i] < 1 || a.types.ptr[i] > 600) e = err(store::kBadType, a.types.ptr[i]);
    if (!e.code) e = raw_page(a, false, Start::Xts, false, rows);
    const int16_t nf = e.code ? 0 : a.count;
    const size_t v = rows.times.size();
    r.nfields = nf;
    r.v = int32_t(v);
    r.cont.set(int32_t(rows.cursor));
    r.nvalues.set(int32_t(v));
    r.out1.set(nf);
    r.out2.set(rows.more ? 1 : 0);
    r.eb.set(e);
    r.types = a.types.ptr;
    r.nfields_room = nf;
    // ptrs holds nf text pointers followed by nf status-list pointers; `texts` points at the first
    // half and `words` at the second.
    s.ptrs.assign(size_t(nf) * 2, nullptr);
    for (int f = 0; f < nf; ++f) {
        const size_t w = size_t(a.types.ptr[f]);
        // Each field gets one block of width × rows bytes filled with spaces. Each value is copied
        // truncated to the width, with no terminator: width 8 and "ABC" give "ABC" followed by
        // five spaces.
        s.texts.emplace_back(w * v, ' ');
        for (size_t k = 0; k < v; ++k) {
            const std::string& t = rows.values[size_t(f)][k].text;
            std::memcpy(s.texts.back().data() + k * w, t.data(), std::min(w, t.size()));
        }
        s.ptrs[size_t(f)] = s.texts.back().data();
        // Status words are 2 bytes each, copied with memcpy so the byte buffer's alignment does
        // not matter. The buffer has at least one word even when there are no rows.
        s.bufs.emplace_back(std::max<size_t>(v, 1) * 2, 0);
        for (size_t k = 0; k < v; ++k) {
            int16_t st = int16_t(rows.field_status[size_t(f)][k]);
            std::memcpy(s.bufs.back().data() + 2 * k, &st, 2);
        }
        s.ptrs[size_t(nf + f)] = s.bufs.back().data();
    }
    r.texts = reinterpret_cast<char**>(s.ptrs.data());
    r.words = reinterpret_cast<int16_t**>(s.ptrs.data() + nf);
    r.room = u_int(v);
    return kReply;
}

// NLHISASCII: the values of one field as lines of text, as many whole lines
// as the reader's buffer holds (docs/history.md gives the line).
constexpr size_t kNlFixed = 22 + 1 + 1 + 4 + 1 + 10 + 1 + 3 + 1;  // a line without its value text

Outcome serve_nlhisascii(NlhisasciiArgs& a, NlhisasciiResult& r) {
    Scratch& s = scratch();
    const int32_t width = a.w4;
    ERRBLOCK e = ok();
    HisRows rows;
    if (width < 1 || width > 600) e = err(store::kBadType, width);
    // A line is kNlFixed (44) bytes plus the width. With width 10 a line is 54 bytes, so a
    // 1000-byte buffer fits 18 lines.
    const size_t line = kNlFixed + size_t(std::max(width, 0));
    // The line count is capped by the buffer, by kHisMaxLimit and, if inout is positive, by the
    // count the client asks for.
    size_t fit = std::min<size_t>(a.text.count / line, size_t(store::kHisMaxLimit));
    if (!e.code && a.inout.present && a.inout.value > 0) fit = std::min(fit, size_t(a.inout.value));
    // If not even one line fits, kHisBadCount is returned, carrying the lines that fit clamped to
    // 32767.
    if (!e.code && fit == 0) e = err(store::kHisBadCount, 0, int32_t(std::min<size_t>(a.text.count / line, 32767)));
    if (!e.code) {
        store::HisRawQuery q;
        q.recid = a.recid;
        // Only one field is read: tag w2, with the width used as both type and text size.
        q.fields = {HisFieldAsk{a.w2, int16_t(width), width}};
        q.from = his_time(a.time);
        // w6 nonzero reads backward; bit 0 of w3 makes the start exclusive, and bit 1 keeps only
        // good values.
        q.backward = a.w6 != 0;
        q.exclusive = (a.w3 & 1) != 0;
        q.good_only = (a.w3 & 2) != 0;
        q.limit = int(fit);
        e = his().read_raw(q, rows);
    }
    std::string& out = s.texts.emplace_back();
    const size_t n = e.code ? 0 : rows.times.size();
    out.reserve(n * line);
    for (size_t k = 0; k < n; ++k) {
        std::string when = local_time_text(store::his_to_unix_us(rows.times[k]));
        // The local-time text is padded or cut to exactly 22 characters, so every line has the
        // fixed layout kNlFixed counts.
        when.resize(22, ' ');
        std::string value = rows.values[0][k].text;
        value.resize(size_t(width), ' ');
        const XTS x = his_xts(rows.times[k]);
        char tail[40];
        // The tail is the status in four hex digits, the TS in 10 columns and the cycle in 3,
        // followed by a newline: 21 bytes, as kNlFixed expects.
        std::snprintf(tail, sizeof tail, " %04X %10d %3d\n", unsigned(rows.field_status[0][k]), int(x.ts),
                      int(x.cycle));
        out += when;
        out += ' ';
        out += value;
        out += tail;
    }
    r.text.ptr = out.data();
    r.text.count = u_int(out.size());
    // inout returns the lines written; `out` is 1 only when the read succeeded and more values
    // remain.
    r.inout.set(int16_t(n));
    r.out.set(e.code || !rows.more ? 0 : 1);
    r.eb.set(e);
    return kReply;
}

// ---- RHIS34DATA, RHIS34INTERPOLATE ---------------------------------------------

void set_his34(Scratch& s, His34ReadArgs& a, His34ReadResult& r, ERRBLOCK e, HisRows& rows) {
    // Statuses and times are always built; with_statuses and with_times only record whether the
    // client gave an address for them.
    const int16_t nf = e.code ? 0 : a.count;
    const size_t v = rows.times.size();
    r.nfields = nf;
    r.v = int32_t(v);
    r.nvalues.set(int32_t(v));
    r.word.set(rows.more ? 1 : 0);
    r.eb.set(e);
    r.with_statuses = a.statuses_addr != 0;
    r.with_times = a.times_addr != 0;
    auto* st = static_cast<int16_t*>(s.alloc(v * sizeof(int16_t)));
    auto* tm = static_cast<XTS*>(s.alloc(v * sizeof(XTS)));
    for (size_t k = 0; k < v; ++k) st[k] = int16_t(rows.status[k]);
    // Consecutive times in the same cycle skip the cycle division (see his_xts_run).
    his_xts_run(rows.times.data(), v, tm);
    r.statuses.ptr = st;
    r.statuses.count = u_int(v);
    r.times.ptr = tm;
    r.times.count = u_int(v);
    r.values = his_field_values(s, a.types.ptr, nf, rows);
}

Outcome serve_rhis34data(His34ReadArgs& a, His34ReadResult& r, bool ex) {
    if (ex && version() < 9) return kNoProcedure;
    Scratch& s = scratch();
    HisRows rows;
    ERRBLOCK e = check_types(a.types.ptr, a.count, !ex);
    if (!e.code) {
        store::HisRawQuery q;
        q.recid = a.recid;
        q.fields = his_asks(a.count, a.ftags.ptr, a.types.ptr, ex ? a.sizes.ptr : nullptr);
        q.from = his_time(a.t[0]);
        q.to = his_time(a.t[1]);
        // As in SMRHIS34DATA, the read runs backward only when both bounds are present and the end
        // comes before the start.
        q.backward = q.to != kNoHisTime && q.from != kNoHisTime && q.to < q.from;
        q.exclusive = (a.head[1] & 1) != 0;
        q.good_only = (a.head[1] & 2) != 0;
        q.limit = a.word_n;
        e = his().read_raw(q, rows);
    }
    set_his34(s, a, r, e, rows);
    return kReply;
}

Outcome serve_interpolate(His34ReadArgs& a, His34ReadResult& r) {
    Scratch& s = scratch();
    HisRows rows;
    ERRBLOCK e = check_types(a.types.ptr, a.count, false);
    // Interpolation always uses the newer type rules and always takes the sizes list, unlike
    // RHIS34DATA, which uses it only in the Ex form.
    if (!e.code)
        e = his().interpolate(a.recid, his_asks(a.count, a.ftags.ptr, a.types.ptr, a.sizes.ptr), his_time(a.t[0]),
                              his_time(a.t[1]), a.head[2], HisMethod(a.head[1]), a.word_n, rows);
    set_his34(s, a, r, e, rows);
    return kReply;
}

void rec_his34(Recorder& rec, const His34ReadArgs& a) {
    rec_fields(rec, a.recid, a.count, a.ftags.ptr, a.types.ptr);
    // The recorder logs all four head words.
    rec.list("words", a.head, 4);
    rec.num("word_r", a.word_r);
    rec.num("word_n", a.word_n);
}

// ---- aggregates -----------------------------------------------------------------

HisAggrRecord aggr_record(const HisAggregate& g) {
    // The fields follow the same layout as the SMRHIS34AGGR records: five doubles, then the
    // clamped good and bad counts, the status and the clamped covered count.
    HisAggrRecord rec{};
    rec.time = his_xts(g.start);
    rec.value[0] = g.min;
    rec.value[1] = g.max;
    rec.value[2] = g.mean;
    rec.value[3] = g.first;
    rec.value[4] = g.last;
    rec.word[0] = sat32(g.good);
    rec.word[1] = sat32(g.bad);
    rec.word[2] = g.status;
    rec.word[3] = sat32(g.covered);
    return rec;
}

Outcome serve_aggr(His34AggrArgs& a, His34AggrResult& r) {
    Scratch& s = scratch();
    std::vector<HisAggregate> out;
    ERRBLOCK e = his().aggregate(a.recid, a.w4, his_time(a.t1), his_time(a.t2), a.w1, HisMethod(a.w2), a.w7, out);
    // On error any partial aggregates are dropped, so the reply has zero records; the buffer still
    // holds at least one record's bytes.
    if (e.code) out.clear();
    s.bufs.emplace_back(std::max<size_t>(out.size(), 1) * sizeof(HisAggrRecord), 0);
    auto* recs = reinterpret_cast<HisAggrRecord*>(s.bufs.back().data());
    for (size_t k = 0; k < out.size(); ++k) recs[k] = aggr_record(out[k]);
    r.nrecords = int32_t(out.size());
    r.records.ptr = recs;
    r.records.count = u_int(out.size());
    r.eb.set(e);
    return kReply;
}

}  // namespace

// Item codes of RHIS34AGGREG (and SMRHIS34AGGREG): which list takes a code.
bool aggreg_code_fits(int list, int16_t code) {
    // List 0 holds time items, list 1 value items and list 2 status-word items. For times, codes
    // 1, 2, 4 and 5 choose a stored time and 8 the interval start.
    switch (list) {
    case 0: return code == 1 || code == 2 || code == 4 || code == 5 || code == 8;
    case 1: return code >= 1 && code <= 7;
    default: return code >= 1 && code <= 8;
    }
}
constexpr int kMaxItems = 32;

// Checks the item lists and computes the intervals; fills the three lists
// interval after interval (`n` gets the intervals delivered).
ERRBLOCK aggreg_compute(int32_t recid, int32_t ft, HisTime t1, HisTime t2, int32_t interval, int32_t method,
                        int32_t room, const int32_t k[3], const int16_t* const codes[3], std::vector<XTS>& times,
                        std::vector<double>& values, std::vector<int16_t>& words, int32_t* n) {
    *n = 0;
    for (int l = 0; l < 3; ++l) {
        // Each list may hold 0..32 items. Any bad count or code fails before the store is read; a
        // code error carries the 1-based list number.
        if (k[l] < 0 || k[l] > kMaxItems) return err(store::kHisBadCount, k[l], kMaxItems);
        for (int i = 0; i < k[l]; ++i)
            if (!aggreg_code_fits(l, codes[l][i])) return err(store::kHisBadItem, codes[l][i], l + 1);
    }
    std::vector<HisAggregate> out;
    ERRBLOCK e = his().aggregate(recid, ft, t1, t2, interval, HisMethod(method), room, out);
    if (e.code) return e;
    // For each interval, the list-0 items go into times, the list-1 items into values and the
    // list-2 items into words, in list order. For example, 3 intervals with k = {2, 1, 0} give 6
    // times and 3 values.
    for (const HisAggregate& g : out) {
        for (int i = 0; i < k[0]; ++i) {
            const int16_t c = codes[0][i];
            // After validation, code 8 is the only one that reaches the last branch, so it gives
            // the interval start.
            times.push_back(his_xts(c == 1 ? g.t_min : c == 2 ? g.t_max : c == 4 ? g.t_first : c == 5 ? g.t_last : g.start));
        }
        for (int i = 0; i < k[1]; ++i) {
            const int16_t c = codes[1][i];
            // The array is indexed by the code, 1..7 after validation: min, max, mean, first,
            // last, good count, bad count. Slot 0 is never read.
            const double d[] = {0, g.min, g.max, g.mean, g.first, g.last, double(g.good), double(g.bad)};
            values.push_back(d[c]);
        }
        for (int i = 0; i < k[2]; ++i) {
            const int16_t c = codes[2][i];
            // Codes 1, 2, 4 and 5 give kHisBad when that time is absent and 0 otherwise; code 3
            // gives the mean's status, 6 and 7 the counts clamped to 0..32767, and 8 the interval
            // status.
            const auto has = [](HisTime t) { return int16_t(t == kNoHisTime ? store::kHisBad : 0); };
            int16_t w = 0;
            switch (c) {
            case 1: w = has(g.t_min); break;
            case 2: w = has(g.t_max); break;
            case 3: w = int16_t(g.mean_status); break;
            case 4: w = has(g.t_first); break;
            case 5: w = has(g.t_last); break;
            case 6: w = sat16(g.good); break;
            case 7: w = sat16(g.bad); break;
            default: w = int16_t(g.status); break;
            }
            words.push_back(w);
        }
    }
    *n = int32_t(out.size());
    return e;
}

namespace {

Outcome serve_aggreg(His34AggregArgs& a, His34AggregResult& r) {
    Scratch& s = scratch();
    std::vector<XTS> times;
    std::vector<double> values;
    std::vector<int16_t> words;
    int32_t n = 0;
    const int16_t* codes[3] = {a.codes[0].ptr, a.codes[1].ptr, a.codes[2].ptr};
    ERRBLOCK e = aggreg_compute(a.recid, a.w4, his_time(a.t[0]), his_time(a.t[1]), a.w1, a.w2, a.w10, a.k, codes,
                                times, values, words, &n);
    // On error all lists are cleared and n is 0, so no partial intervals are sent.
    if (e.code) {
        n = 0;
        times.clear();
        values.clear();
        words.clear();
    }
    auto keep = [&](const void* p, size_t bytes) {
        // Each list is copied into a scratch buffer of at least one byte, so the reply points into
        // the scratch area rather than the local vectors.
        s.bufs.emplace_back(std::max<size_t>(bytes, 1), 0);
        if (bytes) std::memcpy(s.bufs.back().data(), p, bytes);
        return static_cast<void*>(s.bufs.back().data());
    };
    r.n.set(n);
    r.times.ptr = static_cast<XTS*>(keep(times.data(), times.size() * sizeof(XTS)));
    r.times.count = u_int(times.size());
    r.values.ptr = static_cast<double*>(keep(values.data(), values.size() * sizeof(double)));
    r.values.count = u_int(values.size());
    r.words.ptr = static_cast<int16_t*>(keep(words.data(), words.size() * sizeof(int16_t)));
    r.words.count = u_int(words.size());
    r.eb.set(e);
    return kReply;
}

// ---- information ------------------------------------------------------------------

Outcome serve_findhis(int32_t recid, int32_t ft, HisTime t, int32_t dir, FindhisResult& r) {
    store::HisValue v;
    // Direction 1 sets find's flag; any other value, including an absent inout, leaves it false.
    ERRBLOCK e = his().find(recid, ft, t, dir == 1, &v);
    if (e.code) {
        // On failure the time is -1 and the cycle and status are 0. On success, inout gets the TS,
        // out the cycle and out16 the status.
        r.inout.set(-1);
        r.out.set(0);
        r.out16.set(0);
    } else {
        XTS x = his_xts(v.t);
        r.inout.set(x.ts);
        r.out.set(x.cycle);
        r.out16.set(int16_t(v.status));
    }
    r.eb.set(e);
    return kReply;
}

Outcome serve_gethisli(GethisliArgs& a, GethisliResult& r) {
    Scratch& s = scratch();
    std::vector<store::FieldInfo> fields;
    ERRBLOCK e = db().history_fields(a.recid, fields);
    const int32_t after = a.inout.present ? a.inout.value : 0;
    // Each name fills a 24-byte slot, so the room is length / 24 names: a length of 100 holds 4.
    const size_t room = size_t(std::max<int16_t>(a.length, 0)) / 24;
    std::string names;
    int16_t given = 0;
    int32_t last = 0;
    // With after = 0 the listing starts at the first field. Otherwise fields are skipped up to and
    // including the one whose tag equals ft_make(ft_field(after), 0).
    bool started = after == 0, complete = true;
    if (!e.code) {
        for (const store::FieldInfo& f : fields) {
            if (!started) {
                started = f.ft == store::ft_make(store::ft_field(after), 0);
                continue;
            }
            // When the room is used up before the list ends, `complete` is cleared and inout
            // returns the last tag given, so the next call can continue from there.
            if (size_t(given) >= room) {
                complete = false;
                break;
            }
            std::string n = f.name;
            n.resize(24, ' ');
            names += n;
            ++given;
            last = f.ft;
        }
        // `started` can stay false only when a nonzero `after` matched no field, which is reported
        // as kNoField.
        if (!started) e = err(store::kNoField, a.recid, after);
    }
    s.texts.push_back(e.code ? std::string() : names);
    r.inout.set(e.code || complete ? 0 : last);
    r.bytes.ptr = s.texts.back().data();
    r.bytes.count = u_int(s.texts.back().size());
    r.w6.set(e.code ? 0 : given);
    r.w7.set(e.code ? 0 : int16_t(fields.size()));
    r.w8.set(e.code);
    return kReply;
}

Outcome serve_hisinfo(HisinfoArgs& a, HisinfoResult& r) {
    store::HisInfo info;
    ERRBLOCK e = his().info(a.recid, a.w2, &info);
    // Times are sent as Unix seconds clamped to 0..INT32_MAX; an absent time gives 0.
    auto secs = [](HisTime t) { return t == kNoHisTime ? 0 : sat32(store::his_to_unix_us(t) / 1000000); };
    r.w3.set(e.code ? 0 : sat32(info.count));
    r.w4.set(e.code ? 0 : secs(info.first));
    r.w5.set(e.code ? 0 : secs(info.last));
    r.eb.set(e);
    return kReply;
}

Outcome serve_hisfldinfo(HisfldinfoArgs& a, HisfldinfoResult& r) {
    store::FieldInfo fi;
    std::vector<store::FieldInfo> fields;
    // Each lookup runs only if the one before it succeeded, so `e` holds the first failure.
    ERRBLOCK e = db().history_field(a.recid, a.w2, &fi);
    if (!e.code) e = db().history_fields(a.recid, fields);
    store::HisInfo info;
    if (!e.code) e = his().info(a.recid, a.w2, &info);
    const HisTime t = his_time(a.time);
    int16_t place = 0;
    // place is the 1-based position of the field in the record's history field list, or 0 if it is
    // not there.
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k].ft == fi.ft) place = int16_t(k + 1);
    store::HisValue at;
    // A value is in effect only when a time is given and find, with its flag false, succeeds; b11
    // also requires the found value to sit exactly at that time.
    const bool in_effect = !e.code && t != kNoHisTime && his().find(a.recid, a.w2, t, false, &at).code == 0;
    r.w6.set(e.code ? 0 : fi.type);
    r.w7.set(e.code ? 0 : place);
    r.w8.set(in_effect ? int16_t(at.status) : int16_t(store::kHisNone));
    r.b9.set(e.code ? 0 : 1);
    r.b10.set(!e.code && info.count > 0 ? 1 : 0);
    r.b11.set(in_effect && at.t == t ? 1 : 0);
    r.b12.set(0);
    r.w13.set(e.code ? 0 : sat32(info.count));
    r.w14.set(e.code ? 0 : int16_t(fields.size()));
    r.eb.set(e);
    return kReply;
}

using RF = std::function<Outcome(Request&, HisReadArgs&, HisReadResult&)>;
using AF = std::function<Outcome(Request&, HisReadArgs&, HisAsciiResult&)>;
using F34 = std::function<Outcome(Request&, His34ReadArgs&, His34ReadResult&)>;

// The Op forms register the same behaviour as the plain ones, the Ex forms set ex, and every
// RHISDATAREV form reads backward from an XTS start. HISFIELDINFO shares serve_hisfldinfo with
// HISFLDINFO.
Registration g_handlers{{
    rhisdata<proto::Rhisdata>(false, Start::Ts, false),
    rhisdata<proto::RhisdataOp>(false, Start::Ts, false),
    rhisdata<proto::RhisdataEx>(false, Start::Ts, true),
    rhisdata<proto::Rhisdatax>(false, Start::Xts, false),
    rhisdata<proto::RhisdataxOp>(false, Start::Xts, false),
    rhisdata<proto::RhisdataxEx>(false, Start::Xts, true),
    rhisdata<proto::Rhisdatarev>(true, Start::Xts, false),
    rhisdata<proto::RhisdatarevOp>(true, Start::Xts, false),
    rhisdata<proto::RhisdatarevEx>(true, Start::Xts, true),
    serve<proto::Rhisascii>(AF([](Request&, HisReadArgs& a, HisAsciiResult& r) { return serve_rhisascii(a, r); }),
                            [](Recorder& rec, const HisReadArgs& a) {
                                rec_fields(rec, a.recid, a.count, a.ftags.ptr, a.types.ptr);
                                rec.num("word_b", a.word_b);
                            }),
    serve<proto::Rhis34data>(F34([](Request&, His34ReadArgs& a, His34ReadResult& r) { return serve_rhis34data(a, r, false); }),
                             rec_his34),
    serve<proto::Rhis34dataEx>(F34([](Request&, His34ReadArgs& a, His34ReadResult& r) { return serve_rhis34data(a, r, true); }),
                               rec_his34),
    serve<proto::Rhis34interpolate>(
        F34([](Request&, His34ReadArgs& a, His34ReadResult& r) { return serve_interpolate(a, r); }), rec_his34),
    serve<proto::Rhis34aggr>([](Request&, His34AggrArgs& a, His34AggrResult& r) { return serve_aggr(a, r); },
                             [](Recorder& rec, const His34AggrArgs& a) {
                                 rec.num("recid", a.recid);
                                 rec.num("w1", a.w1);
                                 rec.num("w2", a.w2);
                                 rec.num("w4", a.w4);
                                 rec.num("w7", a.w7);
                             }),
    serve<proto::Rhis34aggreg>([](Request&, His34AggregArgs& a, His34AggregResult& r) { return serve_aggreg(a, r); },
                               [](Recorder& rec, const His34AggregArgs& a) {
                                   rec.num("recid", a.recid);
                                   rec.num("w1", a.w1);
                                   rec.num("w2", a.w2);
                                   rec.num("w4", a.w4);
                                   rec.num("w10", a.w10);
                                   rec.list("k", a.k, 3);
                               }),
    serve<proto::Findhis>(
        [](Request&, FindhisArgs& a, FindhisResult& r) {
            // FINDHIS gives a TS in the current four-year cycle; FINDHISX gives a full XTS.
            return serve_findhis(a.recid, a.w2, his_ts(a.w3), a.inout.present ? a.inout.value : 0, r);
        },
        [](Recorder& rec, const FindhisArgs& a) {
            rec.num("recid", a.recid);
            rec.num("w2", a.w2);
            rec.num("w3", a.w3);
        }),
    serve<proto::Findhisx>(
        [](Request&, FindhisxArgs& a, FindhisResult& r) {
            return serve_findhis(a.recid, a.w2, his_time(a.w3), a.inout.present ? a.inout.value : 0, r);
        },
        [](Recorder& rec, const FindhisxArgs& a) {
            rec.num("recid", a.recid);
            rec.num("w2", a.w2);
        }),
    serve<proto::Nlhisascii>([](Request&, NlhisasciiArgs& a, NlhisasciiResult& r) { return serve_nlhisascii(a, r); },
                             [](Recorder& rec, const NlhisasciiArgs& a) {
                                 rec.num("recid", a.recid);
                                 rec.num("w2", a.w2);
                                 rec.num("w3", a.w3);
                                 rec.num("w4", a.w4);
                                 rec.num("w6", a.w6);
                                 rec.num("length", int32_t(a.text.count));
                                 rec.num("inout", a.inout.present ? a.inout.value : 0);
                             }),
    serve<proto::Gethisli>([](Request&, GethisliArgs& a, GethisliResult& r) { return serve_gethisli(a, r); },
                           [](Recorder& rec, const GethisliArgs& a) {
                               rec.num("recid", a.recid);
                               rec.num("length", a.length);
                           }),
    serve<proto::Hisinfo>([](Request&, HisinfoArgs& a, HisinfoResult& r) { return serve_hisinfo(a, r); },
                          [](Recorder& rec, const HisinfoArgs& a) {
                              rec.num("recid", a.recid);
                              rec.num("w2", a.w2);
                          }),
    serve<proto::Hisfldinfo>([](Request&, HisfldinfoArgs& a, HisfldinfoResult& r) { return serve_hisfldinfo(a, r); },
                             [](Recorder& rec, const HisfldinfoArgs& a) {
                                 rec.num("recid", a.recid);
                                 rec.num("w2", a.w2);
                             }),
    serve<proto::Hisfieldinfo>([](Request&, HisfldinfoArgs& a, HisfldinfoResult& r) { return serve_hisfldinfo(a, r); },
                               [](Recorder& rec, const HisfldinfoArgs& a) {
                                   rec.num("recid", a.recid);
                                   rec.num("w2", a.w2);
                               }),
}};

}  // namespace
}  // namespace vq34::srv

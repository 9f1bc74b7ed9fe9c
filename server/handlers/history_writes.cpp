// velquor34d's history writes: WHISDATA, INSHISDATA, WHISDAT, WHIS34DAT,
// WHISASCII (the words: docs/history.md). A call stores all its values or none.
#include <functional>
#include <string>
#include <vector>

#include "handlers/history_common.h"
#include "proto/history_writes.h"

namespace vq34::srv {
namespace {

using store::HisValue;
using store::HisWriteCounts;
using FieldValuesList = std::vector<store::HistoryStore::FieldValues>;

// WHISDATA, INSHISDATA: v values per field, times from the values.
ERRBLOCK block_values(HisWriteArgs& a, FieldValuesList& out) {
    // The field count and value count come from the request, and the types are checked before
    // anything else is read, so a bad type stops the call before the buffers are touched.
    const int n = a.count;
    ERRBLOCK e = check_types(a.types.ptr, n, false);
    if (e.code) return e;
    // A negative value count is rejected as an argument range error with the count attached, and
    // before it is turned into an unsigned size.
    if (a.v < 0) return err(store::kArgRange, a.v);
    const size_t v = size_t(a.v);
    int time_field = -1;  // the first field whose type carries a time
    // Each field's type is probed with an empty value of that type; the first type for which
    // his_value_time succeeds lends its times to fields whose own type carries none.
    for (int f = 0; f < n && time_field < 0; ++f) {
        Value probe;
        probe.type = a.types.ptr[f];
        HisTime t;
        if (his_value_time(probe, &t)) time_field = f;
    }
    if (time_field < 0 && v > 0 && n > 0) return err(store::kHisNoTime);
    // There is one entry per field, each filled with v values, so every field is written with the
    // same number of values.
    out.assign(size_t(n), {});
    for (int f = 0; f < n; ++f) {
        out[size_t(f)].ft = a.ftags.ptr[f];
        out[size_t(f)].values.reserve(v);
        for (size_t k = 0; k < v; ++k) {
            HisValue hv;
            // The k-th value of field f is taken from that field's run buffer; the k-th value of
            // the time field supplies its time when the value's own type carries none.
            hv.v = his_run_value(a.values.bufs[f], a.types.ptr[f], k);
            if (!his_value_time(hv.v, &hv.t))
                his_value_time(his_run_value(a.values.bufs[time_field], a.types.ptr[time_field], k), &hv.t);
            // The value's own status is used where its type carries one; otherwise hv.status keeps
            // whatever HisValue starts with.
            his_value_status(hv.v, &hv.status);
            out[size_t(f)].values.push_back(std::move(hv));
        }
    }
    // On success e is still the result returned by check_types.
    return e;
}

// Added and replaced counts are saturated to 32 bits and skipped to 16, and the field count is
// reported only when the call succeeded.
template <class R>
void set_block_counts(R& r, ERRBLOCK e, const HisWriteCounts& c, int16_t fields) {
    r.w9.set(sat32(c.added));
    r.w10.set(sat32(c.replaced));
    r.w11.set(sat16(c.skipped));
    r.w12.set(e.code ? int16_t(0) : fields);
    r.eb.set(e);
}

// insert_only comes from the registration, which passes a.w2 == 1.
Outcome serve_whisdata(HisWriteArgs& a, WhisdataResult& r, bool insert_only) {
    FieldValuesList fv;
    HisWriteCounts c;
    ERRBLOCK e = block_values(a, fv);
    // The store is asked to write only when every value was built, so a conversion error writes
    // nothing.
    if (!e.code) e = his().write_fields(a.recid, std::move(fv), insert_only, &c);
    // On any error the counts are zeroed, so a reply never reports values from a failed call.
    if (e.code) c = HisWriteCounts{};
    // For example, 3 added and 2 replaced give 5 in inout.
    r.inout.set(sat32(c.added + c.replaced));
    set_block_counts(r, e, c, a.count);
    return kReply;
}

Outcome serve_inshisdata(HisWriteArgs& a, InshisdataResult& r) {
    FieldValuesList fv;
    HisWriteCounts c;
    ERRBLOCK e = block_values(a, fv);
    // INSHISDATA always writes in insert-only mode and has no inout count.
    if (!e.code) e = his().write_fields(a.recid, std::move(fv), true, &c);
    if (e.code) c = HisWriteCounts{};
    set_block_counts(r, e, c, a.count);
    return kReply;
}

// WHISDAT, WHIS34DAT: one value per field; `t` and `status` for the types
// that carry none.
ERRBLOCK one_values(HisWriteOneArgs& a, HisTime t, uint16_t status, bool insert_only, HisWriteCounts* c) {
    ERRBLOCK e = check_types(a.types.ptr, a.count, false);
    if (e.code) return e;
    // Each field gets exactly one value.
    FieldValuesList fv(size_t(a.count));
    for (int f = 0; f < a.count; ++f) {
        HisValue hv;
        hv.v = from_mem(a.types.ptr[f], a.values.ptrs[f]);
        // A value whose type carries its own time or status keeps it; otherwise the caller's t and
        // status are used.
        if (!his_value_time(hv.v, &hv.t)) hv.t = t;
        if (!his_value_status(hv.v, &hv.status)) hv.status = status;
        fv[size_t(f)].ft = a.ftags.ptr[f];
        fv[size_t(f)].values.push_back(std::move(hv));
    }
    return his().write_fields(a.recid, std::move(fv), insert_only, c);
}

Outcome serve_whisdat(HisWriteOneArgs& a, WhisdatResult& r) {
    HisWriteCounts c;
    // A w6 of -1 means the current time, and any other value is converted by his_ts; the status is
    // 0 and insert-only is used when w2 is 1.
    ERRBLOCK e = one_values(a, a.w6 == -1 ? his_now() : his_ts(a.w6), 0, a.w2 == 1, &c);
    if (e.code) c = HisWriteCounts{};
    // Both counts are saturated to 16 bits.
    r.w8.set(sat16(c.added + c.replaced));
    r.w9.set(sat16(c.replaced));
    r.eb.set(e);
    return kReply;
}

Outcome serve_whis34dat(HisWriteOneArgs& a, Whis34datResult& r) {
    HisWriteCounts c;
    HisTime t = his_time(a.time);
    // An absent time (kNoHisTime) becomes the current time, w8 gives the default status, and
    // insert-only is used when w1 is 1.
    ERRBLOCK e = one_values(a, t == kNoHisTime ? his_now() : t, uint16_t(a.w8), a.w1 == 1, &c);
    if (e.code) c = HisWriteCounts{};
    r.w10.set(sat16(c.added + c.replaced));
    r.eb.set(e);
    return kReply;
}

Outcome serve_whisascii(WhisasciiArgs& a, WhisasciiResult& r) {
    HisWriteCounts c;
    ERRBLOCK e = ok();
    // A w5 of -1 means the current time, as w6 does in WHISDAT.
    const HisTime t = a.w5 == -1 ? his_now() : his_ts(a.w5);
    // A negative count gives an empty list, and the loop then does not run.
    FieldValuesList fv(size_t(std::max<int16_t>(a.count, 0)));
    size_t pos = 0;
    for (int f = 0; f < a.count && !e.code; ++f) {
        const int16_t w = a.widths.ptr[f];
        // Widths consume the text one after another. With a text of 10 bytes and widths 4, 4, 3,
        // the third field needs 8 + 3 = 11 > 10, so the error carries field 3 and width 3.
        if (w < 0 || pos + size_t(w) > a.text.count) {
            e = err(store::kArgRange, f + 1, w);
            break;
        }
        HisValue hv;
        hv.t = t;
        // A nonzero w6 marks every value of the call as bad.
        hv.status = a.w6 ? store::kHisBad : 0;
        hv.v.type = -22;
        // Exactly w bytes are copied, and no terminator is expected in the text.
        hv.v.text.assign(a.text.ptr + pos, size_t(w));
        pos += size_t(w);
        fv[size_t(f)].ft = a.ftags.ptr[f];
        fv[size_t(f)].values.push_back(std::move(hv));
    }
    // If any width failed, nothing is written.
    if (!e.code) e = his().write_fields(a.recid, std::move(fv), a.w2 == 1, &c);
    if (e.code) c = HisWriteCounts{};
    r.w9.set(sat16(c.added + c.replaced));
    r.w10.set(sat16(c.replaced));
    r.eb.set(e);
    return kReply;
}

// The name, type and tag lists are recorded only when the count is positive, because their
// pointers are read count times.
void rec_block(Recorder& rec, const HisWriteArgs& a) {
    rec.num("recid", a.recid);
    rec.num("w2", a.w2);
    rec.num("count", a.count);
    rec.num("v", a.v);
    if (a.count > 0) {
        rec.list("ftags", a.ftags.ptr, size_t(a.count));
        rec.list("types", a.types.ptr, size_t(a.count));
    }
}
void rec_one(Recorder& rec, const HisWriteOneArgs& a) {
    rec.num("recid", a.recid);
    rec.num("count", a.count);
    if (a.count > 0) {
        rec.list("ftags", a.ftags.ptr, size_t(a.count));
        rec.list("types", a.types.ptr, size_t(a.count));
    }
}

// Each procedure is paired with a recorder for its arguments; the WHIS-family procedures take
// insert-only from w2 (or w1 in WHIS34DAT).
Registration g_handlers{{
    serve<proto::Whisdata>([](Request&, HisWriteArgs& a, WhisdataResult& r) { return serve_whisdata(a, r, a.w2 == 1); },
                           rec_block),
    serve<proto::Inshisdata>([](Request&, HisWriteArgs& a, InshisdataResult& r) { return serve_inshisdata(a, r); },
                             rec_block),
    serve<proto::Whisdat>([](Request&, HisWriteOneArgs& a, WhisdatResult& r) { return serve_whisdat(a, r); }, rec_one),
    serve<proto::Whis34dat>([](Request&, HisWriteOneArgs& a, Whis34datResult& r) { return serve_whis34dat(a, r); },
                            rec_one),
    serve<proto::Whisascii>([](Request&, WhisasciiArgs& a, WhisasciiResult& r) { return serve_whisascii(a, r); },
                            [](Recorder& rec, const WhisasciiArgs& a) {
                                rec.num("recid", a.recid);
                                rec.num("count", a.count);
                                rec.text("text", a.text.ptr ? a.text.ptr : "", a.text.count);
                            }),
}};

}  // namespace
}  // namespace vq34::srv

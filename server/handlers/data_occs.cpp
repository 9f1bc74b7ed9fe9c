// velquor34d's occurrence procedures: reads, writes, inserts and deletes of
// repeat-area occurrences.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "proto/data_occs.h"
#include "handlers/data_common.h"

namespace vq34::srv {
namespace {

// An occurrence buffer of the values (count = values.size()).
OccBuffer occ_buffer(Scratch& s, int16_t type, const std::vector<Value>& vals) {
    // The bytes live in the scratch's buffer list rather than in the OccBuffer, so b.buf stays
    // valid as long as that scratch entry does.
    OccBuffer b;
    b.type = type;
    size_t es = occ_size(type);
    // The size is the element size times the value count, with room for one element even when the
    // list is empty, plus 16 zeroed spare bytes. For example, 3 values of an 8-byte type take 40
    // bytes, and no values take 24.
    s.bufs.emplace_back(es * (vals.empty() ? 1 : vals.size()) + 16, 0);
    unsigned char* p = s.bufs.back().data();
    // Value i is encoded at offset i times the element size, so the third of three 8-byte values
    // starts at byte 16.
    for (size_t i = 0; i < vals.size(); ++i) to_mem(vals[i], p + i * es, s);
    b.buf = p;
    // The count is the real number of values, so it is 0 for an empty list even though one slot
    // was allocated.
    b.count = u_int(vals.size());
    b.owned = 0;
    return b;
}

// Decodes b.count elements of occ_size(b.type) bytes each; this is the inverse of occ_buffer. A
// null buf yields an empty vector whatever count says.
std::vector<Value> occ_values(const OccBuffer& b) {
    std::vector<Value> out;
    size_t es = occ_size(b.type);
    for (u_int i = 0; b.buf && i < b.count; ++i) out.push_back(from_mem(b.type, static_cast<char*>(b.buf) + i * es));
    return out;
}

// Runs the multi-type check_types on a single type.
ERRBLOCK check_one_type(int16_t type, bool old_proc) { return check_types(&type, 1, old_proc); }

// The text size is recorded only when sizes is set, which the callers use for the extended forms.
void rec_occ(Recorder& rec, const OccArgs& a, bool sizes) {
    rec_range(rec, a.recid, a.ftag, a.first, a.last);
    rec.num("type", a.type);
    if (sizes) rec.num("size", a.text_size);
}

using OH = std::function<Outcome(Request&, OccArgs&, OccResult&)>;

// RDBOCCS (211, 329) and IRDBOCCS (184, 331).
template <class P>
Handler occ_read(bool ex, bool each) {
    // One template serves four procedures. ex selects the extended form, which is gated on version
    // 9 and uses the caller's text size. each selects the per-occurrence form, which also returns
    // one error block per occurrence.
    return serve<P>(
        OH([=](Request&, OccArgs& a, OccResult& r) {
            // The refusal happens before any reply field is set.
            if (ex && version() < 9) return kNoProcedure;
            Scratch& s = scratch();
            std::vector<Value> vals;
            int16_t done = 0;
            // The non-extended forms ignore a.text_size and always read with store::kMaxTextLen.
            int text_size = ex ? a.text_size : store::kMaxTextLen;
            // The older type rule applies to the non-extended forms only.
            ERRBLOCK e = check_one_type(a.type, !ex);
            if (!e.code) {
                if (each) {
                    // A one-element type list and an empty size list are passed, and the store
                    // fills s.ebs with the per-occurrence blocks.
                    e = db().read_occs_each(a.recid, a.ftag, a.first, a.last, {a.type}, text_size, {}, vals, s.ebs,
                                            &done);
                } else {
                    e = db().read_occs(a.recid, a.ftag, a.first, a.last, a.type, text_size, vals, &done);
                }
            }
            // done, type and the error block are answered even when the check or the read failed;
            // done is still 0 in that case.
            r.done.set(done);
            r.type = a.type;
            r.eb.set(e);
            if (each) {
                set_ebs(r.ebs, s);
            }
            // vals is resized to done so that the buffer count matches the reported count; resize
            // pads with default Values if the store returned fewer.
            if (datatype_valid(a.type)) {
                vals.resize(size_t(done));
                r.occ = occ_buffer(s, a.type, vals);
            } else {
                r.occ.type = -4;  // nothing travels
            }
            return kReply;
        }),
        [=](Recorder& rec, const OccArgs& a) {
            // The size is recorded for the extended forms and the option for the per-occurrence
            // forms, mirroring which arguments each form reads.
            rec_occ(rec, a, ex);
            if (each) rec.num("option", a.option);
        });
}

// WDBOCCS (231) and IWDBOCCS (185).
template <class P>
Handler occ_write(bool each) {
    // Checks run in order: type, then range, then conversion. a.last is used only for the range
    // check; the number of values written comes from a.occ.count, starting at a.first.
    auto write = [=](OccArgs& a, int16_t* done, ERRBLOCK* e, Scratch& s) {
        *done = 0;
        *e = check_one_type(a.type, false);
        if (e->code) return;
        // For example, first 5 and last 3 give kArgRange carrying 5 and 3, and the store is not
        // called.
        if (a.last < a.first) {
            *e = err(store::kArgRange, a.first, a.last);
            return;
        }
        std::vector<Value> vals = occ_values(a.occ);
        if (each) *e = db().write_occs_each(a.recid, a.ftag, a.first, vals, s.ebs, done);
        else *e = db().write_occs(a.recid, a.ftag, a.first, vals, done);
    };
    // After the range and type, each incoming element is recorded by its index, read at i times
    // the element size.
    auto rec = [=](Recorder& r, const OccArgs& a) {
        rec_occ(r, a, false);
        if (each) r.num("option", a.option);
        size_t es = occ_size(a.type);
        for (u_int i = 0; a.occ.buf && i < a.occ.count; ++i)
            rec_value(r, int(i), a.type, static_cast<char*>(a.occ.buf) + i * es);
    };
    // IWDBOCCS answers with the per-occurrence blocks too, WDBOCCS with the plain write result.
    using R = typename P::Result;
    // R comes from the protocol type, so the same lambda compiles for a result type with ebs and
    // for one without.
    return serve<P>(std::function<Outcome(Request&, OccArgs&, R&)>([=](Request&, OccArgs& a, R& r) {
                        Scratch& s = scratch();
                        int16_t done = 0;
                        ERRBLOCK e{};
                        write(a, &done, &e, s);
                        r.done.set(done);
                        r.eb.set(e);
                        // if constexpr drops this statement for result types that have no ebs
                        // member, which would otherwise fail to compile.
                        if constexpr (std::is_same_v<R, OccResult>) set_ebs(r.ebs, s);
                        return kReply;
                    }),
                    rec);
}

using XH = std::function<Outcome(Request&, XOccArgs&, XOccResult&)>;

// The types are recorded together with the per-type sizes, and the sizes only when the sizes flag
// is set.
void rec_xocc(Recorder& rec, const XOccArgs& a, bool sizes) {
    rec_range(rec, a.recid, a.ftag, a.first, a.last);
    rec.num("option", a.option);
    rec_types(rec, a.types, a.types.count, a.sizes, a.sizes.count, sizes);
}

// XRDBOCCS (236, 332).
template <class P>
Handler xocc_read(bool ex) {
    // Each occurrence may carry its own type. The reply points at arrays held in the scratch, so
    // the values outlive this lambda.
    return serve<P>(
        XH([=](Request&, XOccArgs& a, XOccResult& r) {
            if (ex && version() < 9) return kNoProcedure;
            Scratch& s = scratch();
            const int n = int(a.types.count);
            // The types are copied into the scratch so that r.values.types can point at them after
            // the handler returns.
            s.types.assign(a.types.ptr, a.types.ptr + n);
            std::vector<Value> vals;
            int16_t done = 0;
            // An empty type list is refused with kArgRange carrying first and last.
            ERRBLOCK e = n > 0 ? check_types(s.types.data(), n, !ex) : err(store::kArgRange, a.first, a.last);
            if (!e.code) {
                std::vector<int16_t> sizes;
                // Only the extended form passes per-type sizes; otherwise the store gets an empty
                // size list.
                if (ex) sizes.assign(a.sizes.ptr, a.sizes.ptr + a.sizes.count);
                e = db().read_occs_each(a.recid, a.ftag, a.first, a.last, s.types, store::kMaxTextLen, sizes, vals,
                                        s.ebs, &done);
            }
            r.done.set(done);
            r.eb.set(e);
            set_ebs(r.ebs, s);
            // One slot is made per occurrence actually read. Each slot is sized by value_slot for
            // that occurrence's type before its value is encoded into it.
            s.ptrs.assign(size_t(done), nullptr);
            for (int i = 0; i < done; ++i) {
                s.ptrs[size_t(i)] = value_slot(s, s.types[size_t(i)]);
                to_mem(vals[size_t(i)], s.ptrs[size_t(i)], s);
            }
            // The answered count is done, not the requested number of types.
            r.values.types = s.types.data();
            r.values.count = done;
            r.values.ptrs = s.ptrs.data();
            r.values.owned = 0;
            return kReply;
        }),
        [=](Recorder& rec, const XOccArgs& a) { rec_xocc(rec, a, ex); });
}

// XWDBOCCS (241).
Handler xocc_write() {
    // One value per type is decoded from a.values.ptrs and written starting at a.first; a.last
    // only appears in the range error.
    return serve<proto::Xwdboccs>(
        XH([](Request&, XOccArgs& a, XOccResult& r) {
            Scratch& s = scratch();
            const int n = int(a.types.count);
            int16_t done = 0;
            ERRBLOCK e = n > 0 ? check_types(a.types.ptr, n, false) : err(store::kArgRange, a.first, a.last);
            if (!e.code) {
                std::vector<Value> vals;
                for (int i = 0; i < n; ++i) vals.push_back(from_mem(a.types.ptr[i], a.values.ptrs[i]));
                e = db().write_occs_each(a.recid, a.ftag, a.first, vals, s.ebs, &done);
            }
            r.done.set(done);
            r.eb.set(e);
            set_ebs(r.ebs, s);
            return kReply;
        }),
        [](Recorder& rec, const XOccArgs& a) {
            rec_xocc(rec, a, false);
            // The values are recorded only when the pointer array is present, one per type.
            for (u_int i = 0; a.values.ptrs && i < a.types.count; ++i)
                rec_value(rec, int(i), a.types.ptr[i], a.values.ptrs[i]);
        });
}

using MH = std::function<Outcome(Request&, MOccArgs&, MOccResult&)>;

// rec_range is not used here because this form carries a list of field tags instead of one.
void rec_mocc(Recorder& rec, const MOccArgs& a, bool sizes) {
    rec.num("recid", a.recid);
    rec.num("count", a.count);
    rec.num("first", a.first);
    rec.num("last", a.last);
    rec.list("ftags", a.ftags.ptr, a.ftags.count);
    rec_types(rec, a.types, a.types.count, a.sizes, a.sizes.count, sizes);
}

// MRDBOCCS (192, 330).
template <class P>
Handler mocc_read(bool ex) {
    // a.count fields are read over the same first..last range, each field with its own tag, type
    // and, in the extended form, size.
    return serve<P>(
        MH([=](Request&, MOccArgs& a, MOccResult& r) {
            if (ex && version() < 9) return kNoProcedure;
            Scratch& s = scratch();
            const int n = a.count;
            std::vector<std::vector<Value>> out;
            int16_t done = 0, failed = 0;
            // The count, tag, type and size arrays are all taken to hold a.count entries.
            ERRBLOCK e = check_types(a.types.ptr, n, !ex);
            if (!e.code) {
                std::vector<int32_t> fts(a.ftags.ptr, a.ftags.ptr + n);
                std::vector<int16_t> types(a.types.ptr, a.types.ptr + n);
                std::vector<int16_t> sizes;
                if (ex) sizes.assign(a.sizes.ptr, a.sizes.ptr + n);
                e = db().read_occs_multi(a.recid, fts, types, sizes, a.first, a.last, out, &done, &failed);
            }
            // The count and the range are echoed back in r.s.
            r.s[0] = a.count;
            r.s[1] = a.first;
            r.s[2] = a.last;
            r.done.set(done);
            // failed goes into field_out.
            r.field_out.set(failed);
            r.eb.set(e);
            // Every field gets its buffer (the reader knows their number);
            // one of a type that is not valid travels empty.
            s.occs.clear();
            // One buffer is pushed per requested field, whatever the outcome. If out holds fewer
            // lists than n, the later fields travel empty; for example, with n 3 and one list,
            // fields 1 and 2 are empty.
            for (int k = 0; k < n; ++k) {
                const bool valid = datatype_valid(a.types.ptr[k]);
                s.occs.push_back(occ_buffer(s, valid ? a.types.ptr[k] : int16_t(-4),
                                            valid && size_t(k) < out.size() ? out[size_t(k)] : std::vector<Value>{}));
            }
            // The reply points into s.occs, which was cleared above so that earlier requests'
            // buffers are not repeated.
            r.nocc = int(s.occs.size());
            r.occs = s.occs.data();
            r.owned = 0;
            return kReply;
        }),
        [=](Recorder& rec, const MOccArgs& a) { rec_mocc(rec, a, ex); });
}

// MWDBOCCS (194).
Handler mocc_write() {
    // Each field's values are decoded from its own occurrence buffer and written starting at
    // a.first.
    return serve<proto::Mwdboccs>(
        MH([](Request&, MOccArgs& a, MOccResult& r) {
            const int n = a.count;
            int16_t done = 0, failed = 0;
            ERRBLOCK e = check_types(a.types.ptr, n, false);
            // The range is checked only after the types pass, so a bad type is reported ahead of a
            // bad range.
            if (!e.code && a.last < a.first) e = err(store::kArgRange, a.first, a.last);
            if (!e.code) {
                std::vector<int32_t> fts(a.ftags.ptr, a.ftags.ptr + n);
                std::vector<std::vector<Value>> vals;
                for (int k = 0; k < n; ++k) vals.push_back(occ_values(a.occs[k]));
                e = db().write_occs_multi(a.recid, fts, a.first, vals, &done, &failed);
            }
            r.done.set(done);
            r.field_out.set(failed);
            r.eb.set(e);
            return kReply;
        }),
        [](Recorder& rec, const MOccArgs& a) { rec_mocc(rec, a, false); });
}

// DELOCCS (257).
Handler deloccs() {
    // first must lie between 1 and last, and last must not exceed store::kMaxOccurrences.
    // Otherwise kArgRange is answered without calling the store; for example, first 0 is refused.
    return serve<proto::Deloccs>(
        std::function<Outcome(Request&, DelOccArgs&, DoneResult&)>([](Request&, DelOccArgs& a, DoneResult& r) {
            int16_t done = 0;
            ERRBLOCK e = (a.first < 1 || a.last < a.first || a.last > store::kMaxOccurrences)
                             ? err(store::kArgRange, a.first, a.last)
                             : db().delete_occs(a.recid, a.ftag, a.first, a.last, &done);
            r.done.set(done);
            r.eb.set(e);
            return kReply;
        }),
        [](Recorder& rec, const DelOccArgs& a) { rec_range(rec, a.recid, a.ftag, a.first, a.last); });
}

// INSOCCS (259): insert B occurrences (at least one) before occurrence A (at
// the end when A is below 1 or past the count) into the repeat area of the
// field, then write value i into field tag i (0: the field itself) of the
// first new occurrence. Outputs: first new occurrence, new count, values written.
Handler insoccs() {
    // The procedure is refused below version 7.
    return serve<proto::Insoccs>(
        std::function<Outcome(Request&, InsOccArgs&, InsOccResult&)>([](Request&, InsOccArgs& a, InsOccResult& r) {
            if (version() < 7) return kNoProcedure;
            const int n = a.n;
            int16_t out3[3] = {0, 0, 0};
            ERRBLOCK e = check_types(a.types.ptr, n, false);
            if (!e.code) {
                // a.longs holds the field tags, one per value, n of them.
                std::vector<int32_t> fts(a.longs.ptr, a.longs.ptr + n);
                std::vector<Value> vals;
                for (int i = 0; i < n; ++i) vals.push_back(from_mem(a.types.ptr[i], a.values.ptrs[i]));
                // The insert count is clamped: b 0 or below becomes 1, and b above
                // store::kMaxOccurrences becomes that maximum.
                int count = a.b < 1 ? 1 : (a.b > store::kMaxOccurrences ? store::kMaxOccurrences : a.b);
                e = db().insert_occs(a.recid, a.ftag, a.a, count, fts, vals, out3);
            }
            // All three outputs are answered, staying 0 when the type check fails.
            for (int k = 0; k < 3; ++k) r.out[k].set(out3[k]);
            r.eb.set(e);
            return kReply;
        }),
        [](Recorder& rec, const InsOccArgs& a) {
            rec.num("recid", a.recid);
            rec.num("ftag", a.ftag);
            rec.num("n", a.n);
            rec.num("a", a.a);
            rec.num("b", a.b);
            rec.list("values", a.longs.ptr, a.longs.count);
            rec.list("types", a.types.ptr, a.types.count);
            // Values are recorded only when both the pointer and type arrays are present, using
            // a.n as the count.
            for (int i = 0; a.values.ptrs && a.types.ptr && i < a.n; ++i)
                rec_value(rec, int(i), a.types.ptr[i], a.values.ptrs[i]);
        });
}

// Each template is instantiated once per protocol variant, and its flags pick the plain or
// extended and the single or per-occurrence behaviour.
Registration g_handlers{{
    occ_read<proto::Rdboccs>(false, false),
    occ_read<proto::RdboccsEx>(true, false),
    occ_read<proto::Irdboccs>(false, true),
    occ_read<proto::IrdboccsEx>(true, true),
    occ_write<proto::Wdboccs>(false),
    occ_write<proto::Iwdboccs>(true),
    xocc_read<proto::Xrdboccs>(false),
    xocc_read<proto::XrdboccsEx>(true),
    xocc_write(),
    mocc_read<proto::Mrdboccs>(false),
    mocc_read<proto::MrdboccsEx>(true),
    mocc_write(),
    deloccs(),
    insoccs(),
}};

}  // namespace
}  // namespace vq34::srv

// velquor34d's field-value procedures: RDBVALS, WDBVALS, MRDBVALS, MWDBVALS,
// RDBDATA (old and new forms), served from the record store.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "proto/data_values.h"
#include "handlers/data_common.h"

namespace vq34::srv {
namespace {

// Each value's text limit: in the extended forms with a sizes list it is the client's size for
// value i, otherwise store::kMaxTextLen.
int16_t max_text(const ValsArgs& a, int i, bool ex) {
    return ex && a.sizes.ptr ? a.sizes.ptr[i] : int16_t(store::kMaxTextLen);
}

// One Ref per value. The pairs forms take the record and tag from each pair; the others use the
// single recid with each ftag.
std::vector<Ref> refs_of(const ValsArgs& a, bool pairs) {
    std::vector<Ref> refs(size_t(a.count));
    for (int i = 0; i < a.count; ++i)
        refs[size_t(i)] = pairs ? Ref{a.pairs.ptr[i].recid, a.pairs.ptr[i].tag} : Ref{a.recid, a.ftags.ptr[i]};
    return refs;
}

// RDBVALS, MRDBVALS, RDBDATA (old and new).
enum class ReadShape { List, ListEx, Ptrs, PtrsEx };

// The extended shapes exist only from protocol version 9; older versions get kNoProcedure.
Outcome serve_read(ValsArgs& a, ValsReadResult& r, bool pairs, ReadShape shape) {
    const bool ex = shape == ReadShape::ListEx || shape == ReadShape::PtrsEx;
    if (ex && version() < 9) return kNoProcedure;
    Scratch& s = scratch();
    const int n = a.count;
    // The types are copied into the scratch because the reply points at them with owned = 0, so
    // they must outlive this call until the reply is coded.
    s.types.assign(a.types.ptr, a.types.ptr + n);
    int16_t done = 0;
    // If the type check fails, nothing is read and done stays 0.
    ERRBLOCK e = check_types(s.types.data(), n, !ex);
    std::vector<Value> vals(static_cast<size_t>(n));
    if (!e.code) {
        std::vector<int16_t> sizes(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            vals[size_t(i)].type = s.types[size_t(i)];
            sizes[size_t(i)] = max_text(a, i, ex);
        }
        e = db().read_list(refs_of(a, pairs), vals, sizes, &done);
    }
    r.done.set(done);
    r.eb.set(e);
    const bool types_ok = e.code != store::kBadType;
    // The old results carry every value (zero past the done count), the new ones the done count.
    const int ncarried = types_ok ? (ex ? done : n) : 0;
    if (shape == ReadShape::List || shape == ReadShape::ListEx) {
        // The List shapes pack the values into one buffer laid out by their types.
        unsigned char* buf = value_buffer(s, s.types.data(), n);
        value_walk(buf, s.types.data(), ncarried, [&](int i, int16_t, void* p) {
            to_mem(carried(vals[size_t(i)], i >= done), p, s);
            return true;
        });
        r.count = int16_t(ncarried);
        r.values.types = s.types.data();
        r.values.count = ncarried;
        r.values.buf = buf;
        r.values.owned = 0;
    } else {
        // The Ptrs shapes give each value its own slot. The pointer array has n entries; those
        // past ncarried stay null.
        s.ptrs.assign(size_t(n), nullptr);
        for (int i = 0; i < ncarried; ++i) {
            s.ptrs[size_t(i)] = value_slot(s, s.types[size_t(i)]);
            to_mem(carried(vals[size_t(i)], i >= done), s.ptrs[size_t(i)], s);
        }
        r.count = int16_t(ncarried);
        r.ptrs.types = s.types.data();
        r.ptrs.count = ncarried;
        r.ptrs.ptrs = s.ptrs.data();
        r.ptrs.owned = 0;
    }
    return kReply;
}

// WDBVALS, MWDBVALS (old and new).
Outcome serve_write(ValsArgs& a, DoneResult& r, bool pairs, bool ex) {
    // The same version gate as serve_read.
    if (ex && version() < 9) return kNoProcedure;
    const int n = a.count;
    int16_t done = 0;
    // If the check fails or n is 0, nothing is written and done is 0.
    ERRBLOCK e = check_types(a.types.ptr, n, false);
    if (!e.code && n > 0) {
        std::vector<Value> vals;
        vals.reserve(size_t(n));
        // Decodes each value from the client's buffer in type order before the write.
        value_walk(a.values.buf, a.types.ptr, n, [&](int, int16_t t, void* p) {
            vals.push_back(from_mem(t, p));
            return true;
        });
        e = db().write_list(refs_of(a, pairs), vals, &done);
    }
    r.done.set(done);
    r.eb.set(e);
    return kReply;
}

// Records the references and types; the last flag says whether sizes belong to the call.
void rec_vals(Recorder& rec, const ValsArgs& a, bool pairs, bool sizes) {
    if (pairs) {
        std::vector<int32_t> ids, tags;
        for (int i = 0; i < a.count; ++i) {
            ids.push_back(a.pairs.ptr[i].recid);
            tags.push_back(a.pairs.ptr[i].tag);
        }
        rec.list("recids", ids.data(), ids.size());
        rec.list("ftags", tags.data(), tags.size());
    } else {
        rec.num("recid", a.recid);
        rec.list("ftags", a.ftags.ptr, size_t(a.count));
    }
    rec.num("count", a.count);
    rec_types(rec, a.types, size_t(a.count), a.sizes, size_t(a.count), sizes);
}

using VH = std::function<Outcome(Request&, ValsArgs&, ValsReadResult&)>;
using WH = std::function<Outcome(Request&, ValsArgs&, DoneResult&)>;

// Binds pairs and shape into both the handler and its recorder; the Ex shapes also record sizes.
template <class P>
Handler read_handler(bool pairs, ReadShape shape) {
    bool sizes = shape == ReadShape::ListEx || shape == ReadShape::PtrsEx;
    return serve<P>(VH([=](Request&, ValsArgs& a, ValsReadResult& r) { return serve_read(a, r, pairs, shape); }),
                    [=](Recorder& rec, const ValsArgs& a) { rec_vals(rec, a, pairs, sizes); });
}

// The writes also record the values written.
template <class P>
Handler write_handler(bool pairs, bool ex) {
    return serve<P>(WH([=](Request&, ValsArgs& a, DoneResult& r) { return serve_write(a, r, pairs, ex); }),
                    [=](Recorder& rec, const ValsArgs& a) {
                        rec_vals(rec, a, pairs, ex);
                        rec_values(rec, a.types.ptr, a.count, a.values.buf);
                    });
}

// Six read and four write procedures; the non-Ex ones use the old shapes.
Registration g_handlers{{
    read_handler<proto::CRdbvals>(false, ReadShape::List),
    read_handler<proto::RdbvalsEx>(false, ReadShape::ListEx),
    read_handler<proto::CMrdbvals>(true, ReadShape::List),
    read_handler<proto::MrdbvalsEx>(true, ReadShape::ListEx),
    read_handler<proto::Rdbdata>(false, ReadShape::Ptrs),
    read_handler<proto::RdbdataEx>(false, ReadShape::PtrsEx),
    write_handler<proto::CWdbvals>(false, false),
    write_handler<proto::WdbvalsEx>(false, true),
    write_handler<proto::CMwdbvals>(true, false),
    write_handler<proto::MwdbvalsEx>(true, true),
}};

}  // namespace
}  // namespace vq34::srv

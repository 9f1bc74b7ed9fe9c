// Record pointers followed backwards, repeat-area counts set directly, and
// the size figures of the store.
#include <mutex>
#include <shared_mutex>

#include "store/store_impl.h"

namespace vq34::store {

// Returns the lowest identifier above `after` (negative values count as 0) of a non-definition
// record that has a pointer field holding `target`. *found stays 0 when there is none. Passing
// each result back as `after` visits every referrer once.
ERRBLOCK Store::next_referrer(int32_t after, int32_t target, int32_t* found) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    *found = 0;
    if (!im.rec(target)) return eb_make(kNoRecord, target);
    for (auto it = im.recs.upper_bound(after < 0 ? 0 : after); it != im.recs.end(); ++it) {
        const Rec& o = it->second;
        const Def* d = im.def_of(o);
        if (!d || o.is_def) continue;
        for (size_t f = 0; f < d->fields.size(); ++f) {
            const Kind k = kind_of(d->fields[f].type);
            if (k != Kind::RecId && k != Kind::RecFt) continue;
            for (const Occ& occ : o.vals[f])
                if (occ.v.i == target) {
                    *found = it->first;
                    return eb_make(kOk);
                }
        }
    }
    return eb_make(kOk);
}

// area is 1-based. Growing appends default occurrences to each field of the area, and shrinking
// drops the last values. A count over kMaxOccurrences gives kAreaFull with the current count. The
// same count returns kOk without touching or committing.
ERRBLOCK Store::set_area_count(int32_t recid, int area, int count) {
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    const Rec* r = im.rec(recid);
    if (!r) return eb_make(kNoRecord, recid);
    if (r->unusable) return eb_make(kUnusable, recid);
    const Def* d = im.def_of(*r);
    if (!d || r->is_def || area < 1 || size_t(area) > d->areas.size()) return eb_make(kNotRepeated, recid, area);
    if (count < 0) return eb_make(kArgRange, count);
    if (count > kMaxOccurrences) return eb_make(kAreaFull, recid, r->area_count[size_t(area - 1)]);
    const AreaDef& ad = d->areas[size_t(area - 1)];
    if (r->area_count[size_t(area - 1)] == count) return eb_make(kOk);
    im.touch(recid);
    // The record is looked up again through the non-const overload to change it.
    Rec& w = *im.rec(recid);
    for (int fi : ad.fields) w.vals[size_t(fi)].resize(size_t(count), im.default_occ(d->fields[size_t(fi)]));
    w.area_count[size_t(area - 1)] = count;
    return im.commit(eb_make(kOk));
}

void Store::size_figures(int32_t out[kSizeFigures]) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    int32_t defs = 0, unusable = 0;
    for (const auto& [id, r] : im.recs) {
        if (r.is_def) ++defs;
        if (r.unusable) ++unusable;
    }
    const int32_t records = int32_t(im.recs.size());
    out[0] = kMaxRecordId;
    out[1] = records;
    out[2] = im.recs.empty() ? 0 : im.recs.rbegin()->first;
    out[3] = defs;
    // Slot 0 of tag_names is unused, so it is subtracted.
    out[4] = int32_t(im.tag_names.size()) - 1;
    out[5] = kMaxShortName;
    out[6] = kMaxLongName;
    out[7] = kMaxOccurrences;
    out[8] = kMaxTextLen;
    out[9] = unusable;
    // For example, with kMaxRecordId 1000 and 5 records: 999 - 4 = 995.
    out[10] = kMaxRecordId - 1 - (records - 1);  // identifiers 2.. that are free
}

}  // namespace vq34::store

// The record store: records, field look-up, values, occurrences and names.
#include "store/store.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "store/store_impl.h"

namespace vq34::store {

// Members not set here stay zero.
ERRBLOCK eb_make(int16_t code, int32_t a1, int32_t a2) {
    ERRBLOCK e{};
    e.code = code;
    e.arg1 = a1;
    e.arg2 = a2;
    return e;
}

// Names are stored and looked up in this upper-case form, so look-ups ignore case. The cast to
// unsigned char keeps bytes above 127 valid for toupper.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Trailing blanks, tabs and NULs (as in a padded fixed-width name) are removed, but only blanks
// and tabs are removed at the front; for example "  PUMP\0\0" gives "PUMP".
std::string_view trim_name(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// ---- Impl -----------------------------------------------------------------------

int64_t Store::Impl::now() const {
    // A clock installed by set_clock replaces the system time, in microseconds since the epoch.
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Leaves only the definition record DefinitionDef, whose def is itself. Slot 0 of tag_names is an
// empty placeholder, so field numbers index the names from 1.
void Store::Impl::reset() {
    audited_ids.clear();
    recs.clear();
    defs.clear();
    names.clear();
    tag_by_name.clear();
    tag_names.assign(1, std::string());
    Rec dd;
    dd.id = kDefinitionDefId;
    dd.sname = "DefinitionDef";
    dd.def = kDefinitionDefId;
    dd.is_def = true;
    defs[kDefinitionDefId] = Def{};
    add_record(std::move(dd));
}

void Store::Impl::add_record(Rec r) {
    // Both the short and the long name map to the id. A name already held by another record is
    // taken over, so the record added last wins.
    if (!r.sname.empty()) names[upper(r.sname)] = r.id;
    if (!r.lname.empty()) names[upper(r.lname)] = r.id;
    int32_t id = r.id;
    recs[id] = std::move(r);
}

const Rec* Store::Impl::rec(int32_t id) const {
    auto it = recs.find(id);
    return it == recs.end() ? nullptr : &it->second;
}
Rec* Store::Impl::rec(int32_t id) {
    auto it = recs.find(id);
    return it == recs.end() ? nullptr : &it->second;
}

const Def* Store::Impl::def_of(const Rec& r) const {
    auto it = defs.find(r.def);
    return it == defs.end() ? nullptr : &it->second;
}

// A blank name and an unknown name both give -1.
int32_t Store::Impl::find_record(std::string_view name) const {
    name = trim_name(name);
    if (name.empty()) return -1;
    auto it = names.find(upper(name));
    return it == names.end() ? -1 : it->second;
}

// Returns 0 when the name is unknown or its number is bad. For example "TEMP 3" gives occurrence
// 3, "TEMP 0" and "TEMP X" give 0, and a plain "TEMP" gives occurrence 0.
int32_t Store::Impl::find_tag(std::string_view name) const {
    name = trim_name(name);
    int occ = 0;
    // "NAME n": an occurrence number after the last blank.
    size_t sp = name.find_last_of(" \t");
    if (sp != std::string_view::npos) {
        std::string_view num = name.substr(sp + 1);
        int v = 0;
        for (char c : num) {
            // Checking v before the next multiplication keeps a long run of digits from
            // overflowing.
            if (c < '0' || c > '9' || v > kMaxOccurrences) return 0;
            v = v * 10 + (c - '0');
        }
        if (v < 1 || v > kMaxOccurrences) return 0;
        occ = v;
        name = trim_name(name.substr(0, sp));
    }
    auto it = tag_by_name.find(upper(name));
    if (it == tag_by_name.end()) return 0;
    return ft_make(it->second, occ);
}

// A non-repeated field (area < 0) always has one occurrence. A repeated field has its area's
// count, which every field of that area shares. The record's definition must exist.
int Store::Impl::occ_count(const Rec& r, int field) const {
    const Def* d = def_of(r);
    int area = d->fields[size_t(field)].area;
    return area < 0 ? 1 : r.area_count[size_t(area)];
}

// With check_occ the occurrence must exist now; for example, with an area count of 2, occurrence 3
// fails. Without check_occ, only an occurrence above 1 on a non-repeated field is rejected.
// Occurrence 0 means 1.
ERRBLOCK Store::Impl::locate(int32_t recid, int32_t ft, const Rec** out, int* field, int* occ, bool check_occ) const {
    const Rec* r = rec(recid);
    if (!r) return eb_make(kNoRecord, recid);
    if (r->unusable) return eb_make(kUnusable, recid);
    const Def* d = def_of(r[0]);
    // Fields of a definition record cannot be addressed here, and ft must be positive.
    if (ft <= 0 || !d || r->is_def) return eb_make(kNoField, recid, ft);
    auto it = d->by_fno.find(ft_field(ft));
    if (it == d->by_fno.end()) return eb_make(kNoField, recid, ft);
    int o = ft_occ(ft);
    if (o == 0) o = 1;
    if (check_occ && o > occ_count(*r, it->second)) return eb_make(kOccRange, recid, o);
    if (!check_occ && d->fields[size_t(it->second)].area < 0 && o != 1) return eb_make(kOccRange, recid, o);
    *out = r;
    *field = it->second;
    *occ = o;
    return eb_make(kOk);
}

// Example "BOILER ROOM PUMP TEMP 2": the first pass looks for a record named "BOILER ROOM PUMP
// TEMP" with field "2". If there is none, the second pass takes "BOILER ROOM PUMP" as the record
// and "TEMP 2" as field and occurrence.
ERRBLOCK Store::Impl::decode_rf(std::string_view text, int32_t* recid, int32_t* ft, int32_t* ft2) const {
    text = trim_name(text);
    // Split into blank-separated words; the record name is everything before
    // the field part (long names may hold blanks).
    std::vector<std::string_view> words;
    std::vector<size_t> starts;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        words.push_back(text.substr(i, j - i));
        starts.push_back(i);
        i = j;
    }
    auto is_number = [](std::string_view w) {
        if (w.empty() || w.size() > 5) return false;
        for (char c : w)
            if (c < '0' || c > '9') return false;
        return true;
    };
    // Try "REC FIELD", "REC FIELD OCC", "REC FIELD FIELD2", from the longest
    // record name down.
    bool record_seen = false;
    // tail < words.size() keeps at least one word for the record name, so text of a single word
    // never matches.
    for (size_t tail = 1; tail <= 2 && tail < words.size(); ++tail) {
        size_t n = words.size() - tail;
        // The prefix ends with the blank before the field word, and find_record trims it away.
        int32_t id = find_record(text.substr(0, starts[n]));
        if (id < 0) continue;
        record_seen = true;
        int32_t tag = 0, tag2 = 0;
        if (tail == 1) {
            tag = find_tag(words[n]);
        } else if (is_number(words[n + 1])) {
            tag = find_tag(text.substr(starts[n]));
        } else {
            tag = find_tag(words[n]);
            tag2 = find_tag(words[n + 1]);
            // Two field names are accepted only when the caller asks for ft2.
            if (!ft2 || tag2 == 0) continue;
        }
        if (tag == 0) continue;
        const Rec* r = nullptr;
        int fi = 0, oc = 0;
        // The occurrence need not exist yet, but the field must belong to the record's definition.
        // Once a record matches, a field error is returned at once, without trying a shorter
        // record name.
        ERRBLOCK e = locate(id, tag, &r, &fi, &oc, false);
        if (e.code) return e;
        *recid = id;
        *ft = tag;
        if (ft2) *ft2 = tag2;
        return eb_make(kOk);
    }
    (void)record_seen;
    return eb_make(kNameNotFound);
}

// Every new occurrence starts as a default Occ, whatever the field's definition.
Occ Store::Impl::default_occ(const FieldDef&) const { return Occ{}; }

// ---- Store ---------------------------------------------------------------------------

Store::Store() : impl_(std::make_unique<Impl>()) { impl_->reset(); }
Store::~Store() = default;

void Store::set_clock(std::function<int64_t()> now_us) {
    // An exclusive lock is needed because now() reads clock.
    std::unique_lock lk(impl_->mu);
    impl_->clock = std::move(now_us);
}

ERRBLOCK Store::Impl::locate_field(int32_t recid, int32_t ft, const Rec** r, int* field) const {
    int occ = 0;
    // Any occurrence part of ft is dropped, so only the field itself is checked.
    return locate(recid, ft_make(ft_field(ft), 0), r, field, &occ, false);
}

// Only repeated fields pass. For another field, *r and *d are filled but kNotRepeated is returned.
ERRBLOCK Store::Impl::locate_area(int32_t recid, int32_t ft, const Rec** r, const Def** d, int* area) const {
    int field = 0;
    ERRBLOCK e = locate_field(recid, ft, r, &field);
    if (e.code) return e;
    *d = def_of(**r);
    *area = (*d)->fields[size_t(field)].area;
    if (*area < 0) return eb_make(kNotRepeated, recid, ft);
    return e;
}

ERRBLOCK Store::Impl::read_ref(int32_t recid, int32_t ft, Value& v, int text_size) const {
    const Rec* r = nullptr;
    int field = 0, occ = 0;
    ERRBLOCK e = locate(recid, ft, &r, &field, &occ);
    if (e.code) return e;
    return read_one(*r, field, occ, v, text_size);
}

ERRBLOCK Store::Impl::write_ref(int32_t recid, int32_t ft, const Value& v) {
    const Rec* r = nullptr;
    int field = 0, occ = 0;
    ERRBLOCK e = locate(recid, ft, &r, &field, &occ);
    if (e.code) return e;
    // locate yields a const record, so the record is fetched again through the non-const rec() for
    // writing.
    return write_one(*rec(recid), field, occ, v);
}

ERRBLOCK Store::read(const Ref& r, Value& v, int text_size) const {
    // A shared lock lets many reads run at once. Every writer takes the lock exclusively.
    std::shared_lock lk(impl_->mu);
    return impl_->read_ref(r.recid, r.ft, v, text_size);
}

ERRBLOCK Store::write(const Ref& r, const Value& v) {
    std::unique_lock lk(impl_->mu);
    // Every writing method passes its result, success or error, through commit while it still
    // holds the lock.
    return impl_->commit(impl_->write_ref(r.recid, r.ft, v));
}

// Stops at the first failing ref; *done counts the refs read before it. vals must already be at
// least as long as refs. A missing text size means kMaxTextLen.
ERRBLOCK Store::read_list(const std::vector<Ref>& refs, std::vector<Value>& vals,
                          const std::vector<int16_t>& text_sizes, int16_t* done) const {
    std::shared_lock lk(impl_->mu);
    *done = 0;
    if (vals.size() < refs.size()) return eb_make(kArgRange);
    for (size_t k = 0; k < refs.size(); ++k) {
        const int ts = k < text_sizes.size() ? text_sizes[k] : kMaxTextLen;
        ERRBLOCK e = impl_->read_ref(refs[k].recid, refs[k].ft, vals[k], ts);
        if (e.code) return e;
        *done = int16_t(k + 1);
    }
    return eb_make(kOk);
}

// Refs written before a failure are not undone here; *done tells the caller how many succeeded.
ERRBLOCK Store::write_list(const std::vector<Ref>& refs, const std::vector<Value>& vals, int16_t* done) {
    std::unique_lock lk(impl_->mu);
    *done = 0;
    if (vals.size() < refs.size()) return impl_->commit(eb_make(kArgRange));
    for (size_t k = 0; k < refs.size(); ++k) {
        ERRBLOCK e = impl_->write_ref(refs[k].recid, refs[k].ft, vals[k]);
        if (e.code) return impl_->commit(e);
        *done = int16_t(k + 1);
    }
    return impl_->commit(eb_make(kOk));
}

// ---- occurrences -------------------------------------------------------------------

namespace {
// Occurrences count from 1 and the range is inclusive. For example, first 0 or last < first gives
// kArgRange with both numbers.
ERRBLOCK check_range(int first, int last) {
    if (first < 1 || last < first || last > kMaxOccurrences) return eb_make(kArgRange, first, last);
    return eb_make(kOk);
}
}  // namespace

// Stops at the first occurrence past the count. For example, with 3 occurrences, first 2 and last
// 5 read 2 and 3, then return kOccRange for 4 with *done = 2.
ERRBLOCK Store::read_occs(int32_t recid, int32_t ft, int first, int last, int16_t type, int text_size,
                          std::vector<Value>& out, int16_t* done) const {
    std::shared_lock lk(impl_->mu);
    *done = 0;
    out.clear();
    ERRBLOCK e = check_range(first, last);
    if (e.code) return e;
    const Rec* r = nullptr;
    int field = 0;
    e = impl_->locate_field(recid, ft, &r, &field);
    if (e.code) return e;
    // The field is checked before the type, so a bad field is reported first.
    if (!type_valid(type)) return eb_make(kBadType, type);
    int count = impl_->occ_count(*r, field);
    for (int o = first; o <= last; ++o) {
        if (o > count) return eb_make(kOccRange, recid, o);
        Value v;
        v.type = type;
        e = impl_->read_one(*r, field, o, v, text_size);
        if (e.code) return e;
        out.push_back(std::move(v));
        ++*done;
    }
    return eb_make(kOk);
}

// The whole range must already exist before anything is written; the error carries count+1, the
// first missing occurrence. This never grows the area. An empty vals gives kArgRange(first,
// first-1).
ERRBLOCK Store::write_occs(int32_t recid, int32_t ft, int first, const std::vector<Value>& vals, int16_t* done) {
    std::unique_lock lk(impl_->mu);
    *done = 0;
    if (vals.empty()) return impl_->commit(eb_make(kArgRange, first, first - 1));
    int last = first + int(vals.size()) - 1;
    ERRBLOCK e = check_range(first, last);
    if (e.code) return impl_->commit(e);
    const Rec* r = nullptr;
    int field = 0;
    e = impl_->locate_field(recid, ft, &r, &field);
    if (e.code) return impl_->commit(e);
    if (last > impl_->occ_count(*r, field)) return impl_->commit(eb_make(kOccRange, recid, impl_->occ_count(*r, field) + 1));
    Rec& w = *impl_->rec(recid);
    for (size_t k = 0; k < vals.size(); ++k) {
        e = impl_->write_one(w, field, first + int(k), vals[k]);
        if (e.code) return impl_->commit(e);
        ++*done;
    }
    return impl_->commit(eb_make(kOk));
}

// Every occurrence is tried, and each gets its own ERRBLOCK; the first failure is returned. A
// single type applies to all occurrences, and missing types become 0.
ERRBLOCK Store::read_occs_each(int32_t recid, int32_t ft, int first, int last, const std::vector<int16_t>& types,
                               int text_size, const std::vector<int16_t>& text_sizes, std::vector<Value>& out,
                               std::vector<ERRBLOCK>& ebs, int16_t* done) const {
    std::shared_lock lk(impl_->mu);
    *done = 0;
    out.clear();
    ebs.clear();
    ERRBLOCK e = check_range(first, last);
    if (e.code) return e;
    if (types.empty()) return eb_make(kArgRange);
    const Rec* r = nullptr;
    int field = 0;
    e = impl_->locate_field(recid, ft, &r, &field);
    if (e.code) return e;
    int count = impl_->occ_count(*r, field);
    ERRBLOCK first_fail = eb_make(kOk);
    for (int o = first; o <= last; ++o) {
        size_t k = size_t(o - first);
        Value v;
        v.type = types.size() == 1 ? types[0] : (k < types.size() ? types[k] : int16_t(0));
        int ts = k < text_sizes.size() ? text_sizes[k] : text_size;
        // A failed occurrence keeps only its requested type, and *done counts it too.
        ERRBLOCK oe = o > count ? eb_make(kOccRange, recid, o) : impl_->read_one(*r, field, o, v, ts);
        if (oe.code) {
            int16_t t = v.type;
            v = Value{};
            v.type = t;
            if (!first_fail.code) first_fail = oe;
        }
        out.push_back(std::move(v));
        ebs.push_back(oe);
        ++*done;
    }
    return first_fail;
}

// Unlike write_occs, each occurrence is tried. One past the count gets kOccRange, while the others
// are still written. *done counts only the successes.
ERRBLOCK Store::write_occs_each(int32_t recid, int32_t ft, int first, const std::vector<Value>& vals,
                                std::vector<ERRBLOCK>& ebs, int16_t* done) {
    std::unique_lock lk(impl_->mu);
    *done = 0;
    ebs.clear();
    if (vals.empty()) return impl_->commit(eb_make(kArgRange, first, first - 1));
    ERRBLOCK e = check_range(first, first + int(vals.size()) - 1);
    if (e.code) return impl_->commit(e);
    const Rec* r = nullptr;
    int field = 0;
    e = impl_->locate_field(recid, ft, &r, &field);
    if (e.code) return impl_->commit(e);
    int count = impl_->occ_count(*r, field);
    Rec& w = *impl_->rec(recid);
    ERRBLOCK first_fail = eb_make(kOk);
    for (size_t k = 0; k < vals.size(); ++k) {
        int o = first + int(k);
        ERRBLOCK oe = o > count ? eb_make(kOccRange, recid, o) : impl_->write_one(w, field, o, vals[k]);
        if (oe.code && !first_fail.code) first_fail = oe;
        if (!oe.code) ++*done;
        ebs.push_back(oe);
    }
    return impl_->commit(first_fail);
}

// Uses the same range for every field and stops at the first field that fails, with *failed as its
// 1-based index. out[k] for that field may hold a partial list, and *done counts the complete
// fields.
ERRBLOCK Store::read_occs_multi(int32_t recid, const std::vector<int32_t>& fts, const std::vector<int16_t>& types,
                                const std::vector<int16_t>& text_sizes, int first, int last,
                                std::vector<std::vector<Value>>& out, int16_t* done, int16_t* failed) const {
    std::shared_lock lk(impl_->mu);
    *done = 0;
    *failed = 0;
    out.assign(fts.size(), {});
    if (fts.empty() || types.size() < fts.size()) return eb_make(kArgRange);
    ERRBLOCK e = check_range(first, last);
    if (e.code) return e;
    for (size_t k = 0; k < fts.size(); ++k) {
        const Rec* r = nullptr;
        int field = 0;
        e = impl_->locate_field(recid, fts[k], &r, &field);
        int count = e.code ? 0 : impl_->occ_count(*r, field);
        int ts = k < text_sizes.size() ? text_sizes[k] : kMaxTextLen;
        for (int o = first; !e.code && o <= last; ++o) {
            if (o > count) {
                e = eb_make(kOccRange, recid, o);
                break;
            }
            Value v;
            v.type = types[k];
            e = impl_->read_one(*r, field, o, v, ts);
            if (!e.code) out[k].push_back(std::move(v));
        }
        if (e.code) {
            *failed = int16_t(k + 1);
            return e;
        }
        ++*done;
    }
    return eb_make(kOk);
}

// Two passes: every field and range is checked first, so a bad field or range writes nothing. A
// failing write_one in the second pass still leaves the earlier writes in place. Each field may
// have its own number of values.
ERRBLOCK Store::write_occs_multi(int32_t recid, const std::vector<int32_t>& fts, int first,
                                 const std::vector<std::vector<Value>>& vals, int16_t* done, int16_t* failed) {
    std::unique_lock lk(impl_->mu);
    *done = 0;
    *failed = 0;
    if (fts.empty() || vals.size() < fts.size()) return impl_->commit(eb_make(kArgRange));
    // Check every field and range before writing anything.
    std::vector<int> fields(fts.size());
    for (size_t k = 0; k < fts.size(); ++k) {
        const Rec* r = nullptr;
        ERRBLOCK e = impl_->locate_field(recid, fts[k], &r, &fields[k]);
        if (!e.code && vals[k].empty()) e = eb_make(kArgRange);
        if (!e.code) e = check_range(first, first + int(vals[k].size()) - 1);
        if (!e.code) {
            int count = impl_->occ_count(*r, fields[k]);
            if (first + int(vals[k].size()) - 1 > count) e = eb_make(kOccRange, recid, count + 1);
        }
        if (e.code) {
            *failed = int16_t(k + 1);
            return impl_->commit(e);
        }
    }
    Rec& w = *impl_->rec(recid);
    for (size_t k = 0; k < fts.size(); ++k) {
        for (size_t j = 0; j < vals[k].size(); ++j) {
            ERRBLOCK e = impl_->write_one(w, fields[k], first + int(j), vals[k][j]);
            if (e.code) {
                *failed = int16_t(k + 1);
                return impl_->commit(e);
            }
        }
        ++*done;
    }
    return impl_->commit(eb_make(kOk));
}

ERRBLOCK Store::insert_occs(int32_t recid, int32_t ft, int before, int count, const std::vector<int32_t>& fts,
                            const std::vector<Value>& vals, int16_t out3[3]) {
    std::unique_lock lk(impl_->mu);
    out3[0] = out3[1] = out3[2] = 0;
    const Rec* r = nullptr;
    const Def* d = nullptr;
    int area = 0;
    ERRBLOCK e = impl_->locate_area(recid, ft, &r, &d, &area);
    if (e.code) return impl_->commit(e);
    if (count < 1) count = 1;
    int have = r->area_count[size_t(area)];
    if (have + count > kMaxOccurrences) return impl_->commit(eb_make(kAreaFull, recid, have));
    if (before < 1 || before > have) before = have + 1;
    // Work on a copy so that a failing value leaves the record as it was.
    Rec copy = *r;
    for (int fi : d->areas[size_t(area)].fields) {
        auto& occs = copy.vals[size_t(fi)];
        // Every field of the area gets the same new occurrences, so its vector stays as long as
        // area_count.
        occs.insert(occs.begin() + (before - 1), size_t(count), impl_->default_occ(d->fields[size_t(fi)]));
    }
    copy.area_count[size_t(area)] = have + count;
    int written = 0;
    for (size_t k = 0; k < vals.size(); ++k) {
        int32_t tag = (k < fts.size() && fts[k] > 0) ? fts[k] : ft;
        auto it = d->by_fno.find(ft_field(tag));
        if (it == d->by_fno.end()) return impl_->commit(eb_make(kNoField, recid, tag));
        // A value may only go to a field of the same area.
        if (d->fields[size_t(it->second)].area != area) return impl_->commit(eb_make(kNotRepeated, recid, tag));
        e = impl_->write_one(copy, it->second, before, vals[k]);
        if (e.code) return impl_->commit(e);
        ++written;
    }
    // touch runs only once every value has succeeded, just before the record is replaced.
    impl_->touch(recid);
    *impl_->rec(recid) = std::move(copy);
    out3[0] = int16_t(before);
    out3[1] = int16_t(have + count);
    out3[2] = int16_t(written);
    return impl_->commit(eb_make(kOk));
}

// Removes occurrences first..last from every field of the area. The error names the first missing
// occurrence, but no lower than first; for example, with have 3, first 2 and last 5 the error is
// occurrence 4.
ERRBLOCK Store::delete_occs(int32_t recid, int32_t ft, int first, int last, int16_t* done) {
    std::unique_lock lk(impl_->mu);
    *done = 0;
    const Rec* r = nullptr;
    const Def* d = nullptr;
    int area = 0;
    ERRBLOCK e = impl_->locate_area(recid, ft, &r, &d, &area);
    if (e.code) return impl_->commit(e);
    e = check_range(first, last);
    if (e.code) return impl_->commit(e);
    int have = r->area_count[size_t(area)];
    if (last > have) return impl_->commit(eb_make(kOccRange, recid, have + 1 > first ? have + 1 : first));
    impl_->touch(recid);
    Rec& w = *impl_->rec(recid);
    for (int fi : d->areas[size_t(area)].fields) {
        auto& occs = w.vals[size_t(fi)];
        // Occurrence n sits at index n-1, so this erases the 1-based range first..last.
        occs.erase(occs.begin() + (first - 1), occs.begin() + last);
    }
    w.area_count[size_t(area)] = have - (last - first + 1);
    *done = int16_t(last - first + 1);
    return impl_->commit(eb_make(kOk));
}

// *count is left untouched on error.
ERRBLOCK Store::occurrence_count(int32_t recid, int32_t ft, int* count) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = nullptr;
    int field = 0;
    ERRBLOCK e = impl_->locate_field(recid, ft, &r, &field);
    if (e.code) return e;
    *count = impl_->occ_count(*r, field);
    return e;
}

// ---- names ----------------------------------------------------------------------------

int32_t Store::find_record(std::string_view name) const {
    std::shared_lock lk(impl_->mu);
    return impl_->find_record(name);
}

int32_t Store::find_field_tag(std::string_view name) const {
    std::shared_lock lk(impl_->mu);
    return impl_->find_tag(name);
}

ERRBLOCK Store::decode_record_field(std::string_view text, int32_t* recid, int32_t* ft, int32_t* ft2) const {
    std::shared_lock lk(impl_->mu);
    return impl_->decode_rf(text, recid, ft, ft2);
}

bool Store::record_names(int32_t recid, std::string* s, std::string* l) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = impl_->rec(recid);
    if (!r) return false;
    if (s) *s = r->sname;
    // Without a long name, the short name is reported for both.
    if (l) *l = r->lname.empty() ? r->sname : r->lname;
    return true;
}

std::string Store::field_tag_name(int32_t ft) const {
    std::shared_lock lk(impl_->mu);
    int fno = ft_field(ft);
    // The field part of ft indexes tag_names. Slot 0, a non-positive ft or an unknown number gives
    // an empty string.
    if (ft <= 0 || fno <= 0 || fno >= int(impl_->tag_names.size())) return {};
    return impl_->tag_names[size_t(fno)];
}

ERRBLOCK Store::check_field(int32_t recid, int32_t ft) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = nullptr;
    int field = 0, oc = 0;
    return impl_->locate(recid, ft, &r, &field, &oc);
}

int32_t Store::definition_of(int32_t recid) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = impl_->rec(recid);
    // 0 means no such record.
    return r ? r->def : 0;
}

int32_t Store::max_record_id() const {
    std::shared_lock lk(impl_->mu);
    // recs is ordered by id, so its last key is the highest id; 0 only if the map is empty.
    return impl_->recs.empty() ? 0 : impl_->recs.rbegin()->first;
}

bool Store::record_exists(int32_t recid) const {
    std::shared_lock lk(impl_->mu);
    return impl_->rec(recid) != nullptr;
}

size_t Store::record_count() const {
    std::shared_lock lk(impl_->mu);
    return impl_->recs.size();
}

// For a definition record, lists the fields it defines, each with its area's initial count. For
// any other record, lists its definition's fields with their current counts. Each ft has
// occurrence 0.
ERRBLOCK Store::fields_of(int32_t recid, std::vector<FieldInfo>& out) const {
    std::shared_lock lk(impl_->mu);
    out.clear();
    const Rec* r = impl_->rec(recid);
    if (!r) return eb_make(kNoRecord, recid);
    const Def* d = r->is_def ? &impl_->defs.at(recid) : impl_->def_of(*r);
    for (size_t k = 0; k < d->fields.size(); ++k) {
        const FieldDef& f = d->fields[k];
        FieldInfo fi;
        fi.ft = ft_make(f.fno, 0);
        fi.name = f.name;
        fi.type = f.type;
        fi.repeated = f.area >= 0;
        fi.history = f.history;
        if (fi.repeated) fi.area = d->areas[size_t(f.area)].name;
        if (r->is_def) fi.occurrences = int16_t(f.area < 0 ? 1 : d->areas[size_t(f.area)].initial);
        else fi.occurrences = int16_t(impl_->occ_count(*r, int(k)));
        out.push_back(std::move(fi));
    }
    return eb_make(kOk);
}

ERRBLOCK Store::change_record_id(int32_t from, int32_t to) {
    ERRBLOCK e;
    // The listener is copied under the lock but called after the lock is released, so it can call
    // back into the store. It runs only after a real, successful move.
    std::function<void(int32_t, int32_t)> moved;
    {
        std::unique_lock lk(impl_->mu);
        e = impl_->commit(impl_->change_id(from, to));
        if (!e.code && from != to) moved = impl_->on_move;
    }
    if (moved) moved(from, to);
    return e;
}

// DefinitionDef's id cannot change, and the new id must lie in 1..kMaxRecordId and be free. Moving
// to the same id succeeds and changes nothing.
ERRBLOCK Store::Impl::change_id(int32_t from, int32_t to) {
    Rec* r = rec(from);
    if (!r) return eb_make(kNoRecord, from);
    if (from == kDefinitionDefId) return eb_make(kArgRange, from, to);
    if (to < 1 || to > kMaxRecordId) return eb_make(kArgRange, from, to);
    if (to == from) return eb_make(kOk);
    if (rec(to)) return eb_make(kIdInUse, to);
    touch_all();
    r = rec(from);
    Rec moved = std::move(*r);
    // Re-adding the record points both its names at the new id.
    recs.erase(from);
    moved.id = to;
    if (moved.is_def) {
        // Moving a definition re-keys its Def entry and repoints every record built on it,
        // including the definition itself if it names its own id.
        auto node = defs.extract(from);
        node.key() = to;
        defs.insert(std::move(node));
        for (auto& [id, other] : recs)
            if (other.def == from) other.def = to;
        if (moved.def == from) moved.def = to;
    }
    add_record(std::move(moved));
    // Record-pointer values follow the record.
    for (auto& [id, other] : recs) {
        const Def* d = def_of(other);
        if (!d || other.is_def) continue;
        for (size_t k = 0; k < d->fields.size(); ++k) {
            Kind kd = kind_of(d->fields[k].type);
            if (kd != Kind::RecId && kd != Kind::RecFt) continue;
            for (Occ& o : other.vals[k])
                if (o.v.i == from) o.v.i = to;
        }
    }
    move_folder(from, to);
    return eb_make(kOk);
}

// ---- for the history store ---------------------------------------------------------

ERRBLOCK Store::history_field(int32_t recid, int32_t ft, FieldInfo* out) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = nullptr;
    int field = 0;
    ERRBLOCK e = impl_->locate_field(recid, ft, &r, &field);
    if (e.code) return e;
    const FieldDef& f = impl_->def_of(*r)->fields[size_t(field)];
    if (!f.history) return eb_make(kHisNoHistory, recid, ft);
    if (out) {
        out->ft = ft_make(f.fno, 0);
        out->name = f.name;
        out->type = f.type;
        out->occurrences = 1;
        out->repeated = false;
        out->area.clear();
        out->history = true;
    }
    return e;
}

// fields_of and definition_of each take their own lock; this method holds none. A definition
// record yields an empty list.
ERRBLOCK Store::history_fields(int32_t recid, std::vector<FieldInfo>& out) const {
    std::vector<FieldInfo> all;
    ERRBLOCK e = fields_of(recid, all);
    out.clear();
    if (e.code) return e;
    if (definition_of(recid) == kDefinitionDefId) return e;  // a definition keeps no history
    for (FieldInfo& f : all)
        if (f.history) out.push_back(std::move(f));
    return e;
}

// Each value goes through the field's cell form and back, so it returns as the field would store
// it, with text capped at the field's cap. Values are converted in place; a failure stops the
// loop, leaving the earlier ones converted and counted in *done.
ERRBLOCK Store::to_field_type(int32_t recid, int32_t ft, std::vector<Value>& vals, size_t* done) const {
    std::shared_lock lk(impl_->mu);
    *done = 0;
    const Rec* r = nullptr;
    int field = 0;
    ERRBLOCK e = impl_->locate_field(recid, ft, &r, &field);
    if (e.code) return e;
    const FieldDef& f = impl_->def_of(*r)->fields[size_t(field)];
    for (Value& v : vals) {
        Scalar sc;
        e = impl_->value_to_scalar(v, sc);
        Cell c;
        if (!e.code) e = impl_->scalar_to_cell(sc, f, c);
        if (!e.code) e = impl_->cell_to_scalar(c, f, sc);
        Value n;
        n.type = f.type;
        if (!e.code) e = impl_->scalar_to_value(sc, f.type, n, f.cap > 0 ? f.cap : kMaxTextLen);
        if (e.code) return e;
        v = std::move(n);
        ++*done;
    }
    return e;
}

// Each value is turned into a scalar and then into a Value of the requested type. The first
// failure stops the loop; out and *done hold what was converted before it.
ERRBLOCK Store::convert_values(const std::vector<Value>& in, int16_t type, int text_size, std::vector<Value>& out,
                               size_t* done) const {
    std::shared_lock lk(impl_->mu);
    *done = 0;
    out.clear();
    out.reserve(in.size());
    if (!type_valid(type)) return eb_make(kBadType, type);
    for (const Value& v : in) {
        Scalar sc;
        ERRBLOCK e = impl_->value_to_scalar(v, sc);
        Value o;
        o.type = type;
        if (!e.code) e = impl_->scalar_to_value(sc, v.type, o, text_size);
        if (e.code) return e;
        out.push_back(std::move(o));
        ++*done;
    }
    return eb_make(kOk);
}

void Store::set_move_listener(std::function<void(int32_t, int32_t)> fn) {
    // Replaced under the exclusive lock; change_record_id reads it under the same lock.
    std::unique_lock lk(impl_->mu);
    impl_->on_move = std::move(fn);
}

}  // namespace vq34::store

// Lists and walks of the record store, folders and audit times.
//
// Orders: number order is the identifier map; name order is the name map
// (upper-cased names), visiting only the entry of each record's short name.
// A walk goes on strictly after its cursor, so records created or deleted
// elsewhere between two pages never move the records that stay: each of
// them is listed once.
#include <algorithm>
#include <cctype>
#include <mutex>

#include "store/store_impl.h"

namespace vq34::store {

namespace {

// Remembered name positions (see CursorMemo); the oldest are forgotten.
constexpr size_t kMemoSize = 65536;

// Keeps at most kMemoSize identifiers in a ring. Once the ring is full, each new entry overwrites
// the oldest slot and forgets that slot's key, unless it is the same identifier. The key of `id`
// is always replaced.
void memo_put(Store::Impl::CursorMemo& m, int32_t id, const std::string& key) {
    std::lock_guard lk(m.mu);
    if (m.ring.size() < kMemoSize) {
        m.ring.push_back(id);
    } else {
        const int32_t old = m.ring[m.next];
        m.ring[m.next] = id;
        m.next = (m.next + 1) % kMemoSize;
        if (old != id) m.keys.erase(old);
    }
    m.keys[id] = key;
}

bool memo_get(Store::Impl::CursorMemo& m, int32_t id, std::string* key) {
    std::lock_guard lk(m.mu);
    auto it = m.keys.find(id);
    if (it == m.keys.end()) return false;
    *key = it->second;
    return true;
}

// Where a walk starts: after a record number, or after a name key.
struct Start {
    bool given = false;
    int32_t id = 0;
    std::string key;
};

// Visits the records after `s` in the query's order until f returns false.
template <class F>
void walk(const Store::Impl& im, const ListQuery& q, const Start& s, F&& f) {
    if (!q.by_name) {
        if (!q.backwards) {
            for (auto it = s.given ? im.recs.upper_bound(s.id) : im.recs.begin(); it != im.recs.end(); ++it)
                if (!f(it->second)) return;
        } else {
            auto it = s.given ? im.recs.lower_bound(s.id) : im.recs.end();
            while (it != im.recs.begin())
                if (!f((--it)->second)) return;
        }
        return;
    }
    auto visit = [&](const std::pair<const std::string, int32_t>& e) {
        const Rec* r = im.rec(e.second);
        // The names map also holds long names. An entry is visited only when it equals its
        // record's current upper-cased short name, so each record is seen at most once.
        if (!r || upper(r->sname) != e.first) return true;  // a long name's entry
        return f(*r);
    };
    if (!q.backwards) {
        for (auto it = s.given ? im.names.upper_bound(s.key) : im.names.begin(); it != im.names.end(); ++it)
            if (!visit(*it)) return;
    } else {
        auto it = s.given ? im.names.lower_bound(s.key) : im.names.end();
        while (it != im.names.begin())
            if (!visit(*--it)) return;
    }
}

uint8_t flags_of(const Rec& r) {
    uint8_t f = 0;
    if (r.is_def) f |= kFlagDefinition;
    if (r.unusable) f |= kFlagUnusable;
    if (r.folder > 0) f |= kFlagFiled;
    if (!r.links.empty()) f |= kFlagLinked;
    return f;
}

// Mode 1 counts only the folder a record is filed in, mode 2 only its links, and any other mode
// both. The root holds records filed nowhere or in a folder record that no longer exists. Links
// never place a record at the root, so mode 2 never matches there.
bool in_folder(const Store::Impl& im, const Rec& r, int32_t folder, int mode) {
    if (folder == 0 || folder == kRootFolderId) return mode != 2 && (r.folder == 0 || !im.rec(r.folder));
    if (mode != 2 && r.folder == folder) return true;
    return mode != 1 && std::find(r.links.begin(), r.links.end(), folder) != r.links.end();
}

// A definition record yields its own fields; an instance yields its definition's fields.
const Def* fields_def(const Store::Impl& im, const Rec& r) {
    if (r.is_def) {
        auto it = im.defs.find(r.id);
        return it == im.defs.end() ? nullptr : &it->second;
    }
    return im.def_of(r);
}

bool has_field(const Store::Impl& im, const Rec& r, int32_t ft) {
    const Def* d = fields_def(im, r);
    return d && d->by_fno.count(ft_field(ft));
}

// Returns the tag, without occurrence, of the first pointer field that holds `target`. A positive
// ft limits the search to that field number. It returns 0 for definition records, a non-positive
// target, or no match.
int32_t pointer_field(const Store::Impl& im, const Rec& r, int32_t target, int32_t ft) {
    const Def* d = r.is_def ? nullptr : im.def_of(r);
    if (!d || target <= 0) return 0;
    for (size_t k = 0; k < d->fields.size() && k < r.vals.size(); ++k) {
        const FieldDef& f = d->fields[k];
        const Kind kd = kind_of(f.type);
        if (kd != Kind::RecId && kd != Kind::RecFt) continue;
        if (ft > 0 && ft_field(ft) != f.fno) continue;
        for (const Occ& o : r.vals[k])
            if (o.v.i == target) return ft_make(f.fno, 0);
    }
    return 0;
}

// Locates the criterion's tag on the record, with the occurrence checked, and reads the value as
// text. Trailing blanks are dropped before the wildcard match. A field the record lacks, or a
// value that cannot be read, is no match.
bool field_text_matches(const Store::Impl& im, const Rec& r, const Criterion& c) {
    const Rec* rr = nullptr;
    int field = 0, occ = 0;
    if (im.locate(r.id, c.ft, &rr, &field, &occ).code) return false;
    Value v;
    v.type = -22;
    if (im.read_one(*rr, field, occ, v, kMaxTextLen).code) return false;
    std::string t = v.text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return name_matches(c.pattern, t);
}

// Whole seconds of the audit time, or 0 when the record was never changed.
int32_t audit_seconds(const Rec& r) { return r.audited == kNoTime ? 0 : int32_t(r.audited / 1000000); }

// A record passes only when every given condition holds. For a positive q.definition,
// DefinitionDef selects the definition records other than itself, and any other definition selects
// its instances.
bool passes(const Store::Impl& im, const Rec& r, const ListQuery& q) {
    // The records of DefinitionDef are the definition records (itself not among them).
    if (q.definition > 0 && (r.def != q.definition || r.id == kDefinitionDefId ||
                             (r.is_def && q.definition != kDefinitionDefId)))
        return false;
    if (q.definitions && !r.is_def) return false;
    if (q.instances && r.is_def) return false;
    if (q.with_field > 0 && !has_field(im, r, q.with_field)) return false;
    if (q.folder >= 0 && !in_folder(im, r, q.folder, q.folder_mode)) return false;
    if (q.refers_to > 0 && !pointer_field(im, r, q.refers_to, q.refer_field)) return false;
    if (q.usable == 1 && r.unusable) return false;
    if (q.usable == 2 && !r.unusable) return false;
    // Compared in whole seconds, so a change within the same second as changed_since passes.
    if (q.changed_since > 0 && audit_seconds(r) < q.changed_since) return false;
    // Every requested flag bit must be set; other bits are ignored.
    if ((flags_of(r) & q.flags) != q.flags) return false;
    if (!q.pattern.empty() && !name_matches(q.pattern, r.sname) &&
        !(r.lname.size() && name_matches(q.pattern, r.lname)))
        return false;
    for (const Criterion& c : q.criteria) {
        switch (c.op) {
        case 1:
            if (!name_matches(c.pattern, r.sname) && !(r.lname.size() && name_matches(c.pattern, r.lname)))
                return false;
            break;
        case 2:
            if (!field_text_matches(im, r, c)) return false;
            break;
        case 3:
            if (!has_field(im, r, c.ft)) return false;
            break;
        // An unknown operator makes every record fail.
        default: return false;
        }
    }
    return true;
}

// The start of a walk after `cursor`; false for a name-order cursor that
// names no record and was never handed out.
bool start_of(const Store::Impl& im, const ListQuery& q, int32_t cursor, Start* s) {
    // Any cursor at or below 0 starts from the beginning. In name order the key comes from the
    // memo when the cursor was handed out, and otherwise from the cursor record's current name.
    if (cursor <= 0) return true;
    s->given = true;
    s->id = cursor;
    if (!q.by_name) return true;
    if (memo_get(im.cursor_memo, cursor, &s->key)) return true;
    const Rec* r = im.rec(cursor);
    if (!r) return false;
    s->key = upper(r->sname);
    return true;
}

// The folder a record would go into lies inside the record (or is it).
bool lies_inside(const Store::Impl& im, int32_t folder, int32_t id) {
    // Climbs the folder chain from `folder` and reports whether it reaches `id`. The step limit of
    // the record count ends the climb if the chain loops. Example: A filed in B, then B into A:
    // folder=A, id=B, and A's folder is B, so the answer is true.
    for (size_t steps = 0; folder > 0 && steps <= im.recs.size(); ++steps) {
        if (folder == id) return true;
        const Rec* f = im.rec(folder);
        if (!f) return false;
        folder = f->folder;
    }
    return false;
}

}  // namespace

// Case-insensitive wildcard match: '?' takes one character and '*' any run, including none. On a
// mismatch the last '*' takes one more character and matching restarts after it. Example: "A*C"
// against "abxc" first fails at 'b', then the star takes 'b' and 'x' and 'c' matches. An empty
// pattern matches only an empty name.
bool name_matches(std::string_view p, std::string_view s) {
    size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], s[si])))) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

// Every record collected during the call gets the same time. Identifiers whose record is gone are
// skipped, and the list is emptied for the next call.
void Store::Impl::stamp_audit() {
    if (audited_ids.empty()) return;
    const int64_t t = now();
    for (int32_t id : audited_ids)
        if (Rec* r = rec(id)) r->audited = t;
    audited_ids.clear();
}

// Records filed in the deleted folder go back to the root, and their link to it is removed. Each
// changed record is touched.
void Store::Impl::drop_folder(int32_t id) {
    for (auto& [rid, r] : recs) {
        const bool filed = r.folder == id;
        auto l = std::find(r.links.begin(), r.links.end(), id);
        if (!filed && l == r.links.end()) continue;
        touch(rid);
        if (filed) r.folder = 0;
        if (l != r.links.end()) r.links.erase(l);
    }
}

// The moved folder is queued for an audit stamp. Every record filed in it or linked to it follows
// the new identifier.
void Store::Impl::move_folder(int32_t from, int32_t to) {
    audited_ids.push_back(to);  // the move is a change of the record
    for (auto& [rid, r] : recs) {
        if (r.folder == from) r.folder = to;
        for (int32_t& l : r.links)
            if (l == from) l = to;
    }
}

// Returns up to max passing records after the cursor. The walk stops at the first passing record
// that does not fit; *next then becomes the identifier of the last listed record, and it stays 0
// when the list ended. The memo has its own mutex because it changes while the store is held only
// under the shared lock.
ERRBLOCK Store::list_records(const ListQuery& q, int32_t cursor, int max, std::vector<ListEntry>& out,
                             int32_t* next) const {
    out.clear();
    *next = 0;
    if (cursor < 0 || max < 1 || max > kMaxListPage) return eb_make(kArgRange, cursor, max);
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    Start s;
    if (!start_of(im, q, cursor, &s)) return eb_make(kNoRecord, cursor);
    bool more = false;
    walk(im, q, s, [&](const Rec& r) {
        if (!passes(im, r, q)) return true;
        if (int(out.size()) == max) {
            more = true;
            return false;
        }
        out.push_back(ListEntry{r.id, flags_of(r), r.sname, r.lname});
        return true;
    });
    if (more) {
        *next = out.back().id;
        // Remembering the name lets the next page resume at the same place, even if that record is
        // renamed, deleted or its identifier reused meanwhile.
        if (q.by_name) memo_put(im.cursor_memo, *next, upper(out.back().short_name));
    }
    return eb_make(kOk);
}

// Returns the first passing record after the cursor, 0 when there is none, or -1 for a negative
// cursor or an unknown name-order cursor.
int32_t Store::next_record(const ListQuery& q, int32_t cursor) const {
    if (cursor < 0) return -1;
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    Start s;
    if (!start_of(im, q, cursor, &s)) return -1;
    int32_t found = 0;
    walk(im, q, s, [&](const Rec& r) {
        if (!passes(im, r, q)) return true;
        found = r.id;
        if (q.by_name) memo_put(im.cursor_memo, r.id, upper(r.sname));
        return false;
    });
    return found;
}

// Forward, it starts at the larger of cursor + 1 and 2 and stops at bound, or at kMaxRecordId when
// bound is not inside (0, kMaxRecordId). Backward, it starts below the cursor, or at the top for a
// non-positive cursor, and stops at the larger of bound and 2. It returns 0 when no identifier is
// free.
int32_t Store::next_free(int32_t cursor, bool backwards, int32_t bound) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    if (!backwards) {
        const int32_t last = bound > 0 && bound < kMaxRecordId ? bound : kMaxRecordId;
        int32_t k = std::max(cursor + 1, 2);
        // Past the run of used numbers that follows the cursor.
        for (auto it = im.recs.lower_bound(k); k <= last; ++it, ++k)
            if (it == im.recs.end() || it->first != k) return k;
        return 0;
    }
    const int32_t low = std::max(bound, 2);
    for (int32_t k = cursor > 0 ? cursor - 1 : kMaxRecordId; k >= low; --k)
        if (!im.rec(k)) return k;
    return 0;
}

int32_t Store::referring_field(int32_t recid, int32_t target, int32_t ft) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = impl_->rec(recid);
    return r ? pointer_field(*impl_, *r, target, ft) : 0;
}

// Fields are taken in definition order. A non-positive ft gives the first tag; otherwise the tag
// after the field with ft's number is returned. It gives 0 after the last field or for a number
// the record lacks.
int32_t Store::next_field_tag(int32_t recid, int32_t ft) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    const Rec* r = im.rec(recid);
    const Def* d = r ? fields_def(im, *r) : nullptr;
    if (!d) return 0;
    bool take = ft <= 0;
    for (const FieldDef& f : d->fields) {
        if (take) return ft_make(f.fno, 0);
        if (f.fno == ft_field(ft)) take = true;
    }
    return 0;
}

// Applies op to each identifier in order and stops at the first refusal. *done counts the
// identifiers handled before it. Refusals go through commit as well, together with the records
// already changed.
ERRBLOCK Store::folder_change(FolderOp op, int32_t folder, const std::vector<int32_t>& ids, int16_t* done) {
    *done = 0;
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    const bool root = folder == 0 || folder == kRootFolderId;
    if (!root && !im.rec(folder)) return eb_make(kNoRecord, folder);
    // The root holds every record that is in no other folder: nothing is
    // taken out of it or linked into it.
    if (root && op != FolderOp::In) return im.commit(eb_make(kArgRange, folder));
    for (int32_t id : ids) {
        Rec* r = im.rec(id);
        if (!r) return im.commit(eb_make(kNoRecord, id));
        auto l = std::find(r->links.begin(), r->links.end(), folder);
        switch (op) {
        case FolderOp::In:
            // Refuses to file a folder into itself or into a folder that lies inside it.
            if (!root && lies_inside(im, folder, id)) return im.commit(eb_make(kFolderLoop, id, folder));
            im.touch(id);
            r->folder = root ? 0 : folder;
            // Being filed in a folder replaces a link to that same folder.
            if (l != r->links.end()) r->links.erase(l);
            break;
        case FolderOp::Out:
            if (r->folder != folder) return im.commit(eb_make(kNotInFolder, id, folder));
            im.touch(id);
            r->folder = 0;
            break;
        case FolderOp::Link:
            if (id == folder) return im.commit(eb_make(kFolderLoop, id, folder));
            // A record already filed in the folder, or already linked to it, is left unchanged and
            // still counts as done.
            if (r->folder != folder && l == r->links.end()) {
                im.touch(id);
                r->links.push_back(folder);
            }
            break;
        case FolderOp::Unlink:
            if (l == r->links.end()) return im.commit(eb_make(kNotInFolder, id, folder));
            im.touch(id);
            r->links.erase(l);
            break;
        }
        ++*done;
    }
    return im.commit(eb_make(kOk));
}

int32_t Store::record_type(int32_t recid) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = impl_->rec(recid);
    return r ? r->def : 0;
}

ERRBLOCK Store::instance_count(int32_t def, int32_t* count) const {
    *count = 0;
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    const Rec* d = im.rec(def);
    if (!d) return eb_make(kNoRecord, def);
    if (!d->is_def) return eb_make(kNotDefinition, def);
    for (const auto& [id, r] : im.recs)
        if (r.def == def && id != kDefinitionDefId) ++*count;
    return eb_make(kOk);
}

void Store::point_count(int32_t* records, int32_t* definitions) const {
    std::shared_lock lk(impl_->mu);
    *records = *definitions = 0;
    for (const auto& [id, r] : impl_->recs) ++*(r.is_def ? definitions : records);
}

// Selector 0 sorts by upper-cased short name, 1 by identifier, and 2 by definition and then name.
// Missing or non-positive identifiers go to the end. The stable sort keeps the given order among
// equal keys and among the missing ones.
ERRBLOCK Store::sort_records(std::vector<int32_t>& ids, int32_t selector) const {
    if (selector < 0 || selector > 2) return eb_make(kArgRange, selector);
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    struct Key {
        bool missing;
        int32_t def;
        std::string name;
        int32_t id;
        size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(ids.size());
    for (size_t k = 0; k < ids.size(); ++k) {
        const Rec* r = ids[k] > 0 ? im.rec(ids[k]) : nullptr;
        // The definition and name are filled only when the selector uses them, so unused keys
        // compare equal.
        keys.push_back(Key{!r, r && selector == 2 ? r->def : 0, r && selector != 1 ? upper(r->sname) : "", ids[k], k});
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.missing != b.missing) return b.missing;
        if (a.missing) return false;
        if (selector == 1) return a.id < b.id;
        if (a.def != b.def) return a.def < b.def;
        return a.name < b.name;
    });
    for (size_t k = 0; k < keys.size(); ++k) ids[k] = keys[k].id;
    return eb_make(kOk);
}

int32_t Store::audit_time(int32_t recid) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = impl_->rec(recid);
    return r ? audit_seconds(*r) : 0;
}

}  // namespace vq34::store

// Record lifecycle of the store: create, copy, delete, usable/unusable,
// free-identifier and field checks, field definitions, table look-up, and
// saving and merging sets of records as database-file text.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>

#include "store/store_impl.h"

namespace vq34::store {
namespace {

// A short name is accepted when it has 1 to kMaxShortName characters, each printable ASCII other
// than blank, '"', '#' and '='. A name made only of digits is refused, so "42" fails while "R42"
// passes.
bool name_valid(std::string_view n) {
    if (n.empty() || n.size() > size_t(kMaxShortName)) return false;
    for (char c : n)
        if (c == ' ' || c == '\t' || c == '"' || c == '#' || c == '=' || static_cast<unsigned char>(c) < 0x21 ||
            static_cast<unsigned char>(c) > 0x7E)
            return false;
    // A name that reads as a number would be taken for an identifier.
    return !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Scans upward from 2 and returns the first identifier with no record. It returns 0 when every
// identifier up to kMaxRecordId is in use, which new_record_slot then refuses as out of range.
int32_t lowest_free(const Store::Impl& im) {
    for (int32_t id = 2; id <= kMaxRecordId; ++id)
        if (!im.rec(id)) return id;
    return 0;
}

// Escapes '"' and '\' with a backslash and copies every other character as it is, so a"b becomes
// "a\"b".
std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// The three text types show their capacity in parentheses; for example, type -22 with cap 40 gives
// "text(40)". Every other type uses type_name.
std::string field_type_text(const FieldDef& f) {
    switch (f.type) {
    case -22: return "text(" + std::to_string(f.cap) + ")";
    case -23: return "text+xts(" + std::to_string(f.cap) + ")";
    case -24: return "text+xust(" + std::to_string(f.cap) + ")";
    default: return type_name(f.type);
    }
}

}  // namespace

// Checks the identifier and name of a new record; *id gets the identifier.
static ERRBLOCK new_record_slot(const Store::Impl& im, int32_t* id, std::string_view name) {
    // Trailing blanks and NULs are trimmed before any check. The checks run in order: the form of
    // the name, then whether the name is free (the error carries the holder's identifier), then
    // the identifier. An *id of 0 asks for the lowest free one.
    name = trim_name(name);
    if (!name_valid(name)) return eb_make(kBadName);
    if (int32_t other = im.find_record(name); other > 0) return eb_make(kNameTaken, other);
    if (*id == 0) *id = lowest_free(im);
    // Also catches the 0 that lowest_free returns when no identifier is left.
    if (*id < 2 || *id > kMaxRecordId) return eb_make(kArgRange, *id);
    if (im.rec(*id)) return eb_make(kIdInUse, *id);
    return eb_make(kOk);
}

// Under the exclusive lock, builds the new record in full before anything changes. A record of
// DefinitionDef becomes a definition with an empty Def. Any other record gets one default
// occurrence per plain field and the area's initial count for each repeated field.
ERRBLOCK Store::create_record(int32_t id, int32_t def, std::string_view name, int32_t* made) {
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    const Rec* d = im.rec(def);
    if (!d) return eb_make(kNoRecord, def);
    if (!d->is_def) return eb_make(kNotDefinition, def);
    ERRBLOCK e = new_record_slot(im, &id, name);
    if (e.code) return e;
    Rec r;
    r.id = id;
    r.sname = std::string(trim_name(name));
    if (def == kDefinitionDefId) {
        r.def = kDefinitionDefId;
        r.is_def = true;
        im.defs[id] = Def{};
    } else {
        const Def& dd = im.defs.at(def);
        r.def = def;
        for (const AreaDef& ad : dd.areas) r.area_count.push_back(ad.initial);
        for (const FieldDef& f : dd.fields)
            r.vals.emplace_back(size_t(f.area < 0 ? 1 : dd.areas[size_t(f.area)].initial), im.default_occ(f));
    }
    // The room check needs the finished record to count its words. It runs before touch, so a
    // refusal leaves nothing to undo.
    if (ERRBLOCK room = im.room_for(1, record_words(r, im.def_of(r))); room.code) return room;
    // touch comes before add_record so the record is noted as not existing before the call, and
    // commit can remove it again if writing fails.
    im.touch(id);
    im.add_record(std::move(r));
    if (made) *made = id;
    return im.commit(eb_make(kOk));
}

// The copy takes every value, area count, folder, link and audit time of the source, with a new
// identifier and short name. Definition records and unusable records are refused.
ERRBLOCK Store::copy_record(int32_t id, int32_t src, std::string_view name, int32_t* made) {
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    const Rec* s = im.rec(src);
    if (!s) return eb_make(kNoRecord, src);
    if (s->is_def) return eb_make(kArgRange, src);  // definitions are not copied
    if (s->unusable) return eb_make(kUnusable, src);
    ERRBLOCK e = new_record_slot(im, &id, name);
    if (e.code) return e;
    if (ERRBLOCK room = im.room_for(1, record_words(*s, im.def_of(*s))); room.code) return room;
    im.touch(id);
    Rec r = *s;
    r.id = id;
    r.sname = std::string(trim_name(name));
    // The copy gets no long name; it only has the short name checked free by new_record_slot.
    r.lname.clear();
    im.add_record(std::move(r));
    if (made) *made = id;
    return im.commit(eb_make(kOk));
}

// Refuses to delete DefinitionDef, a definition that still has instances, and any record that
// another record's pointer field holds. This means every record is scanned before anything
// changes. After that, the record's names, its Def if it is a definition, and the record itself
// are removed, and drop_folder releases what was filed in or linked to it.
ERRBLOCK Store::delete_record(int32_t id) {
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    const Rec* r = im.rec(id);
    if (!r) return eb_make(kNoRecord, id);
    if (id == kDefinitionDefId) return eb_make(kRecordInUse, id, id);
    for (const auto& [oid, o] : im.recs) {
        if (oid == id) continue;
        if (o.def == id && !o.is_def) return eb_make(kRecordInUse, id, oid);
        const Def* d = im.def_of(o);
        if (!d || o.is_def) continue;
        for (size_t f = 0; f < d->fields.size(); ++f) {
            Kind k = kind_of(d->fields[f].type);
            if (k != Kind::RecId && k != Kind::RecFt) continue;
            // For a field-tag pointer only the record part (i) is compared, so a pointer to any
            // field of the record also counts as a use.
            for (const Occ& occ : o.vals[f])
                if (occ.v.i == id) return eb_make(kRecordInUse, id, oid);
        }
    }
    // The record is touched while it still exists so commit can put it back. drop_folder touches
    // each record it changes.
    im.touch(id);
    if (!r->sname.empty()) im.names.erase(upper(r->sname));
    if (!r->lname.empty()) im.names.erase(upper(r->lname));
    if (r->is_def) im.defs.erase(id);
    im.recs.erase(id);
    im.drop_folder(id);
    return im.commit(eb_make(kOk));
}

// Definition records cannot be marked. When the flag already has the asked value, it returns kOk
// without touching or committing.
ERRBLOCK Store::set_usable(int32_t id, bool usable) {
    std::unique_lock lk(impl_->mu);
    Rec* r = impl_->rec(id);
    if (!r) return eb_make(kNoRecord, id);
    if (r->is_def) return eb_make(kArgRange, id);
    if (r->unusable == !usable) return eb_make(kOk);
    impl_->touch(id);
    r->unusable = !usable;
    return impl_->commit(eb_make(kOk));
}

bool Store::record_usable(int32_t id) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = impl_->rec(id);
    return r && !r->unusable;
}

bool Store::is_definition(int32_t id) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = impl_->rec(id);
    return r && r->is_def;
}

// Unlike a new record's identifier, 1 is inside the accepted range here. A present record gives
// kIdInUse.
ERRBLOCK Store::check_free(int32_t id) const {
    std::shared_lock lk(impl_->mu);
    if (id < 1 || id > kMaxRecordId) return eb_make(kArgRange, id);
    return impl_->rec(id) ? eb_make(kIdInUse, id) : eb_make(kOk);
}

ERRBLOCK Store::check_definition_field(int32_t def, int32_t ft) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = impl_->rec(def);
    if (!r) return eb_make(kNoRecord, def);
    if (!r->is_def) return eb_make(kNotDefinition, def);
    const Def& d = impl_->defs.at(def);
    // Only the field number of the tag counts; its occurrence part is ignored by ft_field.
    if (ft <= 0 || !d.by_fno.count(ft_field(ft))) return eb_make(kNoField, def, ft);
    return eb_make(kOk);
}

// An occurrence counts as default when it was never changed (changed is kNoTime) and both status
// words are 0. The stored value itself is not compared. locate refuses an occurrence past the
// count.
ERRBLOCK Store::field_is_default(int32_t recid, int32_t ft, bool* yes) const {
    std::shared_lock lk(impl_->mu);
    const Rec* r = nullptr;
    int field = 0, occ = 0;
    ERRBLOCK e = impl_->locate(recid, ft, &r, &field, &occ);
    if (e.code) return e;
    const Occ& o = r->vals[size_t(field)][size_t(occ - 1)];
    *yes = o.changed == kNoTime && o.w[0] == 0 && o.w[1] == 0;
    return e;
}

bool Store::same_definition(int32_t a, int32_t b) const {
    std::shared_lock lk(impl_->mu);
    const Rec* ra = impl_->rec(a);
    const Rec* rb = impl_->rec(b);
    // False when either record is missing or is a definition.
    return ra && rb && !ra->is_def && !rb->is_def && ra->def == rb->def;
}

int32_t Store::new_field_number() const {
    std::shared_lock lk(impl_->mu);
    size_t n = impl_->tag_names.size();
    return n <= 0xFFFF ? int32_t(n) : 0;
}

// Interpolates linearly in a table whose x and y columns are two repeated fields of one record. It
// uses occurrences 1..n, where n is the smaller of the two counts. Points are searched in
// occurrence order for the first one whose x reaches x. An x at or below the first point gives the
// first y, and one past the last gives the last y. Example: points (0,0) and (10,100) with x = 4
// give 0 + 100*4/10 = 40.
ERRBLOCK Store::table_lookup(int32_t id, int32_t ftx, int32_t fty, double x, double* y) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    const Rec* r = nullptr;
    int fx = 0, fy = 0;
    ERRBLOCK e = im.locate_field(id, ftx, &r, &fx);
    // The second look-up writes the same record into r, so the first result stays valid.
    if (!e.code) e = im.locate_field(id, fty, &r, &fy);
    if (e.code) return e;
    // A table is a pair of repeated fields.
    const Def& d = *im.def_of(*r);
    if (d.fields[size_t(fx)].area < 0) return eb_make(kNotRepeated, id, ftx);
    if (d.fields[size_t(fy)].area < 0) return eb_make(kNotRepeated, id, fty);
    const int n = std::min(im.occ_count(*r, fx), im.occ_count(*r, fy));
    std::vector<std::pair<double, double>> pts;
    for (int k = 1; k <= n; ++k) {
        Value vx, vy;
        // Both values are read as type -6, which read_one delivers in d. A value that cannot be
        // read that way fails the whole look-up with kTypeMismatch.
        vx.type = vy.type = -6;
        if (im.read_one(*r, fx, k, vx, kMaxTextLen).code || im.read_one(*r, fy, k, vy, kMaxTextLen).code)
            return eb_make(kTypeMismatch, -6);
        pts.emplace_back(vx.d, vy.d);
    }
    // No points, or an x that is NaN or infinite, gives kNoTable.
    if (pts.empty() || !std::isfinite(x)) return eb_make(kNoTable, id);
    if (x <= pts.front().first) {
        *y = pts.front().second;
        return eb_make(kOk);
    }
    for (size_t k = 1; k < pts.size(); ++k) {
        const auto& [x0, y0] = pts[k - 1];
        const auto& [x1, y1] = pts[k];
        if (x <= x1) {
            *y = x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
            return eb_make(kOk);
        }
    }
    *y = pts.back().second;
    return eb_make(kOk);
}

ERRBLOCK Store::field_definition(int32_t id, int32_t ft, FieldDefinitionData* out) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    const Rec* r = nullptr;
    int f = 0;
    ERRBLOCK e = im.locate_field(id, ft, &r, &f);
    if (e.code) return e;
    const FieldDef& fd = im.def_of(*r)->fields[size_t(f)];
    out->record = id;
    out->definition = r->def;
    // The tag is given without an occurrence. area is 1-based, and 0 means the field is in no area
    // (index -1 + 1).
    out->ft = ft_make(fd.fno, 0);
    out->type = fd.type;
    out->occurrences = im.occ_count(*r, f);
    out->capacity = fd.cap;
    out->area = int16_t(fd.area + 1);
    out->history = fd.history;
    out->format = fd.format;
    return eb_make(kOk);
}

// Writes the named records as database-file text. The text starts with one block for each
// definition involved, in identifier order: each definition asked for, and the definition of each
// saved record, but never DefinitionDef itself. The saved records follow. Folders and links are
// written only when they point inside the saved set. Any refusal returns before *text is set, so
// the caller's text is left unchanged.
ERRBLOCK Store::save_text(const std::vector<int32_t>& ids, std::string* text) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    std::set<int32_t> saved, defs;
    for (int32_t id : ids) {
        const Rec* r = im.rec(id);
        if (!r) return eb_make(kNoRecord, id);
        if (r->is_def) {
            if (id != kDefinitionDefId) defs.insert(id);
        } else {
            saved.insert(id);
            defs.insert(r->def);
        }
    }
    std::string out = "# records saved by velquor34d\n";
    for (int32_t did : defs) {
        const Rec& dr = *im.rec(did);
        const Def& d = im.defs.at(did);
        out += "definition " + dr.sname + " id=" + std::to_string(did);
        if (!dr.lname.empty()) out += " long=" + quoted(dr.lname);
        out += "\n";
        for (const FieldDef& f : d.fields) {
            out += "    field " + f.name + " " + field_type_text(f);
            if (f.area >= 0) {
                const AreaDef& ad = d.areas[size_t(f.area)];
                // The file keeps only the area's initial count, which is why a record that has
                // grown past it is refused below.
                out += " occurs=" + std::to_string(ad.initial) + " area=" + ad.name;
            }
            if (!f.format.empty()) out += " format=" + f.format;
            if (f.history) out += " history";
            out += "\n";
        }
        out += "end\n";
    }
    for (int32_t id : saved) {
        const Rec& r = *im.rec(id);
        const Def& d = im.defs.at(r.def);
        out += "record " + r.sname + " " + im.rec(r.def)->sname + " id=" + std::to_string(id);
        if (!r.lname.empty()) out += " long=" + quoted(r.lname);
        // Folders and links are written by short name, and only when that record is saved too.
        if (r.folder > 0 && saved.count(r.folder)) out += " folder=" + im.rec(r.folder)->sname;
        for (int32_t l : r.links)
            if (saved.count(l)) out += " link=" + im.rec(l)->sname;
        out += "\n";
        for (size_t f = 0; f < d.fields.size(); ++f) {
            const FieldDef& fd = d.fields[f];
            const Kind k = kind_of(fd.type);
            // The smaller of the area count and the stored occurrences is used, so no occurrence
            // past the vector is read.
            int count = std::min(im.occ_count(r, int(f)), int(r.vals[f].size()));
            // The file format gives an area its initial count only: a record
            // that has grown past it cannot be saved without losing values.
            if (fd.area >= 0 && count > d.areas[size_t(fd.area)].initial)
                return eb_make(kOccRange, id, d.areas[size_t(fd.area)].initial + 1);
            for (int o = 1; o <= count; ++o) {
                const Cell& c = r.vals[f][size_t(o - 1)].v;
                // A pointer of 0 means none and passes. A pointer to a record outside the set
                // cannot be written, so the save fails with kNoTarget.
                if ((k == Kind::RecId || k == Kind::RecFt) && c.i != 0 && !saved.count(int32_t(c.i)))
                    return eb_make(kNoTarget, int32_t(c.i));
                Value v;
                v.type = -22;
                // Each value is read as text (type -22). A value that cannot be read so is left
                // out without an error, and so is one that is empty after its trailing blanks are
                // removed.
                if (im.read_one(r, int(f), o, v, kMaxTextLen).code) continue;
                std::string t = v.text;
                while (!t.empty() && t.back() == ' ') t.pop_back();
                if (t.empty()) continue;
                // A repeated field is written with its 1-based occurrence, for example "    W[2] =
                // "7"".
                out += "    " + fd.name + (fd.area >= 0 ? "[" + std::to_string(o) + "]" : "") + " = " + quoted(t) +
                       "\n";
            }
        }
        out += "end\n";
    }
    *text = std::move(out);
    return eb_make(kOk);
}

// Parses the text into a separate Store first, before taking this store's lock. Under the lock it
// then plans, for every file record, its identifier in this store. Nothing changes until every
// name, identifier and room check has passed. After that, field numbers are matched by tag name
// and record pointers follow the plan.
ERRBLOCK Store::merge_text(std::string_view text, const std::string& source, std::string* why, int32_t* added) {
    if (added) *added = 0;
    Store file;
    std::string err;
    if (!file.load_text(text, source, &err)) {
        // "<source>:<line>: <reason>"
        int line = 0;
        // The search for ':' starts at the source's length, so colons inside the source name are
        // skipped. For source "f.txt" and the error "f.txt:12: bad field", atoi gets "12: bad
        // field" and gives 12.
        if (size_t p = err.find(':', source.size()); p != std::string::npos) line = std::atoi(err.c_str() + p + 1);
        if (why) *why = err;
        return eb_make(kBadFile, line);
    }
    const Impl& in = *file.impl_;
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    // Plan: where each of the file's records goes; nothing changes until
    // every check has passed.
    std::map<int32_t, int32_t> to;  // file identifier -> store identifier
    std::set<int32_t> taken;
    std::vector<int32_t> new_defs, new_recs;
    // Definitions match when they have the same number of fields and, at each position, the same
    // name (ignoring case), native type and capacity.
    auto fields_match = [&](const Def& a, const Def& b) {
        if (a.fields.size() != b.fields.size()) return false;
        for (size_t k = 0; k < a.fields.size(); ++k)
            if (upper(a.fields[k].name) != upper(b.fields[k].name) || a.fields[k].type != b.fields[k].type ||
                a.fields[k].cap != b.fields[k].cap)
                return false;
        return true;
    };
    // Keeps the file's identifier when it is free here and not yet planned. Otherwise it takes the
    // lowest identifier from 2 that is neither used nor planned, and returns 0 when none is left.
    auto place = [&](int32_t fid) {
        int32_t id = fid;
        if (im.rec(id) || taken.count(id)) {
            id = 0;
            for (int32_t k = 2; k <= kMaxRecordId && !id; ++k)
                if (!im.rec(k) && !taken.count(k)) id = k;
        }
        taken.insert(id);
        return id;
    };
    for (const auto& [fid, r] : in.recs) {
        // DefinitionDef is never created; the file's definitions hang from this store's own.
        if (fid == kDefinitionDefId) {
            to[fid] = fid;
            continue;
        }
        const int32_t have = im.find_record(r.sname);
        const int32_t have_long = r.lname.empty() ? -1 : im.find_record(r.lname);
        // A definition whose short name already belongs to a definition with matching fields is
        // reused rather than added. Any other name clash refuses the whole merge.
        if (r.is_def && have > 0) {
            const Rec* hr = im.rec(have);
            if (!hr->is_def || !fields_match(in.defs.at(fid), im.defs.at(have))) return eb_make(kNameTaken, have);
            to[fid] = have;
            continue;
        }
        if (have > 0) return eb_make(kNameTaken, have);
        if (have_long > 0) return eb_make(kNameTaken, have_long);
        const int32_t id = place(fid);
        if (!id) return eb_make(kArgRange, fid);
        to[fid] = id;
        (r.is_def ? new_defs : new_recs).push_back(fid);
    }
    // Only instance records are counted in words; each new definition is counted only as a record.
    int64_t new_words = 0;
    for (int32_t fid : new_recs) {
        const Rec& r = in.recs.at(fid);
        new_words += record_words(r, in.def_of(r));
    }
    if (ERRBLOCK room = im.room_for(int64_t(new_defs.size() + new_recs.size()), new_words); room.code) return room;
    // From here on the store changes. Every record is marked, so commit rewrites them all or
    // restores the earlier state.
    im.touch_all();
    // Returns the field number already known for the upper-cased name. Otherwise it gives the name
    // the next number, the current size of tag_names, and keeps its spelling.
    auto tag_of = [&](const std::string& name) {
        const std::string u = upper(name);
        auto it = im.tag_by_name.find(u);
        if (it != im.tag_by_name.end()) return it->second;
        const int fno = int(im.tag_names.size());
        im.tag_names.push_back(name);
        im.tag_by_name[u] = fno;
        return fno;
    };
    // Folders of the file's records follow them; others are the root.
    auto refile = [&](Rec& nr) {
        // A folder or link that points at a record outside the file is dropped: the record is
        // filed at the root, and the link disappears.
        nr.folder = to.count(nr.folder) ? to[nr.folder] : 0;
        std::vector<int32_t> links;
        for (int32_t l : nr.links)
            if (to.count(l)) links.push_back(to[l]);
        nr.links = std::move(links);
    };
    for (int32_t fid : new_defs) {
        const Rec& r = in.recs.at(fid);
        Def d = in.defs.at(fid);
        // by_fno is rebuilt because the file's field numbers need not be this store's.
        d.by_fno.clear();
        for (size_t k = 0; k < d.fields.size(); ++k) {
            d.fields[k].fno = tag_of(d.fields[k].name);
            d.by_fno[d.fields[k].fno] = int(k);
        }
        Rec nr = r;
        nr.id = to[fid];
        refile(nr);
        im.defs[nr.id] = std::move(d);
        im.add_record(std::move(nr));
    }
    for (int32_t fid : new_recs) {
        Rec nr = in.recs.at(fid);
        nr.id = to[fid];
        nr.def = to[nr.def];
        refile(nr);
        const Def& d = im.defs.at(nr.def);
        for (size_t f = 0; f < d.fields.size() && f < nr.vals.size(); ++f) {
            const Kind k = kind_of(d.fields[f].type);
            if (k != Kind::RecId && k != Kind::RecFt) continue;
            for (Occ& o : nr.vals[f]) {
                // A pointer to a record the file does not contain becomes 0 (none).
                if (o.v.i != 0) o.v.i = to.count(int32_t(o.v.i)) ? to[int32_t(o.v.i)] : 0;
                // The field part of a field-tag pointer is carried over through the file's tag
                // name, keeping the occurrence. A number the file does not name becomes 0, meaning
                // the record as a whole.
                if (k == Kind::RecFt && o.v.ft > 0) {
                    const int fno = ft_field(o.v.ft);
                    const std::string& nm = size_t(fno) < in.tag_names.size() ? in.tag_names[size_t(fno)] : "";
                    o.v.ft = nm.empty() ? 0 : ft_make(tag_of(nm), ft_occ(o.v.ft));
                }
            }
        }
        im.add_record(std::move(nr));
    }
    // Reused definitions are not counted as added.
    if (added) *added = int32_t(new_defs.size() + new_recs.size());
    return im.commit(eb_make(kOk));
}

}  // namespace vq34::store

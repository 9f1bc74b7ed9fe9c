// The record store in an SQLite database (velquor34d --data DIR).
//
// Tables: meta (key, value), tags (field number, name), defs (definition
// record id, its field layout), records (record id, the whole record: names,
// definition, occurrence counts, every value with its status words and time
// of change, the unusable mark). A call that changes records rewrites the rows of the records
// it changed, in one transaction.
#include <mutex>

#include "store/sqlite_db.h"
#include "store/store_impl.h"

namespace vq34::store {

// Persist holds the open database. Store::Impl keeps it through a shared pointer (im.persist).
// attach_database sets that pointer only after the tables exist and have been either loaded or
// written in full. From then on, every commit writes through to this database.
struct Persist {
    SqliteDb db;
};

namespace {

// Value kept under the 'records' key of meta. attach_database refuses a database holding any other
// value, and writes this one into a database that has none.
constexpr int64_t kSchema = 1;

// Encodes one record as a flat blob in the fixed order get_rec reads back: id, both names,
// definition id, the definition mark, the occurrence count of each repeat area, then for each
// field its occurrences (value parts, the two status words, change time). The trailing groups must
// stay last and in this order, because get_rec reads them only while bytes remain.
void put_rec(BlobWriter& w, const Rec& r) {
    w.i64(r.id);
    w.str(r.sname);
    w.str(r.lname);
    w.i64(r.def);
    w.i64(r.is_def ? 1 : 0);
    w.i64(int64_t(r.area_count.size()));
    for (int c : r.area_count) w.i64(c);
    w.i64(int64_t(r.vals.size()));
    for (const auto& occs : r.vals) {
        w.i64(int64_t(occs.size()));
        for (const Occ& o : occs) {
            w.i64(o.v.i);
            w.i64(o.v.ft);
            w.f64(o.v.d);
            w.i64(o.v.t);
            w.str(o.v.s);
            w.i64(o.w[0]);
            w.i64(o.w[1]);
            w.i64(o.changed);
        }
    }
    // Flags follow (records written before they existed end here).
    w.i64(r.unusable ? 1 : 0);
    w.i64(r.folder);
    w.i64(int64_t(r.links.size()));
    for (int32_t l : r.links) w.i64(l);
    w.i64(r.audited);
}

// Decodes what put_rec wrote, reading each number with its allowed range: ids 1..kMaxRecordId,
// counts 0..65535 or 0..kMaxOccurrences, status words 16 bits. Every loop stops once the reader is
// marked bad, so a broken count cannot drive further reads. The result comes from rd.done() after
// all parts are read.
bool get_rec(BlobReader& rd, Rec& r) {
    r.id = int32_t(rd.i64(1, kMaxRecordId));
    r.sname = rd.str();
    r.lname = rd.str();
    r.def = int32_t(rd.i64(1, kMaxRecordId));
    r.is_def = rd.i64(0, 1) != 0;
    int64_t na = rd.i64(0, 65535);
    for (int64_t k = 0; k < na && !rd.bad; ++k) r.area_count.push_back(int(rd.i64(0, kMaxOccurrences)));
    int64_t nf = rd.i64(0, 65535);
    for (int64_t k = 0; k < nf && !rd.bad; ++k) {
        int64_t no = rd.i64(0, kMaxOccurrences);
        std::vector<Occ> occs;
        for (int64_t j = 0; j < no && !rd.bad; ++j) {
            Occ o;
            o.v.i = rd.i64();
            o.v.ft = int32_t(rd.i64(INT32_MIN, INT32_MAX));
            o.v.d = rd.f64();
            o.v.t = rd.i64();
            o.v.s = rd.str();
            o.w[0] = int16_t(rd.i64(INT16_MIN, INT16_MAX));
            o.w[1] = int16_t(rd.i64(INT16_MIN, INT16_MAX));
            o.changed = rd.i64();
            occs.push_back(std::move(o));
        }
        r.vals.push_back(std::move(occs));
    }
    // The unusable mark is optional. A blob that ends right after the values leaves r.unusable at
    // its default.
    if (!rd.bad && rd.pos < rd.in.size()) r.unusable = rd.i64(0, 1) != 0;
    // Folder, links and audit time follow (records written before they
    // existed end here).
    if (!rd.bad && rd.pos < rd.in.size()) {
        // Folder, link count, links and audit time are read as one group whenever bytes remain
        // after the unusable mark.
        r.folder = int32_t(rd.i64(0, kMaxRecordId));
        int64_t nl = rd.i64(0, 65535);
        for (int64_t k = 0; k < nl && !rd.bad; ++k) r.links.push_back(int32_t(rd.i64(1, kMaxRecordId)));
        r.audited = rd.i64();
    }
    return rd.done();
}

// Encodes a definition's layout: each field (name, tag number, type, text capacity, area index or
// a negative value for none, history mark), then each area with its initial occurrence count and
// the indices of its fields in d.fields. All display formats come last, one per field in field
// order, so get_def can take them only when bytes remain.
void put_def(BlobWriter& w, const Def& d) {
    w.i64(int64_t(d.fields.size()));
    for (const FieldDef& f : d.fields) {
        w.str(f.name);
        w.i64(f.fno);
        w.i64(f.type);
        w.i64(f.cap);
        w.i64(f.area);
        w.i64(f.history ? 1 : 0);
    }
    w.i64(int64_t(d.areas.size()));
    for (const AreaDef& a : d.areas) {
        w.str(a.name);
        w.i64(a.initial);
        w.i64(int64_t(a.fields.size()));
        for (int f : a.fields) w.i64(f);
    }
    // Display formats follow (records written before they existed end here).
    for (const FieldDef& f : d.fields) w.str(f.format);
}

// Decodes put_def's blob and rebuilds by_fno, which maps a tag number to the field's index in
// d.fields. Area field indices are read in the range 0..nf-1, so they always point into d.fields.
bool get_def(BlobReader& rd, Def& d) {
    int64_t nf = rd.i64(0, 65535);
    for (int64_t k = 0; k < nf && !rd.bad; ++k) {
        FieldDef f;
        f.name = rd.str();
        f.fno = int(rd.i64(1, 65535));
        f.type = int16_t(rd.i64(-24, 600));
        f.cap = int(rd.i64(0, kMaxTextLen));
        f.area = int(rd.i64(-1, 65535));
        f.history = rd.i64(0, 1) != 0;
        // A type inside the read range can still be refused by type_valid, which marks the reader
        // bad.
        if (!type_valid(f.type)) rd.bad = true;
        d.by_fno[f.fno] = int(d.fields.size());
        d.fields.push_back(std::move(f));
    }
    int64_t na = rd.i64(0, 65535);
    for (int64_t k = 0; k < na && !rd.bad; ++k) {
        AreaDef a;
        a.name = rd.str();
        a.initial = int(rd.i64(0, kMaxOccurrences));
        int64_t n = rd.i64(0, 65535);
        for (int64_t j = 0; j < n && !rd.bad; ++j) a.fields.push_back(int(rd.i64(0, nf - 1)));
        d.areas.push_back(std::move(a));
    }
    // Formats exist only in blobs with bytes left after the areas; then there is one string per
    // field, in field order.
    if (!rd.bad && rd.pos < rd.in.size())
        for (FieldDef& f : d.fields) f.format = rd.str();
    // Checked once the formats are known: a field's area must be below the number of areas, and a
    // non-empty format must suit the field's type.
    for (const FieldDef& f : d.fields)
        if (f.area >= int(d.areas.size()) || !(f.format.empty() || format_valid(f.format, f.type))) rd.bad = true;
    return rd.done();
}

// Writes one record row, replacing any row with the same id. Both save_all and commit use it.
bool save_rec(Persist& p, const Rec& r) {
    BlobWriter w;
    put_rec(w, r);
    Stmt st(p.db, "INSERT OR REPLACE INTO records(id, data) VALUES(?1, ?2)");
    return st.bind(1, r.id).bind(2, w.out, true).run();
}

// Replaces the whole contents of tags, defs and records from memory. Both callers open a
// transaction first, so a false return lets them roll back with nothing changed. Tag index 0 is
// not stored, because load_all puts the empty entry 0 back itself.
bool save_all(Persist& p, const Store::Impl& im) {
    if (!p.db.exec("DELETE FROM records") || !p.db.exec("DELETE FROM defs") || !p.db.exec("DELETE FROM tags"))
        return false;
    Stmt tag(p.db, "INSERT INTO tags(fno, name) VALUES(?1, ?2)");
    for (size_t k = 1; k < im.tag_names.size(); ++k)
        if (!tag.bind(1, int64_t(k)).bind(2, im.tag_names[k], false).run()) return false;
    Stmt def(p.db, "INSERT INTO defs(id, data) VALUES(?1, ?2)");
    for (const auto& [id, d] : im.defs) {
        BlobWriter w;
        put_def(w, d);
        if (!def.bind(1, id).bind(2, w.out, true).run()) return false;
    }
    for (const auto& [id, r] : im.recs)
        if (!save_rec(p, r)) return false;
    return true;
}

// The record store's contents from the database; false (and `err`) when a
// row cannot be read or the rows do not fit together.
bool load_all(Persist& p, Store::Impl& im, std::string* err) {
    // Clears everything load_all rebuilds. tag_names keeps only the empty entry 0, so the first
    // stored tag must be number 1.
    im.recs.clear();
    im.defs.clear();
    im.names.clear();
    im.tag_by_name.clear();
    im.tag_names.assign(1, std::string());
    Stmt tag(p.db, "SELECT fno, name FROM tags ORDER BY fno");
    bool failed = false;
    while (tag.step(&failed)) {
        int64_t fno = tag.col_int(0);
        // Tags arrive sorted by fno, so each must equal the next free index. For example, rows 1
        // and 3 fail at 3, since tag_names then has size 2.
        if (fno != int64_t(im.tag_names.size())) {
            *err = "field names are not numbered 1, 2, ...";
            return false;
        }
        std::string name = tag.col_blob(1);
        // The name index is keyed by upper(name).
        im.tag_by_name[upper(name)] = int(fno);
        im.tag_names.push_back(std::move(name));
    }
    Stmt def(p.db, "SELECT id, data FROM defs");
    // Each later loop starts only if earlier stepping did not fail. A step failure is reported
    // once, after the loops, from the database's error.
    while (!failed && def.step(&failed)) {
        Def d;
        std::string blob = def.col_blob(1);
        BlobReader rd(blob);
        if (!get_def(rd, d)) {
            *err = "definition " + std::to_string(def.col_int(0)) + " cannot be read";
            return false;
        }
        // Every field's tag number must be one that was loaded from tags.
        for (const FieldDef& f : d.fields)
            if (f.fno >= int(im.tag_names.size())) {
                *err = "definition " + std::to_string(def.col_int(0)) + " names an unknown field";
                return false;
            }
        im.defs[int32_t(def.col_int(0))] = std::move(d);
    }
    Stmt rec(p.db, "SELECT id, data FROM records");
    while (!failed && rec.step(&failed)) {
        Rec r;
        std::string blob = rec.col_blob(1);
        BlobReader rd(blob);
        // The id inside the blob must match the row's key.
        if (!get_rec(rd, r) || r.id != rec.col_int(0)) {
            *err = "record " + std::to_string(rec.col_int(0)) + " cannot be read";
            return false;
        }
        im.add_record(std::move(r));
    }
    if (failed) {
        *err = p.db.error();
        return false;
    }
    // Every record must fit its definition.
    if (!im.rec(kDefinitionDefId) || !im.defs.count(kDefinitionDefId)) {
        *err = "DefinitionDef is missing";
        return false;
    }
    for (const auto& [id, r] : im.recs) {
        const Def* d = im.def_of(r);
        // A definition record needs a layout under its own id; its values are not checked against
        // its definition.
        bool fits = d != nullptr && (r.is_def ? im.defs.count(id) == 1 : true);
        if (fits && !r.is_def) {
            // An ordinary record holds one occurrence list per field and one count per area. A
            // field with a negative area has exactly one occurrence; a field in area a has
            // area_count[a] occurrences. For example, with area 0 counting 3, every field of area
            // 0 needs 3.
            fits = r.vals.size() == d->fields.size() && r.area_count.size() == d->areas.size();
            for (size_t k = 0; fits && k < d->fields.size(); ++k) {
                int area = d->fields[k].area;
                // The index is in range: get_def holds area below the number of areas, and the
                // line above holds area_count to that same size.
                size_t want = area < 0 ? 1 : size_t(r.area_count[size_t(area)]);
                fits = r.vals[k].size() == want;
            }
        }
        if (!fits) {
            *err = "record " + std::to_string(id) + " does not fit its definition";
            return false;
        }
    }
    return true;
}

}  // namespace

// Called before a record changes. The id always joins audited_ids. With a database attached, the
// record's state before its first change in this call is kept (nullopt if it did not exist), so
// commit can write or delete just these rows and restore them on failure. Later touches of the
// same id keep the first state, and after touch_all nothing more is kept.
void Store::Impl::touch(int32_t id) {
    audited_ids.push_back(id);
    if (!persist || touched_all || touched.count(id)) return;
    const Rec* r = rec(id);
    touched[id] = r ? std::optional<Rec>(*r) : std::nullopt;
}

// Switches the pending call to whole-store saving. The copy of recs is corrected with the states
// kept by touch, removing records that did not exist before. names and defs are copied as they
// stand now.
void Store::Impl::touch_all() {
    if (!persist || touched_all) return;
    // The records touched so far are in the snapshot as they were.
    all_before = recs;
    for (auto& [id, before] : touched) {
        if (before) all_before[id] = *before;
        else all_before.erase(id);
    }
    names_before = names;
    defs_before = defs;
    touched.clear();
    touched_all = true;
}

// Ends a changing call. Audit times are always stamped. With a database and something touched, one
// transaction writes either all tables (after touch_all) or only the touched rows. On any failure
// it rolls back, puts the kept states back into memory and returns kStorage in place of e. Either
// way the kept states are dropped afterwards, so the next call starts fresh.
ERRBLOCK Store::Impl::commit(ERRBLOCK e) {
    stamp_audit();
    if (!persist || (touched.empty() && !touched_all)) return e;
    Persist& p = *persist;
    bool ok = p.db.begin();
    if (ok && touched_all) {
        ok = save_all(p, *this);
    } else if (ok) {
        Stmt del(p.db, "DELETE FROM records WHERE id = ?1");
        for (const auto& [id, before] : touched) {
            const Rec* r = rec(id);
            // A touched id no longer in recs was removed during the call, so its row is deleted.
            ok = r ? save_rec(p, *r) : del.bind(1, id).run();
            if (!ok) break;
        }
    }
    if (ok) ok = p.db.commit();
    if (!ok) {
        p.db.rollback();
        // After touch_all the whole copies replace memory. Otherwise each touched record returns
        // to its kept state, or is removed if it had not existed.
        if (touched_all) {
            recs = std::move(all_before);
            names = std::move(names_before);
            defs = std::move(defs_before);
        } else {
            for (auto& [id, before] : touched) {
                if (before) recs[id] = std::move(*before);
                else recs.erase(id);
            }
        }
        e = eb_make(kStorage);
    }
    touched.clear();
    touched_all = false;
    all_before.clear();
    names_before.clear();
    defs_before.clear();
    return e;
}

// Ties a database to the store under the exclusive lock. It creates any missing tables, then reads
// the schema value from meta. If a value is present, it must equal kSchema, and memory is replaced
// by the database's contents (*loaded true). If none is present, the current memory is written in
// one transaction together with the schema value. On failure it returns false with *err naming the
// path and reason, and the store stays without a database.
bool Store::attach_database(const std::string& path, bool* loaded, std::string* err) {
    std::unique_lock lk(impl_->mu);
    Impl& im = *impl_;
    *loaded = false;
    auto p = std::make_shared<Persist>();
    std::string why;
    if (!p->db.open(path, &why)) {
        *err = why;
        return false;
    }
    if (!p->db.exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                    "CREATE TABLE IF NOT EXISTS tags(fno INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                    "CREATE TABLE IF NOT EXISTS defs(id INTEGER PRIMARY KEY, data BLOB NOT NULL);"
                    "CREATE TABLE IF NOT EXISTS records(id INTEGER PRIMARY KEY, data BLOB NOT NULL);",
                    &why)) {
        *err = path + ": " + why;
        return false;
    }
    Stmt q(p->db, "SELECT value FROM meta WHERE key = 'records'");
    bool failed = false;
    bool has = q.step(&failed);
    int64_t schema = has ? q.col_int(0) : 0;
    q.reset();
    if (failed) {
        *err = path + ": " + p->db.error();
        return false;
    }
    if (has) {
        if (schema != kSchema) {
            *err = path + ": the records were written by another version (" + std::to_string(schema) + ")";
            return false;
        }
        if (!load_all(*p, im, &why)) {
            *err = path + ": " + why;
            // load_all clears the store before filling it, so a failed load leaves partial
            // contents, which reset removes.
            im.reset();
            return false;
        }
        *loaded = true;
    } else {
        bool ok = p->db.begin(&why) && save_all(*p, im);
        Stmt m(p->db, "INSERT OR REPLACE INTO meta(key, value) VALUES('records', ?1)");
        ok = ok && m.bind(1, kSchema).run() && p->db.commit(&why);
        if (!ok) {
            // begin and commit fill why themselves. Failures in save_all or the meta insert take
            // the database's error text instead.
            if (why.empty()) why = p->db.error();
            p->db.rollback();
            *err = path + ": " + why;
            return false;
        }
    }
    // Set last, so commits write through only once the database matches memory.
    im.persist = std::move(p);
    return true;
}

// Null when no database is attached; check then skips its database part.
SqliteDb* Store::Impl::database() const { return persist ? &persist->db : nullptr; }

}  // namespace vq34::store

// Services of the record store on the whole database: capacities and the
// consistency check.
#include <mutex>
#include <set>

#include "store/sqlite_db.h"
#include "store/store_impl.h"

namespace vq34::store {

namespace {

// 16-bit words one value of a native type takes (a text type: its characters).
int64_t type_words(int16_t type, int cap) {
    // kWords is indexed by the negated type, so types -1..-24 use entries 1..24.
    static const int8_t kWords[25] = {0, 2, 4, 1, 2, 2, 4, 2, 4, 3, 4, 4, 8, 8, 8, 8, 12, 4, 8, 8, 8, 12, 6, 10, 10};
    // Positive types are texts of that many characters at two per word, rounded up. For example,
    // type 5 gives 3 words.
    if (type >= 1 && type <= 600) return (type + 1) / 2;
    // Any type outside both ranges counts zero words.
    if (type < -24 || type > -1) return 0;
    int64_t w = kWords[-type];
    // A variable text type adds its capacity at two characters per word. For example, cap 9 adds 5
    // words.
    if (type_is_vartext(type)) w += (cap + 1) / 2;
    return w;
}

}  // namespace

// Sums, over the fields, the field's occurrence count times its word size. Definition records and
// records without a definition count zero. Bounding k by both sizes keeps a record that does not
// fit its definition from indexing past either vector.
int64_t record_words(const Rec& r, const Def* d) {
    if (r.is_def || !d) return 0;
    int64_t w = 0;
    for (size_t k = 0; k < d->fields.size() && k < r.vals.size(); ++k)
        w += int64_t(r.vals[k].size()) * type_words(d->fields[k].type, d->fields[k].cap);
    return w;
}

// Walks every record. room_for calls it only when a word limit is set and words are requested.
int64_t Store::Impl::words_in_use() const {
    int64_t w = 0;
    for (const auto& [id, r] : recs) w += record_words(r, def_of(r));
    return w;
}

// Checks whether adding the given records and words stays within the limits; a limit of 0 or less
// means none. The record limit is checked first. The error carries 1 or 2 to name the limit, plus
// the limit itself narrowed to 32 bits.
ERRBLOCK Store::Impl::room_for(int64_t records, int64_t words) const {
    if (cap_records > 0 && int64_t(recs.size()) + records > cap_records)
        return eb_make(kDbFull, 1, int32_t(cap_records));
    if (cap_words > 0 && words > 0 && words_in_use() + words > cap_words)
        return eb_make(kDbFull, 2, int32_t(cap_words));
    return eb_make(kOk);
}

void Store::set_capacity(int64_t records, int64_t words) {
    std::unique_lock lk(impl_->mu);
    impl_->cap_records = records;
    impl_->cap_words = words;
}

// Either pointer may be null to skip that figure.
void Store::usage(int64_t* records, int64_t* words) const {
    std::shared_lock lk(impl_->mu);
    if (records) *records = int64_t(impl_->recs.size());
    if (words) *words = impl_->words_in_use();
}

// Drops the record's names from the name index but keeps the record, so check reports them as not
// indexed.
void Store::damage_for_tests(int32_t recid) {
    std::unique_lock lk(impl_->mu);
    const Rec* r = impl_->rec(recid);
    if (!r) return;
    impl_->names.erase(upper(r->sname));
    if (!r->lname.empty()) impl_->names.erase(upper(r->lname));
}

// Runs every check under the shared lock and returns true only if none found a problem. *first
// gets the id of the first problem (0 for database-level ones). At most max texts go to *problems,
// while found counts them all.
bool Store::check(std::vector<std::string>* problems, int32_t* first, size_t max) const {
    std::shared_lock lk(impl_->mu);
    const Impl& im = *impl_;
    size_t found = 0;
    if (first) *first = 0;
    auto report = [&](int32_t id, const std::string& what) {
        if (found == 0 && first) *first = id;
        ++found;
        if (problems && problems->size() < max) problems->push_back(what);
    };
    const std::string rec_s = "record ";
    // The name index: every name leads to its record, and back.
    for (const auto& [id, r] : im.recs) {
        if (r.id != id) report(id, rec_s + std::to_string(id) + " is filed under another identifier");
        // Each non-empty name must lead back to this record through the upper-cased index.
        for (const std::string* n : {&r.sname, &r.lname}) {
            if (n->empty()) continue;
            auto it = im.names.find(upper(*n));
            if (it == im.names.end() || it->second != id)
                report(id, rec_s + std::to_string(id) + ": name \"" + *n + "\" is not indexed");
        }
    }
    // The reverse direction: every index entry must equal one of its record's names after upper.
    for (const auto& [name, id] : im.names) {
        const Rec* r = im.rec(id);
        if (!r || (upper(r->sname) != name && upper(r->lname) != name))
            report(id, "name \"" + name + "\" leads to record " + std::to_string(id) + ", which does not have it");
    }
    // Every record against its definition; record-pointer values.
    for (const auto& [id, r] : im.recs) {
        const Def* d = im.def_of(r);
        if (!d) {
            report(id, rec_s + std::to_string(id) + ": definition " + std::to_string(r.def) + " is missing");
            continue;
        }
        if (r.is_def) {
            if (!im.defs.count(id)) report(id, rec_s + std::to_string(id) + ": definition without its layout");
            continue;
        }
        bool fits = r.vals.size() == d->fields.size() && r.area_count.size() == d->areas.size();
        for (size_t k = 0; fits && k < d->fields.size(); ++k) {
            const int area = d->fields[k].area;
            // Same fit rule as load_all, with the same bounds guaranteed by the size check above.
            fits = r.vals[k].size() == (area < 0 ? 1u : size_t(r.area_count[size_t(area)]));
        }
        if (!fits) {
            report(id, rec_s + std::to_string(id) + " does not fit its definition");
            continue;
        }
        for (size_t k = 0; k < d->fields.size(); ++k) {
            const Kind kd = kind_of(d->fields[k].type);
            // Only record-pointer kinds are checked, and value 0 is accepted as naming no record.
            if (kd != Kind::RecId && kd != Kind::RecFt) continue;
            for (const Occ& o : r.vals[k])
                if (o.v.i != 0 && !im.rec(int32_t(o.v.i)))
                    report(id, rec_s + std::to_string(id) + " field " + d->fields[k].name + " names record " +
                                   std::to_string(o.v.i) + ", which does not exist");
        }
    }
    // Every layout must belong to a record marked as a definition.
    for (const auto& [id, d] : im.defs)
        if (const Rec* r = im.rec(id); !r || !r->is_def)
            report(id, "layout " + std::to_string(id) + " has no definition record");
    // The database: its own check, and one row per record.
    if (SqliteDb* dbp = im.database()) {
        SqliteDb& db = *dbp;
        // quick_check yields "ok" or one row per problem; each non-"ok" row is reported.
        Stmt qc(db, "PRAGMA quick_check");
        bool failed = false;
        while (qc.step(&failed)) {
            const std::string line = qc.col_blob(0);
            if (line != "ok") report(0, "database: " + line);
        }
        if (failed) report(0, "database: " + db.error());
        std::set<int32_t> rows;
        Stmt ids(db, "SELECT id FROM records");
        failed = false;
        while (ids.step(&failed)) rows.insert(int32_t(ids.col_int(0)));
        if (failed) report(0, "database: " + db.error());
        // Rows and memory must hold the same ids, checked in both directions.
        for (const auto& [id, r] : im.recs)
            if (!rows.count(id)) report(id, rec_s + std::to_string(id) + " is missing from the database");
        for (int32_t id : rows)
            if (!im.recs.count(id)) report(id, rec_s + std::to_string(id) + " is in the database only");
    }
    return found == 0;
}

}  // namespace vq34::store

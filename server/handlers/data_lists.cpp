// velquor34d's list, walk and folder procedures (docs/lists.md): walks by
// name and number, definition members, free numbers, field-tag and
// reference searches, folder contents and changes, filtered lists with
// names and audit times, sorting, counts and audit times of records.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "handlers/data_common.h"
#include "proto/data_lists.h"

namespace vq34::srv {
namespace {

using store::ListEntry;
using store::ListQuery;

// Keeps the low 21 bits of an identifier argument, so 0x200005 is used as 5; the list, walk and
// folder arguments it is applied to lose any higher bits.
constexpr int32_t kIdMask = 0x1FFFFF;

// ---- list replies ---------------------------------------------------------------

bool fill_entries(wire::List<ListEntryW>& l, const std::vector<ListEntry>& in, bool long_names) {
    // At least one element is allocated so an empty list still returns a non-null pointer with
    // count 0.
    l.ptr = static_cast<ListEntryW*>(std::calloc(in.empty() ? 1 : in.size(), sizeof(ListEntryW)));
    if (!l.ptr) return false;
    l.count = u_int(in.size());
    // Each entry's name field is 256 columns for the long-name procedures and 24 otherwise.
    const size_t width = long_names ? 256 : 24;
    for (size_t k = 0; k < in.size(); ++k) {
        ListEntryW& e = l.ptr[k];
        // A long-name list falls back to the short name when a record has no long name.
        const std::string& name = long_names && !in[k].long_name.empty() ? in[k].long_name : in[k].short_name;
        const size_t n = std::min(name.size(), width);
        e.id = in[k].id;
        e.flags = char(in[k].flags);
        // Names are blank-padded to the full width and cut at it; name_count is always the width
        // and name_len the kept length, so "ABC" in a short list gives 24 and 3.
        std::memset(e.name, ' ', width);
        std::memcpy(e.name, name.data(), n);
        e.name_count = u_int(width);
        e.name_len = int16_t(n);
    }
    return true;
}

// One page of a list as the reply: the continuation cursor (0: the list is
// complete, -1: the request was refused) and the entries.
Outcome list_reply(const ListQuery& q, int32_t cursor, int32_t max, bool long_names, ListResult& r) {
    std::vector<ListEntry> out;
    int32_t next = 0;
    // The store fills one page of at most max entries starting at cursor and sets next to the
    // cursor for the following page.
    ERRBLOCK e = db().list_records(q, cursor, max, out, &next);
    // On a store error the cursor is -1, but the entries are still built from whatever the store
    // left in out.
    r.cursor = e.code ? -1 : next;
    return fill_entries(r.entries, out, long_names) ? kReply : kSystemError;
}

// A name pattern from counted bytes: trailing blanks and NULs dropped.
std::string pattern_of(const wire::Bytes& b) {
    // A null pointer gives an empty pattern; "AB" followed by two blanks and a NUL becomes "AB".
    std::string s = b.ptr ? std::string(b.ptr, b.count) : std::string();
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Selection 0 any, 1 usable only, 2 unusable only; false for others.
bool usable_of(int32_t sel, ListQuery& q) {
    // q.usable is written only for a valid selection, so a refused value leaves the query
    // unchanged.
    if (sel < 0 || sel > 2) return false;
    q.usable = sel;
    return true;
}

template <class P>
Handler getreclist(bool long_names) {
    return serve<P>(
        std::function<Outcome(Request&, GetreclistArgs&, ListResult&)>(
            [=](Request&, GetreclistArgs& a, ListResult& r) {
                ListQuery q;
                // sel1 chooses name order (0) or number order (1), sel2 is the page size, sel3 the
                // usable selection and the low byte of sel4 the flags.
                q.definition = a.recid & kIdMask;
                q.by_name = a.sel1 == 0;
                q.pattern = pattern_of(a.pattern);
                q.flags = uint8_t(a.sel4);
                // Any refusal replies with cursor -1 before a list is built; a definition of 0 or
                // below is not checked against the store.
                if ((a.sel1 != 0 && a.sel1 != 1) || !usable_of(a.sel3, q) ||
                    (q.definition > 0 && !db().is_definition(q.definition))) {
                    r.cursor = -1;
                    return kReply;
                }
                return list_reply(q, a.cursor, a.sel2, long_names, r);
            }),
        [](Recorder& rec, const GetreclistArgs& a) {
            rec.num("cursor", a.cursor);
            rec.num("recid", a.recid);
            rec.num("sel1", a.sel1);
            rec.text("pattern", a.pattern.ptr ? a.pattern.ptr : "", a.pattern.count);
            rec.num("sel2", a.sel2);
            rec.num("sel3", a.sel3);
            rec.num("sel4", a.sel4);
        });
}

// The query of a list kind; false for a kind that does not exist.
bool kind_query(int32_t kind, int32_t related, ListQuery& q) {
    // The related identifier is masked first, and the kind then sets one query filter; kinds 1, 4,
    // 6 and 7 also switch to number order.
    related &= kIdMask;
    switch (kind) {
    case 0: break;
    case 1: q.by_name = false; break;
    case 2: q.definition = related; break;
    case 7:
        q.definition = related;
        q.by_name = false;
        break;
    case 3: q.folder = related; break;
    case 4:
        q.refers_to = related;
        q.by_name = false;
        break;
    case 5: q.definitions = true; break;
    case 6:
        q.instances = true;
        q.by_name = false;
        break;
    default: return false;
    }
    // Definition kinds need a real definition, and the folder kind accepts 0 and the root folder
    // without a store look-up but needs other folders to exist.
    if ((kind == 2 || kind == 7) && !db().is_definition(related)) return false;
    if (kind == 3 && related != 0 && related != store::kRootFolderId && !db().record_exists(related)) return false;
    return true;
}

template <class P>
Handler getrecordlist(bool long_names, bool audit) {
    return serve<P>(
        std::function<Outcome(Request&, RecordListArgs&, ListResult&)>(
            [=](Request&, RecordListArgs& a, ListResult& r) {
                ListQuery q;
                q.flags = uint8_t(a.sel3);
                // Only the audit-time procedures set a change threshold, and a threshold of 0 or
                // below becomes 0.
                if (audit) q.changed_since = a.audit > 0 ? a.audit : 0;
                for (u_int k = 0; k < a.criteria.count; ++k) {
                    const CriterionW& c = a.criteria.ptr[k];
                    // Criterion patterns are trimmed of trailing blanks and NULs in the same way
                    // as pattern_of.
                    std::string pat(c.pattern, c.pattern_count);
                    while (!pat.empty() && (pat.back() == ' ' || pat.back() == '\0')) pat.pop_back();
                    q.criteria.push_back(store::Criterion{c.ftag, c.op, pat});
                }
                // Criteria are gathered before the kind and usable checks; a refusal replies with
                // cursor -1 and no list.
                if (!kind_query(a.kind, a.recid, q) || !usable_of(a.sel2, q)) {
                    r.cursor = -1;
                    return kReply;
                }
                return list_reply(q, a.cursor, a.sel1, long_names, r);
            }),
        [=](Recorder& rec, const RecordListArgs& a) {
            rec.num("kind", a.kind);
            rec.num("recid", a.recid);
            rec.num("sel1", a.sel1);
            rec.num("sel2", a.sel2);
            rec.num("sel3", a.sel3);
            rec.num("criteria", a.criteria.count);
            rec.num("sel4", a.sel4);
            if (audit) rec.num("audit", a.audit);
            rec.num("cursor", a.cursor);
        });
}

template <class P>
Handler getrecsbyindex(bool long_names) {
    return serve<P>(
        std::function<Outcome(Request&, IndexArgs&, IndexResult&)>([=](Request&, IndexArgs& a, IndexResult& r) {
            ListQuery q;
            // The masked index is used as a definition when the store says it is one, and as a
            // folder otherwise.
            const int32_t index = a.recid & kIdMask;
            if (db().is_definition(index)) q.definition = index;
            else q.folder = index;
            q.pattern = pattern_of(a.text);
            ERRBLOCK e{};
            std::vector<ListEntry> first;
            // A missing record is an error except for the root folder identifier.
            if (index != store::kRootFolderId && !db().record_exists(index)) e = err(store::kNoRecord, index);
            int32_t next = 0, total = 0;
            // The first page is the reply; any further pages are read only to count matches, so
            // pages of 100, 100 and 40 reply with 100 entries, extra 240 and a kListMore error.
            if (!e.code) e = db().list_records(q, 0, store::kMaxListPage, first, &next);
            total = int32_t(first.size());
            // The extra output is the number of records that match in all.
            std::vector<ListEntry> page;
            while (!e.code && next > 0) {
                e = db().list_records(q, next, store::kMaxListPage, page, &next);
                total += int32_t(page.size());
            }
            if (!e.code && total > int32_t(first.size())) e = err(store::kListMore, total);
            // A real error clears the entries and sets extra to 0, while kListMore keeps the first
            // page and the total.
            if (e.code && e.code != store::kListMore) first.clear();
            r.extra = e.code == 0 || e.code == store::kListMore ? total : 0;
            r.eb.set(e);
            return fill_entries(r.entries, first, long_names) ? kReply : kSystemError;
        }),
        [](Recorder& rec, const IndexArgs& a) {
            rec.num("recid", a.recid);
            rec.text("text", a.text.ptr ? a.text.ptr : "", a.text.count);
        });
}

// ---- walks ------------------------------------------------------------------------

void rec_cursor(Recorder& rec, const CursorArgs& a) { rec.num("cursor", a.cursor); }
void rec_src(Recorder& rec, const SelRecCursorArgs& a) {
    rec.num("selector", a.selector);
    rec.num("recid", a.recid);
    rec.num("cursor", a.cursor);
}
void rec_sc(Recorder& rec, const SelCursorArgs& a) {
    rec.num("selector", a.selector);
    rec.num("cursor", a.cursor);
}
void rec_two(Recorder& rec, const TwoSelCursorArgs& a) {
    rec.num("sel1", a.sel1);
    rec.num("sel2", a.sel2);
    rec.num("cursor", a.cursor);
}

template <class P>
Handler walk_all(bool by_name) {
    return serve<P>(
        [=](Request&, CursorArgs& a, LongResult& r) {
            ListQuery q;
            q.by_name = by_name;
            // Returns the store's next record after the cursor over all records, in name or number
            // order as the registration chooses.
            r.value = db().next_record(q, a.cursor);
            return kReply;
        },
        rec_cursor);
}

template <class P>
Handler walk_definition(bool backwards) {
    return serve<P>(
        [=](Request&, SelRecCursorArgs& a, LongResult& r) {
            ListQuery q;
            q.by_name = false;
            q.backwards = backwards;
            q.definition = a.recid;
            // A non-definition or a selector outside 0..2 gives 0 without walking, and a negative
            // store result is also sent as 0.
            const bool ok = db().is_definition(a.recid) && usable_of(a.selector, q);
            r.value = ok ? db().next_record(q, a.cursor) : 0;
            if (r.value < 0) r.value = 0;
            return kReply;
        },
        rec_src);
}

template <class P>
Handler walk_free(bool backwards) {
    return serve<P>(
        [=](Request&, SelCursorArgs& a, LongResult& r) {
            // A negative cursor ends the walk with 0 without calling the store.
            r.value = a.cursor < 0 ? 0 : db().next_free(a.cursor, backwards, a.selector);
            return kReply;
        },
        rec_sc);
}

template <class P>
Handler walk_field(bool definitions, bool backwards) {
    return serve<P>(
        [=](Request&, TwoSelCursorArgs& a, LongResult& r) {
            ListQuery q;
            q.by_name = false;
            q.backwards = backwards;
            q.with_field = a.sel1;
            if (definitions) q.definitions = true;
            else q.instances = true;
            // sel1 is the field tag a record must have and must be positive; for instance walks a
            // positive sel2 also limits the walk to that masked definition.
            if (!definitions && a.sel2 > 0) q.definition = a.sel2 & kIdMask;
            r.value = a.sel1 > 0 ? db().next_record(q, a.cursor) : 0;
            if (r.value < 0) r.value = 0;
            return kReply;
        },
        rec_two);
}

// ---- folders ------------------------------------------------------------------------

template <class P>
Handler folder_change(store::Store::FolderOp op) {
    return serve<P>(
        [=](Request&, FolderArgs& a, DoneEbResult& r) {
            // The ids are copied for the store, which reports through done how many it handled;
            // only the folder is masked.
            std::vector<int32_t> ids(a.ids.ptr, a.ids.ptr + a.ids.count);
            int16_t done = 0;
            r.eb.set(db().folder_change(op, a.folder & kIdMask, ids, &done));
            r.done.set(done);
            return kReply;
        },
        [](Recorder& rec, const FolderArgs& a) {
            rec.num("folder", a.folder);
            rec.list("ids", a.ids.ptr, a.ids.count);
        });
}

void rec_rec(Recorder& rec, const RecArgs& a) { rec.num("recid", a.recid); }
void rec_lead(Recorder&, const LeadArgs&) {}

Registration g_handlers{{
    walk_all<proto::Nxtalpid>(true),
    walk_all<proto::Nxtlocid>(false),
    walk_definition<proto::Nxtdfrec>(false),
    walk_definition<proto::Lstdfrec>(true),
    serve<proto::Nxtfolder>(
        [](Request&, SelRecCursorArgs& a, LongResult& r) {
            ListQuery q;
            q.by_name = false;
            q.folder = a.recid;
            q.folder_mode = a.selector;
            // The selector must be 0..2 and the folder 0, the root folder or an existing record; a
            // refusal replies -1, not the 0 the other walks use.
            const bool ok = (a.selector >= 0 && a.selector <= 2) &&
                            (a.recid == 0 || a.recid == store::kRootFolderId || db().record_exists(a.recid));
            r.value = ok ? db().next_record(q, a.cursor) : -1;
            return kReply;
        },
        rec_src),
    walk_free<proto::Nxtfree>(false),
    walk_free<proto::Lstfree>(true),
    walk_field<proto::Nxtftdef>(true, false),
    walk_field<proto::Lstftdef>(true, true),
    walk_field<proto::Nxtftrec>(false, false),
    walk_field<proto::Lstftrec>(false, true),
    serve<proto::Nxtrefer>(
        [](Request&, ReferArgs& a, ReferResult& r) {
            ListQuery q;
            q.by_name = false;
            q.refers_to = a.recid;
            q.refer_field = a.selector;
            // A record of 0 or below, or a negative store result, ends the walk with cursor 0.
            r.cursor = a.recid > 0 ? db().next_record(q, a.cursor) : 0;
            if (r.cursor < 0) r.cursor = 0;
            // The referring field is looked up only when a next record was found; otherwise extra
            // is 0.
            r.extra = r.cursor > 0 ? db().referring_field(r.cursor, a.recid, a.selector) : 0;
            return kReply;
        },
        [](Recorder& rec, const ReferArgs& a) {
            rec.num("recid", a.recid);
            rec.num("selector", a.selector);
            rec.num("cursor", a.cursor);
        }),
    serve<proto::Nxtfldft>(
        [](Request&, FldftArgs& a, LongResult& r) {
            r.value = db().next_field_tag(a.recid, a.value);
            return kReply;
        },
        [](Recorder& rec, const FldftArgs& a) {
            rec.num("recid", a.recid);
            rec.num("ftag", a.value);
        }),
    getreclist<proto::Getreclist>(false),
    getreclist<proto::GetreclistL>(true),
    getrecordlist<proto::Getrecordlist>(false, false),
    getrecordlist<proto::GetrecordlistL>(true, false),
    getrecordlist<proto::Getrecordlistaudittime>(false, true),
    getrecordlist<proto::GetrecordlistaudittimeL>(true, true),
    getrecsbyindex<proto::Getrecsbyindex>(false),
    getrecsbyindex<proto::GetrecsbyindexL>(true),
    folder_change<proto::Folderin>(store::Store::FolderOp::In),
    folder_change<proto::Folderout>(store::Store::FolderOp::Out),
    folder_change<proto::Folderlink>(store::Store::FolderOp::Link),
    folder_change<proto::Folderunlink>(store::Store::FolderOp::Unlink),
    serve<proto::Rootfolder>(
        [](Request&, LeadArgs&, LongResult& r) {
            r.value = store::kRootFolderId;
            return kReply;
        },
        rec_lead),
    serve<proto::Getrectype>(
        [](Request&, RecArgs& a, LongResult& r) {
            r.value = db().record_type(a.recid);
            return kReply;
        },
        rec_rec),
    serve<proto::Rectypeok>(
        [](Request&, FldftArgs& a, LongResult& r) {
            // Replies 1 only for a positive expected type equal to the record's type, so a type of
            // 0 never matches.
            r.value = a.value > 0 && db().record_type(a.recid) == a.value ? 1 : 0;
            return kReply;
        },
        [](Recorder& rec, const FldftArgs& a) {
            rec.num("recid", a.recid);
            rec.num("type", a.value);
        }),
    serve<proto::Getdefinedreccnt>(
        [](Request&, RecArgs& a, CountResult& r) {
            int32_t n = 0;
            // The count is sent even when the store reports an error.
            r.eb.set(db().instance_count(a.recid, &n));
            r.count.set(n);
            return kReply;
        },
        rec_rec),
    serve<proto::Getpointcount>(
        [](Request&, LeadArgs&, TwoLongResult& r) {
            db().point_count(&r.a, &r.b);
            return kReply;
        },
        rec_lead),
    serve<proto::RecsvSort>(
        [](Request&, SortArgs& a, SortResult& r) {
            std::vector<int32_t> ids(a.ids.ptr, a.ids.ptr + a.ids.count);
            // The store sorts the copied ids in place by the selector, and the sorted order is
            // copied into a fresh reply list of at least one element.
            db().sort_records(ids, a.selector);
            r.ids.ptr = static_cast<int32_t*>(std::calloc(ids.empty() ? 1 : ids.size(), sizeof(int32_t)));
            if (!r.ids.ptr) return kSystemError;
            r.ids.count = u_int(ids.size());
            std::copy(ids.begin(), ids.end(), r.ids.ptr);
            return kReply;
        },
        [](Recorder& rec, const SortArgs& a) {
            rec.num("selector", a.selector);
            rec.list("ids", a.ids.ptr, a.ids.count);
        }),
    serve<proto::Getrecordlastaudittime>(
        [](Request&, RecArgs& a, LongResult& r) {
            r.value = db().audit_time(a.recid);
            return kReply;
        },
        rec_rec),
}};

}  // namespace
}  // namespace vq34::srv

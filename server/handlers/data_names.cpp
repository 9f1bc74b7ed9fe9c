// velquor34d's name procedures: names, record identifiers, field tags and
// their look-ups. The counted lists of the name results are allocated and
// freed by the result coders' free pass.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "proto/data_names.h"
#include "handlers/data_common.h"

namespace vq34::srv {
namespace {

std::string name_of(const NameArgs& a) {
    // The name length is the smaller of the counted bytes and len, so count 32 with len 5 keeps 5
    // bytes; a null name or len of 0 or below gives an empty name.
    size_t n = a.name ? std::min<size_t>(a.name_count, a.len > 0 ? size_t(a.len) : 0) : 0;
    return std::string(a.name ? a.name : "", n);
}

void rec_name(Recorder& rec, const NameArgs& a) {
    std::string n = name_of(a);
    rec.text("name", n);
}

using NH = std::function<Outcome(Request&, NameArgs&, DecodeResult&)>;
using LH = std::function<Outcome(Request&, NameArgs&, LongResult&)>;

// DECODNAM (150), DECODALIASNAM (368), DECODRAF (151), DECODALIASRAF (369),
// DECON2F (152), DECODFT (149).
template <class P>
Handler decode_handler(int what) {
    // what 0 and 1 look up a record, 2 and 3 a record and field (3 also a second output), and
    // anything else a field tag; DECODALIASRAF is registered with 2, the same as DECODRAF.
    return serve<P>(
        NH([=](Request&, NameArgs& a, DecodeResult& r) {
            std::string name = name_of(a);
            ERRBLOCK e{};
            int32_t v[3] = {0, 0, 0};
            switch (what) {
            case 0:  // record (and its alias: the same record)
            case 1: {
                int32_t id = db().find_record(name);
                if (id < 0) e = err(store::kNameNotFound);
                // Both outputs carry the found identifier, including a negative not-found value.
                v[0] = v[1] = id;
                break;
            }
            case 2:  // record and field
            case 3: {
                // The third output is asked for only when what is 3.
                e = db().decode_record_field(name, &v[0], &v[1], what == 3 ? &v[2] : nullptr);
                // On failure the outputs are reset to -1, 0 and 0 whatever the store wrote.
                if (e.code) v[0] = -1, v[1] = 0, v[2] = 0;
                break;
            }
            default: {  // field tag
                v[0] = db().find_field_tag(name);
                // A field tag of 0 means the name was not found.
                if (v[0] == 0) e = err(store::kNameNotFound);
                break;
            }
            }
            // The number of outputs is 1 for what 0 and 4, 3 for what 3 and 2 otherwise, so what 1
            // sends the record identifier twice.
            r.n = what == 0 || what == 4 ? 1 : (what == 3 ? 3 : 2);
            for (int k = 0; k < r.n; ++k) r.v[k].set(v[k]);
            r.eb.set(e);
            return kReply;
        }),
        rec_name);
}

// NAME2RECID (196), FTNAME2FT (164).
template <class P>
Handler long_name_handler(bool field) {
    return serve<P>(
        LH([=](Request&, NameArgs& a, LongResult& r) {
            std::string name = name_of(a);
            // The store's value is sent as it is, with no error block.
            r.value = field ? db().find_field_tag(name) : db().find_record(name);
            return kReply;
        }),
        rec_name);
}

using IH = std::function<Outcome(Request&, IdArgs&, LongResult&)>;

void rec_ids(Recorder& rec, const IdArgs& a) {
    static const char* keys[] = {"recid", "arg2", "arg3"};
    // The logged values are named recid, arg2 and arg3 in order, up to a.n of them.
    for (int k = 0; k < a.n; ++k) rec.num(keys[k], a.v[k]);
}

// Blank-padded copy of a text into a name-block field.
void put_field(char* dst, size_t width, const std::string& s) {
    std::memset(dst, ' ', width);
    // The copy is cut at width and no terminator is written.
    std::memcpy(dst, s.data(), std::min(width, s.size()));
}

// The occurrence of a field tag right-aligned in `width` columns (blank when none).
void put_occurrence(char* dst, size_t width, int32_t ft) {
    std::memset(dst, ' ', width);
    int occ = store::ft_occ(ft);
    // An occurrence of 0 or below leaves the columns blank, and so does a number wider than width;
    // occurrence 12 in 6 columns gives four blanks then "12".
    if (occ <= 0) return;
    std::string n = std::to_string(occ);
    if (n.size() <= width) std::memcpy(dst + width - n.size(), n.data(), n.size());
}

std::string rec_name_for(int32_t id, bool lname) {
    std::string s, l;
    // A record whose names cannot be read gives an empty name.
    if (!db().record_names(id, &s, &l)) return {};
    return lname ? l : s;
}

// GETFTDB (169/372), GETNMFDB (175/374), GETN2FDB (173/373).
using BH = std::function<Outcome(Request&, IdArgs&, BlockResult&)>;
template <class P>
Handler block_handler(int names, bool lname) {
    return serve<P>(
        BH([=](Request&, IdArgs& a, BlockResult& r) {
            const size_t w = lname ? kNameLenLong : kNameLen;
            const int32_t id = a.v[0], ft = a.v[1];
            int16_t status = 0;
            // A GETFTDB call with record 0 checks only that the field tag has a name; every other
            // case asks the store to check the field in the record.
            if (names == 1 && id == 0) {
                // A field tag alone: its name.
                if (db().field_tag_name(ft).empty()) status = store::kNoField;
            } else {
                status = db().check_field(id, ft).code;
            }
            std::string fname = db().field_tag_name(ft);
            char* b = r.block.data;
            r.block.size = names == 1 ? int(w) + 6 : names == 2 ? int(2 * w) + 7 : int(3 * w) + 2;
            // The whole block is blanked first, so an error reply still sends a blank block of the
            // full size.
            std::memset(b, ' ', size_t(r.block.size));
            if (!status) {
                if (names == 1) {
                    put_field(b, w, fname);
                    put_occurrence(b + w, 6, ft);
                } else {
                    put_field(b, w, rec_name_for(id, lname));
                    put_field(b + w, w, fname);
                    if (names == 2) {
                        put_occurrence(b + 2 * w + 1, 6, ft);
                    } else {
                        const int32_t ft2 = a.v[2];
                        // A second field tag of 0 or below leaves its columns blank; an unknown
                        // one sets kNoField and still writes its blank name.
                        if (ft2 > 0) {
                            std::string f2 = db().field_tag_name(ft2);
                            if (f2.empty()) status = store::kNoField;
                            put_field(b + 2 * w, w, f2);
                        }
                    }
                }
            }
            r.status.set(status);
            return kReply;
        }),
        rec_ids);
}

// GETNAMDB (174/370).
template <class P>
Handler getnamdb(bool lname) {
    return serve<P>(
        std::function<Outcome(Request&, GetNamArgs&, GetNamResult&)>([=](Request&, GetNamArgs& a, GetNamResult& r) {
            const size_t w = lname ? kNameLenLong : kNameLen;
            // An absent identifier is looked up as 0.
            int32_t id = a.recid.present ? a.recid.value : 0;
            std::string name = rec_name_for(id, lname);
            // The name is sent only when an identifier was given and the record exists; otherwise
            // the block is blank and the status is kNoRecord.
            bool found = a.recid.present && db().record_exists(id);
            r.recid.set(found ? id : 0);
            r.block.size = int(w);
            put_field(r.block.data, w, found ? name : std::string());
            r.status.set(found ? int16_t(0) : int16_t(store::kNoRecord));
            return kReply;
        }),
        [](Recorder& rec, const GetNamArgs& a) {
            if (a.recid.present) rec.num("recid", a.recid.value);
        });
}

// GETFLDNAMS (168/371): the fields of the record's definition. Inputs: a =
// the field tag to start after (0: from the first field), c = the most
// entries to return (0 or below: all); the byte list, b and d are not used.
// Outputs per field: tag, data type (first 16-bit list), 1 when the field
// repeats (byte list), name, occurrence count (second 16-bit list); the
// trailing value is the number of fields of the definition.
template <class P>
Handler getfldnams(bool lname) {
    return serve<P>(
        std::function<Outcome(Request&, GetFldNamsArgs&, GetFldNamsResult&)>(
            [=](Request&, GetFldNamsArgs& a, GetFldNamsResult& r) {
                const size_t w = lname ? kNameLenLong : kNameLen;
                int32_t id = a.recid.present ? a.recid.value : 0;
                std::vector<store::FieldInfo> fields;
                // On a store error the reply identifier is 0 and whatever fields the store left
                // are still sent.
                ERRBLOCK e = db().fields_of(id, fields);
                r.recid.set(e.code ? 0 : id);
                size_t start = 0;
                // Starts after the last field whose ft_field matches a; with fields 10, 20 and 30
                // and a of 20 only field 30 is sent, and no match sends none.
                if (a.a > 0) {
                    start = fields.size();
                    for (size_t k = 0; k < fields.size(); ++k)
                        if (store::ft_field(fields[k].ft) == store::ft_field(a.a)) start = k + 1;
                }
                size_t n = fields.size() > start ? fields.size() - start : 0;
                if (a.c > 0 && size_t(a.c) < n) n = size_t(a.c);
                r.count = int32_t(n);
                // At least one byte is allocated so that an empty reply still has non-null lists.
                auto alloc = [](size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); };
                r.ftags.ptr = static_cast<int32_t*>(alloc(n * 4));
                r.list16a.ptr = static_cast<int16_t*>(alloc(n * 2));
                r.bytes.ptr = static_cast<char*>(alloc(n));
                r.names = static_cast<char*>(alloc(n * w));
                r.list16b.ptr = static_cast<int16_t*>(alloc(n * 2));
                if (!r.ftags.ptr || !r.list16a.ptr || !r.bytes.ptr || !r.names || !r.list16b.ptr) return kSystemError;
                r.ftags.count = r.list16a.count = r.bytes.count = r.list16b.count = u_int(n);
                for (size_t k = 0; k < n; ++k) {
                    const store::FieldInfo& f = fields[start + k];
                    r.ftags.ptr[k] = f.ft;
                    r.list16a.ptr[k] = f.type;
                    r.bytes.ptr[k] = f.repeated ? 1 : 0;
                    put_field(r.names + k * w, w, f.name);
                    r.list16b.ptr[k] = f.occurrences;
                }
                // The trailing value counts every field of the definition, not just the entries
                // sent.
                r.tail.set(int32_t(fields.size()));
                return kReply;
            }),
        [](Recorder& rec, const GetFldNamsArgs& a) {
            if (a.recid.present) rec.num("recid", a.recid.value);
            rec.num("a", a.a);
            rec.num("list_len", a.list_len);
            rec.num("b", a.b);
            rec.num("c", a.c);
            rec.num("d", a.d);
        });
}

Registration g_handlers{{
    long_name_handler<proto::Name2recid>(false),
    long_name_handler<proto::Ftname2ft>(true),
    decode_handler<proto::Decodnam>(0),
    decode_handler<proto::Decodaliasnam>(1),
    decode_handler<proto::Decodraf>(2),
    decode_handler<proto::Decodaliasraf>(2),
    decode_handler<proto::Decon2f>(3),
    decode_handler<proto::Decodft>(4),
    serve<proto::Names2recids>(
        std::function<Outcome(Request&, Names2RecidsArgs&, Names2RecidsResult&)>(
            [](Request&, Names2RecidsArgs& a, Names2RecidsResult& r) {
                u_int n = a.names.count;
                // One identifier is returned per name, with -1 for a null name, and the status
                // counts the identifiers above 0.
                r.ids.ptr = static_cast<int32_t*>(std::calloc(n ? n : 1, sizeof(int32_t)));
                if (!r.ids.ptr) return kSystemError;
                r.ids.count = n;
                int32_t found = 0;
                for (u_int i = 0; i < n; ++i) {
                    const char* nm = a.names.ptr[i];
                    r.ids.ptr[i] = nm ? db().find_record(nm) : -1;
                    if (r.ids.ptr[i] > 0) ++found;
                }
                r.status = found;
                return kReply;
            }),
        [](Recorder& rec, const Names2RecidsArgs& a) {
            rec.num("count", a.names.count);
            for (u_int i = 0; i < a.names.count; ++i)
                if (a.names.ptr[i]) rec.text("name" + std::to_string(i + 1), a.names.ptr[i]);
        }),
    serve<proto::Decodeh34id>(
        std::function<Outcome(Request&, IdArgs&, DecodeH34IdResult&)>(
            [](Request&, IdArgs& a, DecodeH34IdResult& r) {
                // A history identifier is the record identifier of the record
                // whose history it names.
                const int32_t id = a.v[0];
                // Only a positive identifier of an existing record is known; the two other outputs
                // are always 0.
                bool known = id > 0 && db().record_exists(id);
                r.recid.set(known ? id : 0);
                r.value.set(0);
                r.value16.set(0);
                r.eb.set(known ? ok() : err(store::kNoRecord, id));
                return kReply;
            }),
        rec_ids),
    serve<proto::Chrecid>(
        [](Request&, IdArgs& a, ErrResult& r) {
            // The first two identifier arguments are passed to the store in order and only its
            // error block is sent.
            r.eb.set(db().change_record_id(a.v[0], a.v[1]));
            return kReply;
        },
        rec_ids),
    serve<proto::Definid>(IH([](Request&, IdArgs& a, LongResult& r) {
                              // The store's definition for the first identifier is sent as it is.
                              r.value = db().definition_of(a.v[0]);
                              return kReply;
                          }),
                          rec_ids),
    serve<proto::Recidmax>(IH([](Request&, IdArgs&, LongResult& r) {
                               // The argument identifiers are ignored; only the store's largest
                               // record identifier is sent.
                               r.value = db().max_record_id();
                               return kReply;
                           }),
                           rec_ids),
    getnamdb<proto::Getnamdb>(false),
    getnamdb<proto::GetnamdbL>(true),
    block_handler<proto::Getftdb>(1, false),
    block_handler<proto::GetftdbL>(1, true),
    block_handler<proto::Getnmfdb>(2, false),
    block_handler<proto::GetnmfdbL>(2, true),
    block_handler<proto::Getn2fdb>(3, false),
    block_handler<proto::Getn2fdbL>(3, true),
    getfldnams<proto::Getfldnams>(false),
    getfldnams<proto::GetfldnamsL>(true),
}};

}  // namespace
}  // namespace vq34::srv

// velquor34d's text calls (RDBASCII, WDBASCII, NLDBASCII, I2ASCIIDB,
// R2ASCIIDB, D2ASCIIDB, ASCIIDB2I, DATA2ASCIIDB, MRDBASCII): values as text in
// each field's display format (store/store_format.cpp); DATA2ASCII and
// ASCII2DATA: values of any data type as text and back, without a field.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "handlers/data_common.h"
#include "proto/data_ascii.h"

namespace vq34::srv {
namespace {

// The answer of a text call: the text blank-padded to the caller's size (a
// text that does not fit: kValueRange, no text), the count of characters
// that the value takes, and the error block.
template <class R>
Outcome text_answer(ERRBLOCK e, std::string text, int16_t size, R& r) {
    // Only an answer without an earlier failure is checked for fit. A size below 1, or a text
    // longer than size, becomes kValueRange with -22 and the text's length as detail words. For
    // example, a 10-character text asked for in 8 characters gives arg2 10, and no text is sent.
    if (!e.code && (size < 1 || text.size() > size_t(size))) e = err(store::kValueRange, -22, int32_t(text.size()));
    if (!e.code) {
        // The count is the length before padding, so the caller learns how many characters the
        // value takes. For example, "12.50" in a size of 8 gives count 5 and the text "12.50   ".
        r.count = int16_t(text.size());
        text.resize(size_t(size), ' ');
        // The padded text is copied into its own malloc'd block, which the result carries. If the
        // allocation fails, the call answers kSystemError instead of a reply.
        r.text.ptr = static_cast<char*>(std::malloc(text.size()));
        if (!r.text.ptr) return kSystemError;
        std::memcpy(r.text.ptr, text.data(), text.size());
        r.text.count = u_int(text.size());
    }
    // The block is set on every path, so a failed read or format reaches the caller with no text
    // and count unset.
    r.eb.set(e);
    return kReply;
}

// A byte list with a null pointer reads as an empty text. Otherwise exactly `count` bytes are
// taken, so no NUL is needed and embedded blanks are kept.
std::string text_of(const wire::Bytes& b) { return b.ptr ? std::string(b.ptr, b.count) : std::string(); }

// Writes the record and field of any argument type that has `recid` and `ftag` members to the call
// record.
template <class A>
void rec_field(Recorder& rec, const A& a) {
    rec.num("recid", a.recid);
    rec.num("ftag", a.ftag);
}

// Drops leading and trailing blanks only (not tabs). An empty or all-blank text gives an empty
// string, for example "  7.5 " gives "7.5".
std::string trimmed(const std::string& t) {
    const size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b, t.find_last_not_of(' ') - b + 1);
}

// A value of a request as a store value; its data type checked against the
// reported version first.
ERRBLOCK value_of(const TypedValue& tv, Value* v) {
    // Passes `old_proc` false, so text types need version 9 and -17 needs version 7. On failure *v
    // is left untouched.
    ERRBLOCK e = check_types(&tv.type, 1, false);
    if (!e.code) *v = from_mem(tv.type, tv.store);
    return e;
}

// MRDBASCII: from entry `cursor` on, each field's text and a line feed, as
// many whole entries as the caller's size takes.
Outcome mrdbascii(MrdbasciiArgs& a, MrdbasciiResult& r) {
    Scratch& s = scratch();
    const u_int n = a.refs.count;
    // At least one block is allocated, so data() has storage even for an empty reference list. The
    // result points into the scratch vector and owns nothing.
    s.ebs.assign(n ? n : 1, ERRBLOCK{});
    r.ebs.ptr = s.ebs.data();
    r.ebs.count = n;
    // The cursor counts only when `more` is set; a first call always starts at entry 0.
    const int32_t start = a.more ? a.cursor : 0;
    // start may equal n, which gives an empty page, but may not exceed it. For example, 3
    // references with cursor 4 give kArgRange with arg1 4.
    if (a.size < 1 || start < 0 || u_int(start) > n) {
        r.eb.set(err(store::kArgRange, start));
        return kReply;
    }
    std::string out;
    u_int k = u_int(start);
    for (; k < n; ++k) {
        std::string t;
        // A field that cannot be read still takes a line: its text is cleared, so it sends just a
        // line feed, and its block records the failure.
        ERRBLOCK e = db().read_formatted(a.refs.ptr[k].recid, a.refs.ptr[k].tag, &t);
        if (e.code) t.clear();
        // The +1 is the entry's line feed. With size 20, a 3-character first text takes 4
        // characters and a 17-character second text would need 22, so the page stops after one
        // entry.
        if (out.size() + t.size() + 1 > size_t(a.size)) {
            // If even the first entry of a page cannot fit, the whole call fails with kValueRange
            // and the size that entry needs, text plus line feed. The caller then learns how much
            // room to give instead of getting an empty page.
            if (k == u_int(start)) {
                r.eb.set(err(store::kValueRange, -22, int32_t(t.size() + 1)));
                return kReply;
            }
            break;
        }
        // Only entries that are sent get their block. Entries after the break keep the zeroed
        // block from the assign above.
        s.ebs[k] = e;
        out += t;
        out += '\n';
    }
    // With 5 references, start 2 and a stop at k = 4, this gives done 2, cursor 4 and more 1. The
    // caller passes cursor back with more set to continue.
    r.done = int16_t(k - u_int(start));
    r.cursor = int32_t(k);
    r.more = k < n ? 1 : 0;
    // The size check above keeps out.size() no larger than a.size, so this only pads with blanks.
    out.resize(size_t(a.size), ' ');
    // The text is freed with the result.
    r.text.ptr = static_cast<char*>(std::malloc(out.size()));
    if (!r.text.ptr) return kSystemError;
    std::memcpy(r.text.ptr, out.data(), out.size());
    r.text.count = u_int(out.size());
    // The call itself succeeds even when entries failed; their statuses are only in the per-entry
    // blocks.
    r.eb.set(ok());
    return kReply;
}

// MDATA2ASCIIDB, MOCCDATA2ASCIIDB: each value formatted with the field's
// display format (278: entry k stands for occurrence first + k, which must
// exist; option 1 counts without the blanks around the text); per entry the
// characters its text takes and its status (-16 wider than `width`). At
// most kMdataPage entries per call from the cursor (1-based) on; the call's
// block is the first failing entry's.
constexpr u_int kMdataPage = 256;

// `occurrences` is true only for MOCCDATA2ASCIIDB. Only character counts and statuses are returned
// here, never the texts.
Outcome mdata(MdataArgs& a, MdataResult& r, bool occurrences) {
    Scratch& s = scratch();
    const u_int n = a.types.count;
    s.ebs.assign(n ? n : 1, ERRBLOCK{});
    r.ebs.ptr = s.ebs.data();
    r.ebs.count = n;
    // calloc zeroes the counts, so entries that fail or lie outside this page report 0 characters.
    r.counts.ptr = static_cast<int16_t*>(std::calloc(n ? n : 1, sizeof(int16_t)));
    if (!r.counts.ptr) return kSystemError;
    r.counts.count = n;
    // The cursor is 1-based. It is taken as 64-bit, so cursor 0 with `more` set gives -1 and is
    // refused, and cursor 257 gives start 256.
    const int64_t start = a.more ? int64_t(a.cursor) - 1 : 0;
    if (start < 0 || start > int64_t(n)) {
        r.eb.set(err(store::kArgRange, a.cursor));
        return kReply;
    }
    int occ_count = 0;
    if (occurrences) {
        // The occurrence count is read once before the loop; if that read fails, the call ends
        // with its block.
        ERRBLOCK e = db().occurrence_count(a.recid, a.ftag, &occ_count);
        if (e.code) {
            r.eb.set(e);
            return kReply;
        }
    }
    ERRBLOCK first_failure = ok();
    u_int k = u_int(start);
    // With 600 entries and no cursor, this page covers entries 0..255 and returns cursor 257 with
    // more 1. The next call then starts at entry 256.
    for (; k < n && k - u_int(start) < kMdataPage; ++k) {
        ERRBLOCK e = check_types(&a.types.ptr[k], 1, false);
        // k is the absolute entry index, not one relative to the page. For example, first 10 and k
        // 3 give occurrence 13, which must lie in 1..occ_count.
        const int32_t occ = int32_t(a.first) + int32_t(k);
        if (!e.code && occurrences && (occ < 1 || occ > occ_count)) e = err(store::kOccRange, a.recid, occ);
        std::string t;
        // The value's memory is read as the entry's own declared type.
        if (!e.code) e = db().format_value(a.recid, a.ftag, from_mem(a.types.ptr[k], a.values.ptrs[k]), &t);
        // Trimming happens before the width check, so with option 1 the width applies to the
        // trimmed text.
        if (!e.code && occurrences && a.option == 1) t = trimmed(t);
        // The comparison is 64-bit and signed, so a negative width makes every entry fail, even an
        // empty text.
        if (!e.code && int64_t(t.size()) > int64_t(a.width)) e = err(store::kValueRange, -22, int32_t(t.size()));
        if (!e.code) r.counts.ptr[k] = int16_t(t.size());
        s.ebs[k] = e;
        // Later entries are still formatted after a failure; only the first failing block becomes
        // the call's block.
        if (e.code && !first_failure.code) first_failure = e;
    }
    // The cursor is returned 1-based, one past the last entry handled.
    r.cursor = int32_t(k) + 1;
    r.more = k < n ? 1 : 0;
    r.eb.set(first_failure);
    return kReply;
}

// Values are recorded only when both the type list and the value pointers are present, named v1,
// v2, … after their 1-based position.
void rec_mdata(Recorder& rec, const MdataArgs& a) {
    rec.num("recid", a.recid);
    rec.num("ftag", a.ftag);
    rec.num("first", a.first);
    rec.num("width", a.width);
    rec.list("types", a.types.ptr, a.types.count);
    if (a.values.ptrs && a.types.ptr) {
        for (u_int k = 0; k < a.types.count; ++k)
            rec.text("v" + std::to_string(k + 1), value_text(a.types.ptr[k], a.values.ptrs[k]));
    }
    rec.num("cursor", a.cursor);
    rec.num("more", a.more);
}

// Each serve pairs a procedure's handler with a second function that writes its arguments to the
// call record.
Registration g_handlers{{
    serve<proto::Rdbascii>([](Request&, AsciiReadArgs& a, AsciiTextResult& r) {
        std::string t;
        // A read failure is passed on to text_answer, which then skips the fit check and sends no
        // text.
        ERRBLOCK e = db().read_formatted(a.recid, a.ftag, &t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const AsciiReadArgs& a) {
        rec_field(rec, a);
        rec.num("size", a.size);
    }),
    serve<proto::Nldbascii>([](Request&, NldbasciiArgs& a, AsciiTextResult& r) {
        std::string t;
        ERRBLOCK e = db().read_formatted(a.recid, a.ftag, &t);
        // Any nonzero option strips blanks at both ends, as trimmed() does, before the text is
        // checked for fit.
        if (a.option) {
            size_t b = t.find_first_not_of(' ');
            t = b == std::string::npos ? std::string() : t.substr(b, t.find_last_not_of(' ') - b + 1);
        }
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const NldbasciiArgs& a) {
        rec_field(rec, a);
        rec.num("option", a.option);
        rec.num("size", a.size);
    }),
    serve<proto::I2asciidb>([](Request&, I2asciiArgs& a, AsciiTextResult& r) {
        Value v;
        // The value is built with the type code and member that format_value expects, then
        // formatted with the field's display format.
        v.type = -4;
        v.i = a.value;
        std::string t;
        ERRBLOCK e = db().format_value(a.recid, a.ftag, v, &t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const I2asciiArgs& a) {
        rec_field(rec, a);
        rec.num("value", a.value);
    }),
    serve<proto::R2asciidb>([](Request&, R2asciiArgs& a, AsciiTextResult& r) {
        Value v;
        v.type = -5;
        v.f = a.value;
        std::string t;
        ERRBLOCK e = db().format_value(a.recid, a.ftag, v, &t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const R2asciiArgs& a) {
        rec_field(rec, a);
        // std::to_string prints a floating value with six decimals, so the call record shows it
        // that way.
        rec.raw("value", std::to_string(a.value));
    }),
    serve<proto::D2asciidb>([](Request&, D2asciiArgs& a, AsciiTextResult& r) {
        Value v;
        v.type = -6;
        v.d = a.value;
        std::string t;
        ERRBLOCK e = db().format_value(a.recid, a.ftag, v, &t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const D2asciiArgs& a) {
        rec_field(rec, a);
        rec.raw("value", std::to_string(a.value));
    }),
    serve<proto::Wdbascii>([](Request&, WdbasciiArgs& a, AsciiWriteResult& r) {
        // Any nonzero option is passed on as true.
        r.eb.set(db().write_formatted(a.recid, a.ftag, text_of(a.text), a.option != 0));
        return kReply;
    }, [](Recorder& rec, const WdbasciiArgs& a) {
        rec_field(rec, a);
        rec.text("text", a.text.ptr ? a.text.ptr : "", a.text.ptr ? a.text.count : 0);
        rec.num("option", a.option);
    }),
    serve<proto::Asciidb2i>([](Request&, Asciidb2iArgs& a, Asciidb2iResult& r) {
        int32_t v = 0;
        ERRBLOCK e = db().parse_formatted(a.recid, a.ftag, text_of(a.text), &v);
        // The value is marked present only when parsing succeeded.
        if (!e.code) r.value.set(v);
        r.eb.set(e);
        return kReply;
    }, [](Recorder& rec, const Asciidb2iArgs& a) {
        rec_field(rec, a);
        rec.text("text", a.text.ptr ? a.text.ptr : "", a.text.ptr ? a.text.count : 0);
    }),
    serve<proto::Data2asciidb>([](Request&, Data2asciidbArgs& a, Data2asciidbResult& r) {
        Value v;
        ERRBLOCK e = value_of(a.value, &v);
        std::string t;
        if (!e.code) e = db().format_value(a.recid, a.ftag, v, &t);
        Store::FieldDefinitionData d;
        // The field's own data type is reported only when its definition can be read. Failing to
        // read it does not fail the call.
        if (!e.code && db().field_definition(a.recid, a.ftag, &d).code == 0) r.type = d.type;
        // Option 1 trims before text_answer, so the fit check sees the trimmed length.
        if (!e.code && a.option == 1) t = trimmed(t);
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const Data2asciidbArgs& a) {
        rec_field(rec, a);
        rec.num("type", a.value.type);
        rec.num("option", a.option);
        rec.num("w3", a.w3);
        rec.num("w4", a.w4);
        rec.num("size", a.size);
    }),
    // DATA2ASCII: the value as the conversions show it (numbers, times,
    // record names); option 1 right-aligns it in the caller's size.
    serve<proto::Data2ascii>([](Request&, Data2asciiArgs& a, AsciiTextResult& r) {
        Value v;
        ERRBLOCK e = value_of(a.value, &v);
        std::vector<Value> out;
        size_t done = 0;
        // The conversion is to the text type -22. A size below 1 is passed on as 1, yet
        // text_answer still refuses that size with kValueRange.
        if (!e.code) e = db().convert_values({v}, -22, a.size < 1 ? 1 : a.size, out, &done);
        // out[0] is read only when the conversion succeeded.
        std::string t = e.code ? std::string() : out[0].text;
        // For example, a 3-character text in size 8 gets 5 leading blanks. A text already as long
        // as size, or longer, is left as it is.
        if (!e.code && a.option == 1 && t.size() < size_t(a.size)) t.insert(0, size_t(a.size) - t.size(), ' ');
        return text_answer(e, std::move(t), a.size, r);
    }, [](Recorder& rec, const Data2asciiArgs& a) {
        rec.num("recid", a.recid);
        rec.num("type", a.value.type);
        rec.num("option", a.option);
        rec.text("value", value_text(a.value.type, a.value.store));
    }),
    // ASCII2DATA: the text read as a value of the type asked for.
    serve<proto::Ascii2data>([](Request&, Ascii2dataArgs& a, Ascii2dataResult& r) {
        // A refused type skips the conversion, but the block is still sent.
        ERRBLOCK e = check_types(&a.type, 1, false);
        Value in;
        // The input is the request's text, given as a value of text type -22.
        in.type = -22;
        in.text = text_of(a.text);
        std::vector<Value> out;
        size_t done = 0;
        if (!e.code) e = db().convert_values({in}, a.type, a.size, out, &done);
        if (!e.code) {
            r.present = 1;
            r.value.type = a.type;
            // For text types the store is then overwritten with a pointer to a fresh,
            // NUL-terminated copy of the text.
            to_mem(out[0], r.value.store, scratch());
            if (datatype_is_vartext(a.type)) {
                // The result's free pass frees the text: it gets its own copy.
                char* t = static_cast<char*>(std::malloc(out[0].text.size() + 1));
                if (!t) return kSystemError;
                std::memcpy(t, out[0].text.data(), out[0].text.size());
                t[out[0].text.size()] = '\0';
                // The pointer's bytes themselves are copied into the value store.
                std::memcpy(r.value.store, &t, sizeof t);
            }
        }
        r.eb.set(e);
        return kReply;
    }, [](Recorder& rec, const Ascii2dataArgs& a) {
        rec.num("type", a.type);
        rec.text("text", a.text.ptr ? a.text.ptr : "", a.text.ptr ? a.text.count : 0);
        rec.num("size", a.size);
    }),
    serve<proto::Mrdbascii>([](Request&, MrdbasciiArgs& a, MrdbasciiResult& r) { return mrdbascii(a, r); },
                            [](Recorder& rec, const MrdbasciiArgs& a) {
                                // Each reference is flattened to a recid, tag pair so the whole
                                // list records as one line.
                                std::vector<int32_t> flat;
                                for (u_int k = 0; k < a.refs.count; ++k) {
                                    flat.push_back(a.refs.ptr[k].recid);
                                    flat.push_back(a.refs.ptr[k].tag);
                                }
                                rec.list("refs", flat.data(), flat.size());
                                rec.num("cursor", a.cursor);
                                rec.num("more", a.more);
                                rec.num("size", a.size);
                            }),
    serve<proto::Mdata2asciidb>([](Request&, MdataArgs& a, MdataResult& r) { return mdata(a, r, false); },
                                rec_mdata),
    serve<proto::Moccdata2asciidb>([](Request&, MdataArgs& a, MdataResult& r) { return mdata(a, r, true); },
                                   rec_mdata),
}};

}  // namespace
}  // namespace vq34::srv

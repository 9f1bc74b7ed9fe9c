// Text calls (RDBASCII, WDBASCII, NLDBASCII, I2ASCIIDB, R2ASCIIDB,
// D2ASCIIDB, ASCIIDB2I, DATA2ASCIIDB, DATA2ASCII, ASCII2DATA, MRDBASCII): the
// server formats and reads the text (with the field's display format where
// a field is named); the library runs the frame and copies.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/last_error.h"
#include "data/call.h"
#include "proto/data_ascii.h"

namespace vq34 {
namespace {

// Frame on the record, one call of P, the server's error block to *eb.
template <class P, class Take>
void field_text_call(int32_t recid, typename P::Args& a, ERRBLOCK* eb, Take&& take) {
    // On success, frame_enter writes the identifier to send back into recid. That is why a.recid
    // is set only after it. A failed enter returns before any call, and DaFinishCall is skipped
    // with it.
    if (!frame_enter(&recid, eb, nullptr)) return;
    a.recid = recid;
    typename P::Result r;
    // The reply is read only between a successful call and call_end<P>. So `take` and copy_eb must
    // run before call_end, never after it.
    if (data::call<P>(a, r)) {
        take(r);
        data::copy_eb(r.eb, eb);
        data::call_end<P>(r);
    }
    // This runs on every path that got past frame_enter, whether or not the remote call succeeded.
    // It pairs with the frame that was opened.
    DaFinishCall(eb);
}

// A text answer: exactly the bytes that the reply carries (at most the
// caller's length) and the server's count.
template <class P>
void text_out(int32_t recid, typename P::Args& a, char* text, int16_t length, int16_t* count, ERRBLOCK* eb) {
    // Zeroing the count first means it reads 0 after any early return or failed call.
    if (count) *count = 0;
    // A read needs room for at least one byte. Length 0, negative lengths and a null buffer all
    // give DA_ARGUMENT_OUT_OF_RANGE, and nothing is sent.
    if (!text || length < 1) {
        if (eb) eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    // The caller's room is sent as the size, and the copy below is clipped to it as well. For
    // example, length 10 with a 14-byte reply copies 10 bytes and adds no terminator.
    a.size = length;
    field_text_call<P>(recid, a, eb, [&](AsciiTextResult& r) {
        // A reply with no byte pointer counts as empty.
        size_t n = r.text.ptr ? r.text.count : 0;
        if (n > size_t(length)) n = size_t(length);
        if (n) std::memcpy(text, r.text.ptr, n);
        // The count is the server's own figure, taken as it comes. It may differ from the number
        // of bytes copied.
        if (count) *count = r.count;
    });
}

// Copies the bytes of a text answer (at most the caller's length).
void copy_text(const wire::Bytes& b, char* text, int16_t length) {
    // The same clipping as text_out: at most `length` bytes are copied, and no terminator is
    // added.
    size_t n = b.ptr ? b.count : 0;
    if (n > size_t(length)) n = size_t(length);
    if (n) std::memcpy(text, b.ptr, n);
}

// A value to send: a copy of the caller's value in `tv`. A record pointer
// (-1, -2) must name the call's server `index` (an index of 0 counts as the
// default) and goes without its index. False with the status in *eb (-1003
// with arg1 the call's server, arg2 the value's).
bool value_to_send(TypedValue& tv, int16_t type, const void* value, int16_t index, ERRBLOCK* eb) {
    // The type is checked before datatype_words is used to size the copy.
    if (!value || !datatype_valid(type)) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return false;
    }
    // Types are measured in 16-bit words, so the byte count is twice the word count.
    std::memcpy(tv.store, value, size_t(datatype_words(type)) * 2);
    tv.type = type;
    if (data::is_pointer_type(type)) {
        const int32_t id = data::id_at(tv.store);
        // Only positive identifiers are checked and stripped. Zero and negative pointer values are
        // sent as the caller gave them.
        if (id > 0) {
            const int16_t other = data::index_of(id);
            // `index` is the server of the call's record, found before frame_enter rewrote that
            // record's identifier.
            if (other != index) {
                data::set_mismatch(eb, index, int16_t(DaGetServerIndex(id)));
                return false;
            }
            // Only the copy in tv.store loses the server bits. The caller's value stays as it was.
            data::set_id_at(tv.store, DaGetRecordId(id));
        }
    }
    return true;
}

// Towards a server below version 7 an XUST (-17) goes as XTS (-8).
void fit_version(TypedValue& tv, uint32_t version) {
    // The conversion works on the copy in place, and the type is changed with it so the server
    // decodes the older layout.
    if (tv.type == DA_DT_XUST && version < 7) {
        data::xust_to_xts_at(tv.store);
        tv.type = DA_DT_XTS;
    }
}

// MDATA2ASCIIDB and MOCCDATA2ASCIIDB: many values checked against a
// field's display format; per entry the number of characters its text
// takes and its status.
void many_values(int32_t recid, int16_t count, MdataArgs& a, const int16_t* types, void* const* values,
                 int32_t* cursor, int32_t* more, int16_t* counts, ERRBLOCK* ebs, ERRBLOCK* eb) {
    // Without an error block nothing can be reported, so the call returns before touching any
    // argument.
    if (!frame_has_eb(eb)) return;
    eb->code = 0;
    if (count < 1 || !types || !values || !counts || !ebs) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    // A second cursor word that is not 0 needs a positive first one.
    const int32_t go_on = more ? *more : 0;
    // For example, more = 1 with cursor 0 (or no cursor) is refused with data::kTextSize, and
    // nothing is sent.
    if (go_on != 0 && (!cursor || *cursor < 1)) {
        eb->code = data::kTextSize;
        return;
    }
    // Every entry is validated before any copy is made or the frame is entered. One bad entry
    // rejects the whole call.
    for (int16_t k = 0; k < count; ++k)
        if (!values[k] || !datatype_valid(types[k])) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
    // Record pointers must be on the record's server; they go without their
    // index, in copies (the caller's values are not changed).
    const int16_t index = frame_server_index(recid);
    // sent_types and ptrs start as copies of the caller's arrays. An entry is redirected to a
    // private copy only when it must change.
    std::vector<int16_t> sent_types(types, types + count);
    std::vector<void*> ptrs(values, values + count);
    std::vector<std::vector<unsigned char>> copies;
    // copy_of copies the caller's original bytes for entry k, points ptrs[k] at the copy and
    // returns it. That copy is then changed in place.
    auto copy_of = [&](int16_t k) {
        copies.emplace_back(static_cast<const unsigned char*>(values[k]),
                            static_cast<const unsigned char*>(values[k]) + size_t(datatype_words(types[k])) * 2);
        ptrs[size_t(k)] = copies.back().data();
        return ptrs[size_t(k)];
    };
    // Room is reserved for one copy per entry.
    copies.reserve(size_t(count));
    for (int16_t k = 0; k < count; ++k) {
        if (!data::is_pointer_type(types[k])) continue;
        const int32_t id = data::id_at(values[k]);
        if (id <= 0) continue;
        // The first pointer on another server stops the call with the mismatch status, before the
        // frame is entered.
        if (data::index_of(id) != index) {
            data::set_mismatch(eb, index, int16_t(DaGetServerIndex(id)));
            return;
        }
        data::set_id_at(copy_of(k), DaGetRecordId(id));
    }
    uint32_t version = 0;
    if (!frame_enter(&recid, eb, nullptr, &version)) return;
    // The server version is known only after frame_enter, so XUST values are downgraded here, in
    // copies, not in the caller's buffers.
    if (version < 7)
        for (int16_t k = 0; k < count; ++k)
            if (types[k] == DA_DT_XUST) {
                data::xust_to_xts_at(copy_of(k));
                sent_types[size_t(k)] = DA_DT_XTS;
            }
    *eb = ERRBLOCK{-71, 0, 0};
    a.recid = recid;
    a.types.ptr = sent_types.data();
    a.types.count = u_int(count);
    a.values.types = sent_types.data();
    a.values.count = count;
    a.values.ptrs = ptrs.data();
    // The caller's cursor is sent only when continuing. A fresh pass starts at cursor 0.
    a.cursor = go_on ? *cursor : 0;
    a.more = go_on;
    MdataResult r;
    auto take = [&](MdataResult& res) {
        // Counts are clipped to the caller's `count` slots, even if the server returns more.
        const u_int n = std::min<u_int>(res.counts.count, u_int(count));
        for (u_int k = 0; k < n; ++k) counts[k] = res.counts.ptr[k];
        if (cursor) *cursor = res.cursor;
        if (more) *more = res.more;
        data::copy_eb(res.eb, eb);
    };
    // Before decoding, the reply's error-block array is pointed at the caller's ebs, with room for
    // `count` entries. Per-entry statuses then decode straight into the caller's array.
    auto prepare = [&] {
        r.ebs.ptr = ebs;
        r.ebs.room = count;
    };
    // Only MOCCDATA2ASCIIDB sets `occurrences`, and that flag picks which remote procedure is
    // used.
    const bool called = a.occurrences ? data::call_prepared<proto::Moccdata2asciidb>(a, r, prepare)
                                      : data::call_prepared<proto::Mdata2asciidb>(a, r, prepare);
    if (called) {
        take(r);
        if (a.occurrences) data::call_end<proto::Moccdata2asciidb>(r);
        else data::call_end<proto::Mdata2asciidb>(r);
    }
    DaFinishCall(eb);
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

// The server formats the field's value and returns it as unterminated text. `count` gets the
// server's character count.
VQ34_API void RDBASCII(int32_t recid, int32_t ftag, char* text, int16_t length, int16_t* count, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        AsciiReadArgs a;
        a.ftag = ftag;
        text_out<proto::Rdbascii>(recid, a, text, length, count, eb);
    });
}

// The option byte is passed on as a char, without being checked.
VQ34_API void NLDBASCII(int32_t recid, int32_t ftag, uint8_t option, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb) {
    data::guard(eb, [&] {
        NldbasciiArgs a;
        a.ftag = ftag;
        a.option = char(option);
        text_out<proto::Nldbascii>(recid, a, text, length, count, eb);
    });
}

// The integer is formatted with the named field's display format. The same holds for the real and
// double forms below.
VQ34_API void I2ASCIIDB(int32_t recid, int32_t ftag, int32_t value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb) {
    data::guard(eb, [&] {
        I2asciiArgs a;
        a.ftag = ftag;
        a.value = value;
        text_out<proto::I2asciidb>(recid, a, text, length, count, eb);
    });
}

VQ34_API void R2ASCIIDB(int32_t recid, int32_t ftag, float value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb) {
    data::guard(eb, [&] {
        R2asciiArgs a;
        a.ftag = ftag;
        a.value = value;
        text_out<proto::R2asciidb>(recid, a, text, length, count, eb);
    });
}

VQ34_API void D2ASCIIDB(int32_t recid, int32_t ftag, double value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb) {
    data::guard(eb, [&] {
        D2asciiArgs a;
        a.ftag = ftag;
        a.value = value;
        text_out<proto::D2asciidb>(recid, a, text, length, count, eb);
    });
}

// Text is sent with the caller's exact length. No terminator is needed or looked for.
VQ34_API void WDBASCII(int32_t recid, int32_t ftag, const char* text, int16_t length, uint8_t option, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // Unlike the read calls, length 0 is allowed here, which sends empty text.
        if (!text || length < 0) {
            if (eb) eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        WdbasciiArgs a;
        a.ftag = ftag;
        a.text.ptr = const_cast<char*>(text);
        a.text.count = u_int(length);
        a.option = char(option);
        field_text_call<proto::Wdbascii>(recid, a, eb, [](AsciiWriteResult&) {});
    });
}

// The server parses the text with the field's format and returns an integer.
VQ34_API void ASCIIDB2I(int32_t recid, int32_t ftag, const char* text, int16_t length, int32_t* value, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!text || length < 0 || !value) {
            if (eb) eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        Asciidb2iArgs a;
        a.ftag = ftag;
        a.text.ptr = const_cast<char*>(text);
        a.text.count = u_int(length);
        field_text_call<proto::Asciidb2i>(recid, a, eb, [&](Asciidb2iResult& r) {
            // When the reply carries no value, *value keeps whatever the caller had in it.
            if (r.value.present) *value = r.value.value;
        });
    });
}

// w3 and w4 are passed to the server untouched.
VQ34_API void DATA2ASCIIDB(int32_t recid, int32_t ftag, int32_t type, int32_t option, int32_t w3, int32_t w4,
                           const void* value, char* text, int16_t length, int16_t* count, int16_t* second,
                           ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (count) *count = 0;
        if (!frame_has_eb(eb)) return;
        eb->code = 0;
        // The type arrives as 32 bits and must fit in 16 bits before it is narrowed for
        // value_to_send.
        if (!text || length < 1 || type < INT16_MIN || type > INT16_MAX) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        // The index comes from the record before frame_enter strips it, so pointer values are
        // compared against the record's server.
        const int16_t index = frame_server_index(recid);
        Data2asciidbArgs a;
        // value_to_send runs before the frame is entered. A refused value therefore returns
        // without DaFinishCall.
        if (!value_to_send(a.value, int16_t(type), value, index, eb)) return;
        uint32_t version = 0;
        if (!frame_enter(&recid, eb, nullptr, &version)) return;
        fit_version(a.value, version);
        a.recid = recid;
        a.ftag = ftag;
        a.option = option;
        a.w3 = w3;
        a.w4 = w4;
        a.size = length;
        Data2asciidbResult r;
        if (data::call<proto::Data2asciidb>(a, r)) {
            copy_text(r.text, text, length);
            if (count) *count = r.count;
            // `second` gets the type word from the reply.
            if (second) *second = r.type;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Data2asciidb>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void DATA2ASCII(const void* value, int32_t recid, int16_t type, uint8_t option, char* text, int16_t length,
                         int16_t* count, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (count) *count = 0;
        if (!frame_has_eb(eb)) return;
        eb->code = 0;
        // value_to_send repeats these checks, but this one rejects bad arguments before any server
        // is chosen.
        if (!text || length < 1 || !value || !datatype_valid(type)) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        // One server: the frame on `id`; true when the server completed the request.
        auto one = [&](int32_t id) {
            const int16_t index = frame_server_index(id);
            Data2asciiArgs a;
            if (!value_to_send(a.value, type, value, index, eb)) return false;
            uint32_t version = 0;
            if (!frame_enter(&id, eb, nullptr, &version)) return false;
            fit_version(a.value, version);
            a.recid = id;
            a.option = char(option);
            a.size = length;
            AsciiTextResult r;
            if (data::call<proto::Data2ascii>(a, r)) {
                copy_text(r.text, text, length);
                if (count) *count = r.count;
                data::copy_eb(r.eb, eb);
                data::call_end<proto::Data2ascii>(r);
            }
            // Success means the frame finished cleanly and the server reported status 0. Anything
            // else lets the enumeration move on to the next server.
            return DaFinishCall(eb) == 0 && eb->code == 0;
        };
        // A nonzero recid pins the call to that record's server, with no fallback.
        if (recid != 0) {
            one(recid);
            return;
        }
        // No record: the servers are offered the request in turn until one
        // completes it (no server at all: -1001).
        *eb = ERRBLOCK{DA_INVALID_SERVER_INDEX, 0, 0};
        struct Ctx {
            decltype(one)* f;
            ERRBLOCK* eb;
        } ctx{&one, eb};
        DaEnumServers(
            DA_INFO_STATE,
            [](DA_SERVER_INFO* info, void* user) -> int32_t {
                auto* c = static_cast<Ctx*>(user);
                // Returning 1 skips a server that is not connected. Returning 0 from a successful
                // call ends the walk.
                if (info->state != DA_STATE_CONNECTED) {
                    if (info->state == 2) *c->eb = ERRBLOCK{DA_SERVER_DOWN, info->server_index, 0};
                    return 1;
                }
                // Embedding into record 1 and then clearing bit 0 leaves only the index. For
                // example, index 3 gives 3 << 21 = 0x00600000.
                const int32_t id = DaEmbedServerIndex(1, info->server_index) & ~1;  // only the server index
                return (*c->f)(id) ? 0 : 1;
            },
            &ctx);
    });
}

// Text is parsed into a typed value by the server, with no field format. The result is decoded
// directly into the caller's buffer.
VQ34_API void ASCII2DATA(const char* text, int16_t length, int16_t type, void* value, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!frame_has_eb(eb)) return;
        eb->code = 0;
        // Empty text (length 0) is allowed with a null pointer. A negative length is not.
        if ((!text && length > 0) || length < 0 || !value || !datatype_valid(type)) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        int16_t size = 0;
        // For variable-length text, the room available is read from the caller's value area and
        // sent as the size. A room below 1 is refused.
        if (datatype_is_vartext(type)) {
            size = data::text_room_at(value);
            if (size < 1) {
                eb->code = data::kTextSize;
                return;
            }
        }
        int32_t id = 0;
        int16_t index = 0;
        uint32_t version = 0;
        // An identifier of 0 lets frame_enter pick the server. Its index comes back in `index` and
        // is used below to re-embed record pointers.
        if (!frame_enter(&id, eb, &index, &version)) return;
        // Variable text needs a server of version 9 or later. The refusal happens after
        // frame_enter and skips DaFinishCall.
        if (datatype_is_vartext(type) && version < 9) {
            eb->code = data::kTooOld;
            return;
        }
        // A server older than version 7 is asked for XTS instead of XUST. The value is converted
        // back below.
        const int16_t sent = type == DA_DT_XUST && version < 7 ? int16_t(DA_DT_XTS) : type;
        Ascii2dataArgs a;
        a.type = sent;
        a.text.ptr = const_cast<char*>(text);
        a.text.count = u_int(length);
        a.size = size;
        Ascii2dataResult r;
        bool got = false;
        // The reply's value target is set to the caller's buffer and the type asked for, so
        // decoding writes there directly.
        if (data::call_prepared<proto::Ascii2data>(a, r, [&] {
                r.value.at = value;
                r.value.want = sent;
            })) {
            got = r.present != 0;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Ascii2data>(r);
        }
        // The value is touched only after a clean finish with a value present. Otherwise the
        // buffer holds whatever decoding left.
        if (DaFinishCall(eb) == 0 && got) {
            if (sent != type) data::xts_to_xust_at(value);
            // Returned record pointers have no server bits. The server's index is added again so
            // the value names that server.
            if (data::is_pointer_type(type)) data::set_id_at(value, data::embed(data::id_at(value), index));
        }
    });
}

// Fields of several records, all on one server, are read as text in one or more passes driven by
// cursor and more.
VQ34_API void MRDBASCII(int16_t count, const DA_RECID_PAIR* refs, int32_t* cursor, int32_t* more, int16_t* done,
                        char* text, int16_t length, ERRBLOCK* ebs, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!frame_has_eb(eb)) return;
        eb->code = 0;
        if (count < 1 || !refs || !ebs || !text || length < 1) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        int16_t index = 0;
        std::vector<RecidPair> stripped;
        // All pairs must name one server. Their stripped copies are what get sent, and the
        // caller's refs are left unchanged.
        if (!data::pairs_one_server(refs, count, &index, &stripped, eb)) return;
        *eb = ERRBLOCK{};
        // The per-pair error blocks are cleared before the frame is entered, so they read 0 after
        // any failure that follows.
        std::memset(ebs, 0, size_t(count) * sizeof(ERRBLOCK));
        // The frame is entered on the server alone, built the same way as in DATA2ASCII.
        int32_t target = DaEmbedServerIndex(1, index) & ~1;  // only the server index
        if (!frame_enter(&target, eb, nullptr)) return;
        // The cursor words are checked only after the frame is entered.
        if (!cursor || *cursor < 0 || !more) {
            eb->code = data::kTextSize;
            return;
        }
        // more = 0 starts a new pass, so whatever cursor the caller left is ignored.
        if (*more == 0) *cursor = 0;
        MrdbasciiArgs a;
        a.refs.ptr = stripped.data();
        a.refs.count = u_int(count);
        a.cursor = *cursor;
        a.more = *more;
        a.size = length;
        MrdbasciiResult r;
        if (data::call_prepared<proto::Mrdbascii>(a, r, [&] {
                r.ebs.ptr = ebs;
                r.ebs.room = count;
            })) {
            // Like the other text calls, the copy is clipped to `length` and no terminator is
            // added.
            copy_text(r.text, text, length);
            if (done) *done = r.done;
            *cursor = r.cursor;
            *more = r.more;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Mrdbascii>(r);
        }
        DaFinishCall(eb);
    });
}

// The field's display format applies to every value, and `width` is passed on to the server.
VQ34_API void MDATA2ASCIIDB(int32_t recid, int16_t count, int32_t ftag, const int16_t* types, void* const* values,
                            int32_t* cursor, int32_t* more, int16_t* counts, int32_t width, ERRBLOCK* ebs,
                            ERRBLOCK* eb) {
    data::guard(eb, [&] {
        MdataArgs a;
        a.ftag = ftag;
        a.width = width;
        many_values(recid, count, a, types, values, cursor, more, counts, ebs, eb);
    });
}

// `first` and `option` are used only by this form, and `occurrences` routes many_values to the
// occurrence procedure.
VQ34_API void MOCCDATA2ASCIIDB(int32_t recid, int16_t count, int32_t ftag, int16_t first, const int16_t* types,
                               void* const* values, int32_t* cursor, int32_t* more, int16_t* counts, int32_t width,
                               int32_t option, ERRBLOCK* ebs, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        MdataArgs a;
        a.ftag = ftag;
        a.first = first;
        a.option = option;
        a.width = width;
        a.occurrences = true;
        many_values(recid, count, a, types, values, cursor, more, counts, ebs, eb);
    });
}

}  // extern "C"

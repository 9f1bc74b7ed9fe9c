// Single-point history reads: RHISDATA, RHISDATAX, RHISDATAREV, RHIS34DATA,
// RHIS34INTERPOLATE, RHIS34AGGR, RHIS34AGGREG, RHISASCII, NLHISASCII.
#include <algorithm>
#include <cstring>
#include <vector>

#include "history/common.h"
#include "proto/history_reads.h"

namespace vq34 {
namespace {

using namespace history;

// The decoding context of an answer's field values: the caller's buffers,
// the types sent (their layouts are the caller's), and the room.
FieldValues into_fields(const int16_t* sent, int16_t count, void* const* bufs, int32_t room) {
    // Wraps the caller's per-field buffers for the decoder. The const is cast away only to fit
    // FieldValues. The room is converted by room_of, and the two counters are left at zero for the
    // decoder to fill.
    return FieldValues{sent, count, const_cast<void**>(bufs), 0, room_of(room), 0};
}

// Gathers the arguments of RHISDATA, RHISDATAX, RHISDATAREV and RHISASCII so one template can
// serve them. RHISDATA fills start and leaves start_time null. The others pass start 0 and a start
// time. RHISASCII passes null values, nfields_out and word_c.
struct RawRead {
    int32_t recid;
    int32_t word_a;
    int32_t start;
    const XTS* start_time;
    int16_t count;
    const int32_t* ftags;
    const int16_t* types;
    int32_t word_b;
    int32_t* cont;
    void* const* values;
    int32_t* nvalues;
    int16_t* nfields_out;
    int16_t* word_c;
};

// RHISDATA, RHISDATAX, RHISDATAREV: the three procedures by version (below
// 2, 2..8, 9 and later), the size list from 9, -17 asked as -8 below 7.
template <class Old, class Op, class Ex>
void raw_read(RawRead c, ERRBLOCK* eb) {
    // Without an error block nothing at all is written, not even the outputs.
    if (!eb) return;
    // The outputs are zeroed before any check, so every early return leaves them at zero.
    if (c.nvalues) *c.nvalues = 0;
    if (c.nfields_out) *c.nfields_out = 0;
    if (c.word_c) *c.word_c = 0;
    eb->code = 0;
    // The arguments are checked before frame_enter, so a bad argument fails without entering the
    // frame.
    if (!fields_ok(c.count, c.ftags, c.types, c.values)) {
        eb->code = kBadArgument;
        return;
    }
    int16_t index = 0;
    uint32_t version = 0;
    // recid goes by address because frame_enter may rewrite it before it is copied into the
    // arguments. On false the function returns without DaFinishCall.
    if (!frame_enter(&c.recid, eb, &index, &version)) return;
    std::vector<int16_t> sizes;
    // The size list is built from the caller's buffers before the version check. It is sent as
    // a.sizes, one entry per field.
    if (!field_text_sizes(c.values, c.types, c.count, &sizes)) {
        eb->code = kTextSize;
        return;
    }
    if (version < 9 && has_vartext(c.types, c.count)) {
        eb->code = kTooOld;
        return;
    }
    std::vector<int16_t> copy;
    // sent may point into copy, and both a.types and the decoder context refer to it, so copy must
    // live until the call ends.
    const int16_t* sent = sent_types(c.types, c.count, version, &copy);

    HisReadArgs a;
    a.recid = c.recid;
    a.word_a = c.word_a;
    a.start = c.start;
    a.start_time = opt_time(c.start_time);
    a.count = c.count;
    a.ftags = {const_cast<int32_t*>(c.ftags), u_int(c.count)};
    a.types = {const_cast<int16_t*>(sent), u_int(c.count)};
    a.sizes = {sizes.data(), u_int(c.count)};
    a.word_b = c.word_b;
    a.cont = opt_in(c.cont);

    // answered is set only when call_prepared succeeds, so after_read never runs on buffers the
    // server did not fill.
    HisReadResult r;
    bool answered = false;
    int fields = 0;
    long v = 0;
    // by_version compares the version with 2 and 9 and hands the lambda a default-constructed
    // descriptor. Its type alone selects Old, Op or Ex.
    by_version<2, 9, Old, Op, Ex>(version, [&](auto p) {
        using P = decltype(p);
        // The preparation step points the decoder at the caller's buffers, using the sent types
        // and room from word_b. If the call fails, the lambda returns with answered still false.
        if (!call_prepared<P>(a, r, [&] { r.values = into_fields(sent, c.count, c.values, c.word_b); })) return;
        answered = true;
        // Only the fields the server says it returned, and only those decoded.
        fields = std::min<int>(r.nfields_out.present ? r.nfields_out.value : 0, r.values.nfields);
        // The decoded value count, handed to after_read together with the field count.
        v = long(r.values.n);
        out(c.cont, r.cont);
        out(c.nvalues, r.nvalues);
        out(c.nfields_out, r.nfields_out);
        out(c.word_c, r.word_c);
        // Every output is copied from r before call_end<P> closes the call.
        copy_eb(r.eb, eb);
        call_end<P>(r);
    });
    // DaFinishCall runs on every path that got past frame_enter, whether or not an answer came.
    DaFinishCall(eb);
    // after_read gets the caller's original types, not the sent ones. It also gets whether the
    // types were rewritten (version below 7) and the server index from frame_enter.
    if (answered) after_read(c.values, c.types, fields, v, version < 7, index);
}

// Arguments of RHIS34DATA and RHIS34INTERPOLATE. RHIS34DATA sets head[3] to 0 and t[2] to null,
// and interpolate picks the procedure.
struct His34Read {
    bool interpolate;
    int32_t head[4];
    int32_t recid;
    int32_t word_r;
    const XTS* t[3];
    int16_t count;
    const int32_t* ftags;
    const int16_t* types;
    int32_t word_n;
    int16_t* statuses;
    XTS* times;
    void* const* values;
    int32_t* nvalues;
    int16_t* word;
};

// RHIS34DATA (by version, with its rules) and RHIS34INTERPOLATE (always the
// one procedure, the types as given, the size list always sent).
void his34_read(His34Read c, ERRBLOCK* eb) {
    if (!eb) return;
    if (c.nvalues) *c.nvalues = 0;
    if (c.word) *c.word = 0;
    *eb = ERRBLOCK{kNoReply, 0, 0};
    if (!fields_ok(c.count, c.ftags, c.types, c.values)) {
        eb->code = kBadArgument;
        return;
    }
    int16_t index = 0;
    uint32_t version = 0;
    // For interpolation no version is asked, so version stays 0. Every version rule below is
    // guarded by !c.interpolate.
    if (!frame_enter(&c.recid, eb, &index, c.interpolate ? nullptr : &version)) return;
    // frame_enter may have changed the code, so it is set back to kNoReply. An unanswered call
    // then reports that.
    eb->code = kNoReply;
    std::vector<int16_t> sizes;
    if (!field_text_sizes(c.values, c.types, c.count, &sizes)) {
        eb->code = kTextSize;
        return;
    }
    std::vector<int16_t> copy;
    const int16_t* sent = c.types;
    // Only RHIS34DATA below version 7 rewrites types. after_read needs this to undo the rewrite.
    const bool rewrote = !c.interpolate && version < 7;
    if (!c.interpolate) {
        if (version < 9 && has_vartext(c.types, c.count)) {
            eb->code = kTooOld;
            return;
        }
        sent = sent_types(c.types, c.count, version, &copy);
    }

    His34ReadArgs a;
    std::copy(c.head, c.head + 4, a.head);
    a.recid = c.recid;
    a.word_r = c.word_r;
    for (int i = 0; i < 3; ++i) a.t[i] = opt_time(c.t[i]);
    a.count = c.count;
    a.ftags = {const_cast<int32_t*>(c.ftags), u_int(c.count)};
    a.types = {const_cast<int16_t*>(sent), u_int(c.count)};
    a.sizes = {sizes.data(), u_int(c.count)};
    a.word_n = c.word_n;
    // Only whether a list is wanted matters to the server: no addresses leave the process.
    a.statuses_addr = c.statuses ? 1 : 0;
    a.times_addr = c.times ? 1 : 0;
    // One flag per field, every one set to 1.
    std::vector<char> flags(size_t(c.count), 1);
    a.buffer_flags = {flags.data(), u_int(c.count)};

    His34ReadResult r;
    bool answered = false;
    int fields = 0;
    long v = 0;
    auto read = [&](auto p) {
        using P = decltype(p);
        // word_n gives one room for the statuses, times and value buffers alike.
        const u_int room = room_of(c.word_n);
        if (!call_prepared<P>(a, r, [&] {
                // The with_ flags mirror the null checks, so the decoder is told whether to fill
                // each optional list.
                r.with_statuses = c.statuses ? 1 : 0;
                r.with_times = c.times ? 1 : 0;
                r.statuses = into_caller(c.statuses, room);
                r.times = into_caller(c.times, room);
                r.values = into_fields(sent, c.count, c.values, c.word_n);
            }))
            return;
        answered = true;
        // Unlike the raw reads, the decoded field count is used as is, with no server-sent count
        // to bound it.
        fields = r.values.nfields;
        v = long(r.values.n);
        out(c.nvalues, r.nvalues);
        out(c.word, r.word);
        // The server's block is carried over by answer_eb here, not by copy_eb.
        answer_eb(r.eb, eb);
        call_end<P>(r);
    };
    // One dispatch: interpolation always uses its single procedure. Otherwise a single threshold
    // of 9 chooses between the two data procedures.
    if (c.interpolate)
        read(proto::Rhis34interpolate{});
    else
        by_version<9, proto::Rhis34data, proto::Rhis34dataEx>(version, read);
    DaFinishCall(eb);
    // c.types, not sent, so the caller's view of its types is what after_read works on.
    if (answered) after_read(c.values, c.types, fields, v, rewrote, index);
}

// RHISASCII: texts and 16-bit words per field; the types are text widths.
void ascii_read(RawRead c, char* const* texts, int16_t* const* words, int16_t* out1, int16_t* out2, ERRBLOCK* eb) {
    if (!eb) return;
    if (c.nvalues) *c.nvalues = 0;
    if (out1) *out1 = 0;
    if (out2) *out2 = 0;
    eb->code = 0;
    // A count of zero needs none of the four arrays. Any positive count needs all of them.
    bool ok = c.count >= 0 && (c.count == 0 || (c.ftags && c.types && texts && words));
    // Each type must lie in the character range, since it is read as a text width. Each field
    // needs both a text and a word buffer.
    for (int i = 0; ok && i < c.count; ++i)
        ok = c.types[i] >= DA_DT_CHAR_MIN && c.types[i] <= DA_DT_CHAR_MAX && texts[i] && words[i];
    if (!ok) {
        eb->code = kBadArgument;
        return;
    }
    // No version is asked, so types are sent unchanged and no size list is built.
    if (!frame_enter(&c.recid, eb, nullptr)) return;
    HisReadArgs a;
    a.recid = c.recid;
    a.word_a = c.word_a;
    a.start_time = opt_time(c.start_time);
    a.count = c.count;
    a.ftags = {const_cast<int32_t*>(c.ftags), u_int(c.count)};
    a.types = {const_cast<int16_t*>(c.types), u_int(c.count)};
    a.word_b = c.word_b;
    a.cont = opt_in(c.cont);
    HisAsciiResult r;
    // The decoder writes straight into the caller's texts and words arrays, with the types as
    // widths, the field count as field room and room from word_b.
    if (call_prepared<proto::Rhisascii>(a, r, [&] {
            r.types = c.types;
            r.nfields_room = c.count;
            r.texts = const_cast<char**>(texts);
            r.words = const_cast<int16_t**>(words);
            r.room = room_of(c.word_b);
        })) {
        out(c.cont, r.cont);
        out(c.nvalues, r.nvalues);
        out(out1, r.out1);
        out(out2, r.out2);
        copy_eb(r.eb, eb);
        call_end<proto::Rhisascii>(r);
    }
    DaFinishCall(eb);
}

}  // namespace
}  // namespace vq34

using namespace vq34;
using namespace vq34::history;

extern "C" {

VQ34_API void RHISDATA(int32_t recid, int32_t word_a, int32_t start, int16_t count, const int32_t* ftags,
                       const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                       int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb) {
    // guard wraps each entry point and is handed eb.
    guard(eb, [&] {
        // Only RHISDATA uses the integer start; its start_time is null.
        raw_read<proto::Rhisdata, proto::RhisdataOp, proto::RhisdataEx>(
            RawRead{recid, word_a, start, nullptr, count, ftags, types, word_b, cont, values, nvalues, nfields_out,
                    word_c},
            eb);
    });
}

VQ34_API void RHISDATAX(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                        const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                        int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb) {
    guard(eb, [&] {
        raw_read<proto::Rhisdatax, proto::RhisdataxOp, proto::RhisdataxEx>(
            RawRead{recid, word_a, 0, start, count, ftags, types, word_b, cont, values, nvalues, nfields_out, word_c},
            eb);
    });
}

VQ34_API void RHISDATAREV(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                          const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                          int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb) {
    guard(eb, [&] {
        raw_read<proto::Rhisdatarev, proto::RhisdatarevOp, proto::RhisdatarevEx>(
            RawRead{recid, word_a, 0, start, count, ftags, types, word_b, cont, values, nvalues, nfields_out, word_c},
            eb);
    });
}

VQ34_API void RHIS34DATA(int32_t word1, int32_t word2, int32_t word3, int32_t recid, int32_t word5, const XTS* time1,
                         const XTS* time2, int16_t count, const int32_t* ftags, const int16_t* types, int32_t word11,
                         int16_t* statuses, XTS* times, void* const* values, int32_t* nvalues, int16_t* word,
                         ERRBLOCK* eb) {
    guard(eb, [&] {
        his34_read(His34Read{false, {word1, word2, word3, 0}, recid, word5, {time1, time2, nullptr}, count, ftags,
                             types, word11, statuses, times, values, nvalues, word},
                   eb);
    });
}

VQ34_API void RHIS34INTERPOLATE(int32_t word1, int32_t word2, int32_t word3, int32_t word4, int32_t recid,
                                int32_t word6, const XTS* time1, const XTS* time2, const XTS* time3, int16_t count,
                                const int32_t* ftags, const int16_t* types, int32_t word13, int16_t* statuses,
                                XTS* times, void* const* values, int32_t* nvalues, int16_t* word, ERRBLOCK* eb) {
    guard(eb, [&] {
        his34_read(His34Read{true, {word1, word2, word3, word4}, recid, word6, {time1, time2, time3}, count, ftags,
                             types, word13, statuses, times, values, nvalues, word},
                   eb);
    });
}

VQ34_API void RHIS34AGGR(int32_t word1, int32_t word2, int32_t recid, int32_t word4, const XTS* time1,
                         const XTS* time2, int32_t word7, HisAggrRecord* records, ERRBLOCK* eb) {
    guard(eb, [&] {
        // guard runs even with a null eb, so the check is repeated inside.
        if (!eb) return;
        *eb = ERRBLOCK{kNoReply, 0, 0};
        // The record array is the only required pointer.
        if (!records) {
            eb->code = kBadArgument;
            return;
        }
        if (!frame_enter(&recid, eb, nullptr)) return;
        eb->code = kNoReply;
        His34AggrArgs a;
        a.w1 = word1;
        a.w2 = word2;
        a.recid = recid;
        a.w4 = word4;
        a.t1 = opt_time(time1);
        a.t2 = opt_time(time2);
        a.w7 = word7;
        His34AggrResult r;
        // The records are decoded into the caller's array with room from word7.
        if (call_prepared<proto::Rhis34aggr>(a, r, [&] { r.records = into_caller(records, room_of(word7)); })) {
            answer_eb(r.eb, eb);
            call_end<proto::Rhis34aggr>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void RHIS34AGGREG(int32_t word1, int32_t word2, int32_t recid, int32_t word4, const XTS* time1,
                           const XTS* time2, const XTS* time3, int32_t word8, int32_t word9, int32_t word10,
                           int32_t k1, int32_t k2, int32_t k3, const int16_t* codes1, const int16_t* codes2,
                           const int16_t* codes3, XTS* times, double* values, int16_t* words, int32_t* n,
                           ERRBLOCK* eb) {
    guard(eb, [&] {
        if (!eb) return;
        if (n) *n = 0;
        *eb = ERRBLOCK{kNoReply, 0, 0};
        const int32_t k[3] = {k1, k2, k3};
        const int16_t* codes[3] = {codes1, codes2, codes3};
        for (int i = 0; i < 3; ++i) {
            // Each k must lie in 0..wire::kMaxList, and a positive k needs its code list. For
            // example, k2 = 0 with null codes2 passes.
            if (k[i] < 0 || u_int(k[i]) > wire::kMaxList || (k[i] > 0 && !codes[i])) {
                eb->code = kBadArgument;
                return;
            }
        }
        if (!frame_enter(&recid, eb, nullptr)) return;
        eb->code = kNoReply;
        His34AggregArgs a;
        a.w1 = word1;
        a.w2 = word2;
        a.recid = recid;
        a.w4 = word4;
        a.t[0] = opt_time(time1);
        a.t[1] = opt_time(time2);
        a.t[2] = opt_time(time3);
        a.w8 = word8;
        a.w9 = word9;
        a.w10 = word10;
        for (int i = 0; i < 3; ++i) {
            a.k[i] = k[i];
            a.codes[i] = {const_cast<int16_t*>(codes[i]), u_int(k[i])};
        }
        // The room is k times word10, with a negative word10 counted as 0, computed in 64 bits so
        // the product cannot overflow. For example, k1 = 4 and word10 = 10 give room 40, while
        // word10 = -3 gives 0.
        auto room = [word10](int32_t ki) { return room_of(int64_t(ki) * (word10 > 0 ? word10 : 0)); };
        His34AggregResult r;
        if (call_prepared<proto::Rhis34aggreg>(a, r, [&] {
                // Times are sized by k1, values by k2 and words by k3.
                r.times = into_caller(times, room(k1));
                r.values = into_caller(values, room(k2));
                r.words = into_caller(words, room(k3));
            })) {
            out(n, r.n);
            answer_eb(r.eb, eb);
            call_end<proto::Rhis34aggreg>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void RHISASCII(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                        const int16_t* types, int32_t word_b, int32_t* cont, char* const* texts,
                        int16_t* const* words, int32_t* nvalues, int16_t* out1, int16_t* out2, ERRBLOCK* eb) {
    guard(eb, [&] {
        ascii_read(RawRead{recid, word_a, 0, start, count, ftags, types, word_b, cont, nullptr, nvalues, nullptr,
                           nullptr},
                   texts, words, out1, out2, eb);
    });
}

VQ34_API void NLHISASCII(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time, char word6,
                         char* text, int16_t length, int16_t* inout, int16_t* out_word, ERRBLOCK* eb) {
    guard(eb, [&] {
        if (!eb) return;
        if (out_word) *out_word = 0;
        eb->code = 0;
        // A zero length allows a null text. The same buffer is both sent and filled from the
        // answer.
        if (length < 0 || (length > 0 && !text)) {
            eb->code = kBadArgument;
            return;
        }
        if (!frame_enter(&recid, eb, nullptr)) return;
        NlhisasciiArgs a;
        a.recid = recid;
        a.w2 = word2;
        a.w3 = word3;
        a.w4 = word4;
        a.time = opt_time(time);
        a.w6 = word6;
        a.text = {text, u_int(length)};
        a.inout = opt_in(inout);
        NlhisasciiResult r;
        // The answer's text is decoded back into the caller's buffer, with room equal to the
        // length sent.
        if (call_prepared<proto::Nlhisascii>(a, r, [&] { r.text = into_caller(text, u_int(length)); })) {
            out(inout, r.inout);
            out(out_word, r.out);
            copy_eb(r.eb, eb);
            call_end<proto::Nlhisascii>(r);
        }
        DaFinishCall(eb);
    });
}

}  // extern "C"

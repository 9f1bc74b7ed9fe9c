// History writes: WHISDATA, INSHISDATA, WHISDAT, WHIS34DAT, WHISASCII.
#include <vector>

#include "history/common.h"
#include "proto/history_writes.h"

namespace vq34 {
namespace {

using namespace history;

// The values of a write: `v` values per field in field buffers, or (ptrs)
// one value per field at its own address.
struct WriteValues {
    int16_t count;
    const int16_t* types;
    void* const* bufs;
    // Values per field; 1 for the one-value writes.
    long v;
    bool ptrs;
};

// Every variable-text value to be sent has its text when it has a length.
bool texts_present(const WriteValues& w) {
    bool ok = true;
    auto check = [&](void* p) {
        const char* text;
        // memcpy reads the text pointer at the start of the value without assuming its alignment.
        // For example, a null text with length 0 passes, while null with length 3 fails.
        std::memcpy(&text, p, sizeof text);
        ok = ok && (text || text_length_at(p) <= 0);
    };
    for (int i = 0; i < w.count; ++i) {
        if (!datatype_is_vartext(w.types[i])) continue;
        // In ptrs mode the single value is checked; otherwise each_run_value visits each of the v
        // values in the buffer.
        if (w.ptrs)
            check(w.bufs[i]);
        else
            each_run_value(w.bufs[i], w.types[i], w.v, check);
    }
    return ok;
}

bool arguments_ok(const int32_t* ftags, const WriteValues& w) {
    // Negative counts fail. Zero fields pass without looking at any array.
    if (w.count < 0 || w.v < 0) return false;
    if (w.count == 0) return true;
    // The texts are checked last, once every buffer is known to be non-null.
    if (!ftags || !w.types || !w.bufs || !types_valid(w.types, w.count)) return false;
    for (int i = 0; i < w.count; ++i)
        if (!w.bufs[i]) return false;
    return texts_present(w);
}

// A record-pointer value that names another server than the record's.
bool foreign(const WriteValues& w, int16_t index, int16_t* other) {
    // In ptrs mode only ids above zero are compared, and the first foreign one reports its index
    // through other. Run buffers are left to run_foreign.
    for (int i = 0; i < w.count; ++i) {
        if (w.ptrs) {
            if (!is_pointer_type(w.types[i])) continue;
            const int32_t id = id_at(w.bufs[i]);
            if (id > 0 && index_of(id) != index) {
                *other = index_of(id);
                return true;
            }
        } else if (run_foreign(w.bufs[i], w.types[i], w.v, index, other)) {
            return true;
        }
    }
    return false;
}

// Only pointer-type fields are touched. Each stripped id is recorded in saved.
void strip(const WriteValues& w, SavedIds* saved) {
    for (int i = 0; i < w.count; ++i) {
        if (!is_pointer_type(w.types[i])) continue;
        if (w.ptrs)
            saved->strip_at(w.bufs[i]);
        else
            saved->strip_run(w.bufs[i], w.types[i], w.v);
    }
}

// Below version 9 the variable-text types, below 7 the type -17: -21 (writes
// do not rewrite time types).
bool version_ok(const WriteValues& w, uint32_t version) {
    // Any single field failing either rule fails the whole write.
    for (int i = 0; i < w.count; ++i) {
        if (version < 9 && datatype_is_vartext(w.types[i])) return false;
        if (version < 7 && w.types[i] == DA_DT_XUST) return false;
    }
    return true;
}

// The write frame up to the call: the server check of the record-pointer
// values (-1003), their server index stripped (`saved` gives them back),
// the frame with version, the version rules. `clear_late`: the error block
// is cleared only once the values passed (INSHISDATA).
bool write_enter(int32_t* recid, const WriteValues& w, SavedIds* saved, bool clear_late, ERRBLOCK* eb) {
    // With clear_late the block keeps its prior code until the server check and strip are done.
    if (!clear_late) eb->code = 0;
    const int16_t index = index_of(*recid);
    int16_t other = 0;
    // The mismatch check comes before strip and frame_enter, so a foreign value fails with the
    // caller's buffers untouched and no frame entered.
    if (foreign(w, index, &other)) {
        set_mismatch(eb, index, other);
        return false;
    }
    // The strip comes before frame_enter, so saved already holds the ids if entering the frame
    // fails.
    strip(w, saved);
    if (clear_late) eb->code = 0;
    int16_t got = 0;
    uint32_t version = 0;
    if (!frame_enter(recid, eb, &got, &version)) return false;
    // The version rules need the version, so they can only run after the frame is entered.
    if (!version_ok(w, version)) {
        eb->code = kTooOld;
        return false;
    }
    return true;
}

// P picks the procedure and R its result. WHISDATA passes word7 as 0 and INSHISDATA passes inout
// as null.
template <class P, class R>
void whisdata(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types, int32_t v,
              int32_t* inout, int32_t word7, void* const* values, int32_t* word9, int32_t* word10, int16_t* word11,
              int16_t* word12, ERRBLOCK* eb) {
    if (!eb) return;
    if (word9) *word9 = 0;
    if (word10) *word10 = 0;
    if (word11) *word11 = 0;
    if (word12) *word12 = 0;
    // v values per field, each run in its own buffer.
    const WriteValues w{count, types, values, v, false};
    if (!arguments_ok(ftags, w)) {
        eb->code = kBadArgument;
        return;
    }
    SavedIds saved;  // the caller's buffers go back as they came, on every path
    // clear_late is true only for INSHISDATA.
    if (!write_enter(&recid, w, &saved, std::is_same_v<P, proto::Inshisdata>, eb)) return;
    HisWriteArgs a;
    a.recid = recid;
    a.w2 = word2;
    a.count = count;
    a.v = v;
    a.inout = opt_in(inout);
    a.w7 = word7;
    a.ftags = {const_cast<int32_t*>(ftags), u_int(count)};
    a.types = {const_cast<int16_t*>(types), u_int(count)};
    // The values go out with v as the count per field and no room, since nothing is decoded back
    // into them.
    a.values = FieldValues{types, count, const_cast<void**>(values), u_int(v), 0, 0};
    R r;
    // Plain call, with no preparation step, because no values come back.
    if (call<P>(a, r)) {
        // Only WHISDATA has an inout to write back.
        if constexpr (std::is_same_v<P, proto::Whisdata>) out(inout, r.inout);
        out(word9, r.w9);
        out(word10, r.w10);
        out(word11, r.w11);
        out(word12, r.w12);
        copy_eb(r.eb, eb);
        call_end<P>(r);
    }
    DaFinishCall(eb);
}

// The argument record of the one-value writes (WHISDAT, WHIS34DAT) with the
// record, its field list and one value per field.
HisWriteOneArgs one_value_args(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types,
                               void* const* values) {
    // The per-call words are left for the caller to set on the record.
    HisWriteOneArgs a;
    a.recid = recid;
    a.count = count;
    a.ftags = {const_cast<int32_t*>(ftags), u_int(count)};
    a.types = {const_cast<int16_t*>(types), u_int(count)};
    a.values = ValuePtrs{types, count, const_cast<void**>(values), 0};
    return a;
}

}  // namespace
}  // namespace vq34

using namespace vq34;
using namespace vq34::history;

extern "C" {

VQ34_API void WHISDATA(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                       int32_t v, int32_t* inout, void* const* values, int32_t* word9, int32_t* word10,
                       int16_t* word11, int16_t* word12, ERRBLOCK* eb) {
    guard(eb, [&] {
        whisdata<proto::Whisdata, WhisdataResult>(recid, word2, count, ftags, types, v, inout, 0, values, word9,
                                                  word10, word11, word12, eb);
    });
}

VQ34_API void INSHISDATA(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                         int32_t v, int32_t word7, void* const* values, int32_t* word9, int32_t* word10,
                         int16_t* word11, int16_t* word12, ERRBLOCK* eb) {
    guard(eb, [&] {
        whisdata<proto::Inshisdata, InshisdataResult>(recid, word2, count, ftags, types, v, nullptr, word7, values,
                                                      word9, word10, word11, word12, eb);
    });
}

VQ34_API void WHISDAT(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                      int32_t word6, void* const* values, int16_t* word8, int16_t* word9, ERRBLOCK* eb) {
    guard(eb, [&] {
        if (!eb) return;
        if (word8) *word8 = 0;
        if (word9) *word9 = 0;
        // v = 1 and ptrs mode: each values[i] points at one value.
        const WriteValues w{count, types, values, 1, true};
        if (!arguments_ok(ftags, w)) {
            eb->code = kBadArgument;
            return;
        }
        SavedIds saved;
        // The mismatch check and strip run here as for WHISDATA, but the block is cleared first.
        if (!write_enter(&recid, w, &saved, false, eb)) return;
        HisWriteOneArgs a = one_value_args(recid, count, ftags, types, values);
        a.w2 = word2;
        a.w6 = word6;
        WhisdatResult r;
        if (call<proto::Whisdat>(a, r)) {
            out(word8, r.w8);
            out(word9, r.w9);
            copy_eb(r.eb, eb);
            call_end<proto::Whisdat>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void WHIS34DAT(int32_t word1, int32_t recid, int32_t word3, int16_t count, const int32_t* ftags,
                        const int16_t* types, void* const* values, int16_t word8, const XTS* time, int16_t* word10,
                        ERRBLOCK* eb) {
    guard(eb, [&] {
        if (!eb) return;
        if (word10) *word10 = 0;
        const WriteValues w{count, types, values, 1, true};
        if (!arguments_ok(ftags, w)) {
            eb->code = kBadArgument;
            return;
        }
        SavedIds saved;
        if (!write_enter(&recid, w, &saved, false, eb)) return;
        HisWriteOneArgs a = one_value_args(recid, count, ftags, types, values);
        a.w1 = word1;
        a.w2 = word3;
        a.w8 = word8;
        a.time = opt_time(time);
        Whis34datResult r;
        if (call<proto::Whis34dat>(a, r)) {
            out(word10, r.w10);
            copy_eb(r.eb, eb);
            call_end<proto::Whis34dat>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void WHISASCII(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, int32_t word5, char word6,
                        const char* text, const int16_t* widths, int16_t* word9, int16_t* word10, ERRBLOCK* eb) {
    guard(eb, [&] {
        if (!eb) return;
        if (word9) *word9 = 0;
        if (word10) *word10 = 0;
        eb->code = 0;
        int64_t length = 0;
        // The widths are summed in 64 bits so many int16 widths cannot overflow. For example,
        // widths 10 and 20 give length 30, while any negative width fails.
        bool ok = count >= 0 && (count == 0 || (ftags && widths));
        for (int i = 0; ok && i < count; ++i) {
            ok = widths[i] >= 0;
            length += widths[i];
        }
        // A total above kRecordTextMax fails, as does a positive length with a null text.
        if (!ok || length > int64_t(kRecordTextMax) || (length > 0 && !text)) {
            eb->code = kBadArgument;
            return;
        }
        // No version is asked and the text is not inspected for record pointers.
        if (!frame_enter(&recid, eb, nullptr)) return;
        WhisasciiArgs a;
        // The length has already been checked against kRecordTextMax.
        a.text_length = int32_t(length);
        a.recid = recid;
        a.w2 = word2;
        a.count = count;
        a.ftags = {const_cast<int32_t*>(ftags), u_int(count)};
        a.w5 = word5;
        a.w6 = word6;
        a.text = {const_cast<char*>(text), u_int(length)};
        a.widths = {const_cast<int16_t*>(widths), u_int(count)};
        WhisasciiResult r;
        if (call<proto::Whisascii>(a, r)) {
            out(word9, r.w9);
            out(word10, r.w10);
            copy_eb(r.eb, eb);
            call_end<proto::Whisascii>(r);
        }
        DaFinishCall(eb);
    });
}

}  // extern "C"

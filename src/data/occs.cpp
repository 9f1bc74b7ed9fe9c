// Occurrence reads and writes: RDBOCCS, WDBOCCS, the I, X and M forms,
// INSOCCS and DELOCCS.
#include <cstring>
#include <vector>

#include "data/call.h"
#include "proto/data_occs.h"

namespace vq34 {
namespace {

using data::call;
using data::call_end;
using data::call_prepared;
using data::copy_eb;
using data::id_at;
using data::index_of;
using data::is_pointer_type;
using data::kTextSize;
using data::kTooOld;
using data::set_id_at;
using data::xts_to_xust_at;
using data::xust_to_xts_at;

// The n occurrences of an occurrence buffer, one address each.
template <class F>
void each_occ(void* buf, int16_t type, int n, F f) {
    // Reads, writes, inserts and deletes field occurrences of a record on the server its
    // identifier selects, in single-type, per-occurrence, per-value-type (X) and multi-field (M)
    // forms. The read and write paths check their arguments and text sizes, acquire the server
    // with frame_enter (which also yields the protocol version), choose a procedure by version
    // where there are two, call it, and settle the error state with DaFinishCall. Record-pointer
    // values carry server indexes on the caller side. Writes refuse pointers into another server,
    // strip the indexes before sending and put the record's index back afterwards. Reads embed the
    // serving server's index into returned pointers and into record-carrying per-occurrence error
    // blocks. Below version 7, DA_DT_XUST values travel as DA_DT_XTS and are converted back.
    size_t esize = occ_size(type);
    // Occurrence i starts i*occ_size(type) bytes into buf; with a size of 16, occurrence 3 starts
    // at byte 48.
    for (int i = 0; i < n; ++i) f(static_cast<char*>(buf) + size_t(i) * esize);
}

// Record-pointer occurrences: the first naming another server than `index`.
bool foreign(void* const* addrs, int n, int16_t index, int16_t* other) {
    for (int i = 0; i < n; ++i) {
        int32_t id = id_at(addrs[i]);
        // Identifiers of 0 or below name no server and are skipped; the first mismatch reports its
        // index through *other.
        if (id > 0 && index_of(id) != index) {
            *other = index_of(id);
            return true;
        }
    }
    return false;
}
// Puts `index` into (0: strips it from) every identifier above 0.
void set_index(void* const* addrs, int n, int16_t index) {
    for (int i = 0; i < n; ++i) {
        int32_t id = id_at(addrs[i]);
        // Values of 0 or below are left unchanged.
        if (id > 0) set_id_at(addrs[i], DaEmbedServerIndex(id, index));
    }
}

std::vector<void*> occ_addrs(void* buf, int16_t type, int n) {
    std::vector<void*> v;
    // Non-pointer types give an empty list, which turns foreign and set_index into no-ops for
    // them.
    if (!is_pointer_type(type)) return v;
    each_occ(buf, type, n, [&](char* p) { v.push_back(p); });
    return v;
}

// The addresses of the record-pointer values among the first n values at ptrs.
std::vector<void*> pointer_addrs(const int16_t* types, void* const* ptrs, int n) {
    std::vector<void*> v;
    for (int i = 0; i < n; ++i)
        if (is_pointer_type(types[i])) v.push_back(ptrs[i]);
    return v;
}

// Before a write: no record-pointer value may name another server than the
// record's (-1003); the server index is then stripped from all of them.
bool strip_for_write(const std::vector<void*>& addrs, int16_t record_index, ERRBLOCK* eb) {
    int16_t other = 0;
    // The check runs before any stripping, so a refused write leaves the caller's buffers as they
    // were.
    if (foreign(addrs.data(), int(addrs.size()), record_index, &other)) {
        data::set_mismatch(eb, record_index, other);
        return false;
    }
    eb->code = 0;
    // This edits the caller's buffers in place; every writing caller restores record_index with
    // set_index afterwards, whether or not the call succeeded.
    set_index(addrs.data(), int(addrs.size()), 0);
    return true;
}

// How text sizes are checked: a read needs a size of at least 1 and a text
// buffer; a write of the X form takes its sizes from the value pointers as
// the read does (below 1: -10) and needs the text buffer; the M write needs a
// text buffer only when its length is above 0.
enum class Texts { Read, WriteSized, Write };

// The text sizes of n entries (the length member of the first value at
// each address for the variable-text types, 0 for the others), and the
// gates of `mode` (-10); variable text needs version 9 (-21).
bool text_sizes(Texts mode, int n, const int16_t* types, void* const* addrs, uint32_t version,
                std::vector<int16_t>* sizes, ERRBLOCK* eb) {
    // Entries that are not variable text keep size 0.
    sizes->assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        if (!datatype_is_vartext(types[i])) continue;
        const int16_t size = (*sizes)[size_t(i)] = data::text_length_at(addrs[i]);
        // A read needs room, a text to be written its characters.
        const int16_t room = data::text_room_at(addrs[i]);
        // A write of length 5 into room 3 fails under both WriteSized and Write, and a read with
        // room 0 fails; a length of 0 fails under WriteSized but passes under Write.
        const bool bad = mode == Texts::Read         ? room < 1
                         : mode == Texts::WriteSized ? size < 1 || room < size
                                                     : room < size;
        if (bad) {
            eb->code = kTextSize;
            return false;
        }
        // The version gate applies only to variable-text entries, so requests without them pass on
        // any version.
        if (version < 9) {
            eb->code = kTooOld;
            return false;
        }
    }
    return true;
}

// Variable-text occurrences the coder could not carry: a read needs in every
// occurrence a text buffer with at least `room` characters, a write a text
// buffer in every occurrence that has characters to send. Such a request would
// fail half-way through coding and cost the connection, so it is refused
// beforehand (-10).
bool texts_missing(bool write, int16_t type, void* buf, int n, int16_t room) {
    // Only variable-text types can be short of room.
    if (!datatype_is_vartext(type)) return false;
    bool missing = false;
    each_occ(buf, type, n, [&](char* p) {
        const int16_t have = data::text_room_at(p);
        // A write needs room for each occurrence's own length. A read needs at least `room`, and
        // never less than 1; with room 8, an occurrence that has room 6 fails.
        if (write ? have < data::text_length_at(p) : have < room || have < 1) missing = true;
    });
    return missing;
}

// Equal bounds are allowed, while first=3, last=2 is out of range.
bool bad_range(int16_t first, int16_t last) { return last < first; }

// The argument record of the single-type occurrence calls.
OccArgs occ_args(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, char option) {
    OccArgs a;
    a.recid = recid;
    a.ftag = ftag;
    a.first = first;
    a.last = last;
    a.type = type;
    a.option = option;
    return a;
}

// Embeds the server index into the record-carrying codes of per-occurrence blocks.
void fix_ebs(ERRBLOCK* ebs, int n, int16_t index) {
    // A null array or neb of 0 leaves nothing to do; only blocks whose code
    // is_record_carrying_code accepts get arg1 embedded.
    if (!ebs) return;
    for (int i = 0; i < n; ++i)
        if (is_record_carrying_code(ebs[i].code)) ebs[i].arg1 = DaEmbedServerIndex(ebs[i].arg1, index);
}

// RDBOCCS and IRDBOCCS.
void read_occs(bool per_occ, int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buf,
               char option, int16_t* done, ERRBLOCK* ebs, ERRBLOCK* eb) {
    if (done) *done = 0;
    eb->code = 0;
    // Bad bounds, a null buffer or an invalid type fail before any server is acquired.
    if (bad_range(first, last) || !buf || !datatype_valid(type)) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    const int n = occ_range(first, last);
    int16_t index = 0;
    uint32_t version = 0;
    if (!frame_enter(&recid, eb, &index, &version)) return;
    std::vector<int16_t> size;
    // Only the first occurrence is sized, through a one-entry text_sizes; that size becomes the
    // room every occurrence is then checked against.
    if (!text_sizes(Texts::Read, 1, &type, &buf, version, &size, eb)) return;
    const int16_t text_size = size[0];
    if (texts_missing(false, type, buf, n, text_size)) {
        eb->code = kTextSize;
        return;
    }
    // Below version 7 a DA_DT_XUST request goes out as DA_DT_XTS and is converted back after
    // decoding.
    const int16_t sent = version < 7 && type == DA_DT_XUST ? DA_DT_XTS : type;
    OccArgs a = occ_args(recid, ftag, first, last, sent, option);
    a.text_size = text_size;
    OccResult r;
    int decoded = 0, got = 0, neb = 0;
    auto read = [&](auto p) {
        using P = decltype(p);
        // The setup lambda points the answer at the caller's buffer and ebs, each with room n, so
        // the answer is decoded into them.
        if (!call_prepared<P>(a, r, [&] {
                r.occ.type = sent;
                r.occ.buf = buf;
                r.occ.room = n;
                r.ebs.ptr = ebs;
                r.ebs.room = n;
            }))
            return;
        decoded = int(r.occ.count);
        got = r.done.present ? r.done.value : 0;
        neb = int(r.ebs.count);
        copy_eb(r.eb, eb);
        call_end<P>(r);
    };
    if (per_occ)
        rules::by_version<9, proto::Irdboccs, proto::IrdboccsEx>(version, read);
    else
        rules::by_version<9, proto::Rdboccs, proto::RdboccsEx>(version, read);
    // Runs even when the call failed; decoded, got and neb then stay 0, so nothing below is
    // converted or embedded.
    DaFinishCall(eb);
    if (done) *done = int16_t(got);
    if (version < 7 && type == DA_DT_XUST) each_occ(buf, type, decoded, xts_to_xust_at);
    if (is_pointer_type(type)) {
        // Only occurrences that were both decoded and reported done get the server index; decoded
        // 5 with done 3 embeds 3.
        auto addrs = occ_addrs(buf, type, got < decoded ? got : decoded);
        set_index(addrs.data(), int(addrs.size()), index);
    }
    if (per_occ) fix_ebs(ebs, neb, index);
}

// WDBOCCS and IWDBOCCS.
void write_occs(bool per_occ, int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buf,
                char option, int16_t* done, ERRBLOCK* ebs, ERRBLOCK* eb) {
    if (bad_range(first, last) || !buf || !datatype_valid(type)) {
        if (done) *done = 0;
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    const int n = occ_range(first, last);
    // Checked before stripping, so a refused write leaves the buffer as the caller gave it.
    if (texts_missing(true, type, buf, n, 0)) {
        if (done) *done = 0;
        eb->code = kTextSize;
        return;
    }
    // The record's server index, taken from the caller's recid, is both the value pointers are
    // checked against and the value put back afterwards.
    const int16_t record_index = index_of(recid);
    auto addrs = occ_addrs(buf, type, n);
    if (!strip_for_write(addrs, record_index, eb)) return;
    if (done) *done = 0;
    int16_t index = 0;
    uint32_t version = 0;
    if (frame_enter(&recid, eb, &index, &version)) {
        // Below version 7 a -17 buffer goes as a temporary XTS copy.
        std::vector<char> temp;
        void* sent_buf = buf;
        int16_t sent = type;
        if (version < 7 && type == DA_DT_XUST) {
            // Copying keeps the caller's buffer in XUST form, since only the copy is converted.
            temp.assign(static_cast<char*>(buf), static_cast<char*>(buf) + size_t(n) * occ_size(type));
            each_occ(temp.data(), type, n, xust_to_xts_at);
            sent_buf = temp.data();
            sent = DA_DT_XTS;
        }
        OccArgs a = occ_args(recid, ftag, first, last, sent, option);
        a.occ.type = sent;
        a.occ.buf = sent_buf;
        a.occ.count = u_int(n);
        int neb = 0;
        // 231 answers with the plain write result (short? done, ERRBLOCK?).
        if (per_occ) {
            OccResult r;
            if (call_prepared<proto::Iwdboccs>(a, r, [&] {
                    r.ebs.ptr = ebs;
                    r.ebs.room = n;
                })) {
                if (done) *done = r.done.present ? r.done.value : 0;
                neb = int(r.ebs.count);
                copy_eb(r.eb, eb);
                call_end<proto::Iwdboccs>(r);
            }
        } else {
            // The plain form fills only done and eb, through done_call.
            data::done_call<proto::Wdboccs>(a, done, eb);
        }
        DaFinishCall(eb);
        if (per_occ) fix_ebs(ebs, neb, index);
    }
    // Restores the record's index into the caller's pointer values even when the acquire failed.
    set_index(addrs.data(), int(addrs.size()), record_index);
}

// XRDBOCCS and XWDBOCCS.
void x_occs(bool write, int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
            void* const* ptrs, char option, int16_t* done, ERRBLOCK* status, ERRBLOCK* eb) {
    if (done) *done = 0;
    if (!write) eb->code = 0;
    if (bad_range(first, last) || !types || !ptrs) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    const int n = occ_range(first, last);
    // Every value needs a valid type and a non-null pointer.
    for (int i = 0; i < n; ++i)
        if (!datatype_valid(types[i]) || !ptrs[i]) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
    const int16_t record_index = index_of(recid);
    const std::vector<void*> addrs = pointer_addrs(types, ptrs, n);
    if (write && !strip_for_write(addrs, record_index, eb)) return;
    int16_t index = 0;
    uint32_t version = 0;
    std::vector<int16_t> sizes, copy;
    if (frame_enter(&recid, eb, &index, &version) &&
        text_sizes(write ? Texts::WriteSized : Texts::Read, n, types, ptrs, version, &sizes, eb)) {
        const int16_t* sent = data::sent_types(types, n, version, &copy);
        if (write && version < 7)
            for (int i = 0; i < n; ++i)
                if (types[i] == DA_DT_XUST) xust_to_xts_at(ptrs[i]);
        XOccArgs a;
        a.recid = recid;
        a.ftag = ftag;
        a.first = first;
        a.last = last;
        a.option = option;
        a.types.ptr = const_cast<int16_t*>(sent);
        a.types.count = u_int(n);
        a.sizes.ptr = sizes.data();
        a.sizes.count = u_int(n);
        a.values.types = sent;
        a.values.count = n;
        a.values.ptrs = const_cast<void**>(ptrs);
        XOccResult r;
        int decoded = 0, neb = 0, got = 0;
        auto run = [&](auto p) {
            using P = decltype(p);
            if (!call_prepared<P>(a, r, [&] {
                    r.ebs.ptr = status;
                    r.ebs.room = n;
                    r.values.types = sent;
                    r.values.count = n;
                    r.values.ptrs = const_cast<void**>(ptrs);
                }))
                return;
            got = r.done.present ? r.done.value : 0;
            // A write counts all n values; a read counts what done reports, capped at n, so done 7
            // with n 5 gives 5.
            decoded = write ? n : (got < n ? got : n);
            neb = int(r.ebs.count);
            copy_eb(r.eb, eb);
            call_end<P>(r);
        };
        if (write)
            run(proto::Xwdboccs{});
        else
            rules::by_version<9, proto::Xrdboccs, proto::XrdboccsEx>(version, run);
        DaFinishCall(eb);
        if (done) *done = int16_t(got);
        // Converts back exactly the values that were converted (for a write) or decoded (for a
        // read).
        if (version < 7)
            for (int i = 0; i < (write ? n : decoded); ++i)
                if (types[i] == DA_DT_XUST) xts_to_xust_at(ptrs[i]);
        fix_ebs(status, neb, index);
        if (!write) {
            // Pointer values among the decoded ones get the server index.
            const auto got_addrs = pointer_addrs(types, ptrs, got < decoded ? got : decoded);
            set_index(got_addrs.data(), int(got_addrs.size()), index);
        }
    }
    if (write) set_index(addrs.data(), int(addrs.size()), record_index);
}

// MRDBOCCS and MWDBOCCS.
void m_occs(bool write, int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
            int16_t last, void* const* bufs, int16_t* done, int16_t* field_out, ERRBLOCK* eb) {
    if (done) *done = 0;
    if (!write) eb->code = 0;
    // count must be at least 1, and every array must be present.
    if (count < 1 || bad_range(first, last) || !ftags || !types || !bufs) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    for (int i = 0; i < count; ++i)
        if (!datatype_valid(types[i]) || !bufs[i]) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
    const int n = occ_range(first, last);
    for (int i = 0; i < count; ++i)
        if (texts_missing(write, types[i], bufs[i], n, write ? 0 : data::text_length_at(bufs[i]))) {
            eb->code = kTextSize;
            return;
        }
    const int16_t record_index = index_of(recid);
    std::vector<void*> addrs;
    // The pointer occurrences of all fields go into one list, so a single check and a single
    // restore cover them.
    for (int f = 0; f < count; ++f) {
        auto v = occ_addrs(bufs[f], types[f], n);
        addrs.insert(addrs.end(), v.begin(), v.end());
    }
    if (write && !strip_for_write(addrs, record_index, eb)) return;
    int16_t index = 0;
    uint32_t version = 0;
    std::vector<int16_t> sizes, copy;
    if (frame_enter(&recid, eb, &index, &version) &&
        text_sizes(write ? Texts::Write : Texts::Read, count, types, bufs, version, &sizes, eb)) {
        const int16_t* sent = data::sent_types(types, count, version, &copy);
        if (write && version < 7)
            for (int f = 0; f < count; ++f)
                if (types[f] == DA_DT_XUST) each_occ(bufs[f], DA_DT_XUST, n, xust_to_xts_at);
        MOccArgs a;
        a.recid = recid;
        a.count = count;
        a.first = first;
        a.last = last;
        a.ftags.ptr = const_cast<int32_t*>(ftags);
        a.ftags.count = u_int(count);
        a.types.ptr = const_cast<int16_t*>(sent);
        a.types.count = u_int(count);
        a.sizes.ptr = sizes.data();
        a.sizes.count = u_int(count);
        // One OccBuffer per field over the caller's buffer; writes send them with count n.
        std::vector<OccBuffer> occs(static_cast<size_t>(count));
        for (int f = 0; f < count; ++f) {
            occs[size_t(f)].type = sent[f];
            occs[size_t(f)].buf = bufs[f];
            occs[size_t(f)].count = u_int(n);
            occs[size_t(f)].room = n;
        }
        // Reads send no occurrences; the same buffers serve as the answer's destination instead.
        a.occs = write ? occs.data() : nullptr;
        MOccResult r;
        std::vector<int> decoded(size_t(count), 0);
        int got = 0;
        auto run = [&](auto p) {
            using P = decltype(p);
            if (!call_prepared<P>(a, r, [&] {
                    if (!write) {
                        // Counts start at 0, so each field's count afterwards is what the decoder
                        // filled.
                        for (auto& o : occs) o.count = 0;
                        r.nocc = count;
                        r.occs = occs.data();
                    }
                }))
                return;
            got = r.done.present ? r.done.value : 0;
            if (field_out && r.field_out.present) *field_out = r.field_out.value;
            if (!write)
                for (int f = 0; f < count; ++f) decoded[size_t(f)] = int(occs[size_t(f)].count);
            copy_eb(r.eb, eb);
            call_end<P>(r);
        };
        if (write)
            run(proto::Mwdboccs{});
        else
            rules::by_version<9, proto::Mrdboccs, proto::MrdboccsEx>(version, run);
        DaFinishCall(eb);
        if (done) *done = int16_t(got);
        for (int f = 0; f < count; ++f) {
            // Written fields use all n occurrences and read ones their decoded count, both for the
            // XUST conversion back and for the pointer embedding.
            int m = write ? n : decoded[size_t(f)];
            if (version < 7 && types[f] == DA_DT_XUST) each_occ(bufs[f], DA_DT_XUST, m, xts_to_xust_at);
            if (!write && is_pointer_type(types[f])) {
                auto v = occ_addrs(bufs[f], types[f], m);
                set_index(v.data(), int(v.size()), index);
            }
        }
    }
    if (write) set_index(addrs.data(), int(addrs.size()), record_index);
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

VQ34_API void RDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                      int16_t* done, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // With a null eb nothing is done; RDBOCCS has no option and passes 0.
        if (eb) read_occs(false, recid, ftag, first, last, type, buffer, 0, done, nullptr, eb);
    });
}

VQ34_API void WDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                      int16_t* done, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (eb) {
            // write_occs does not clear the code on entry, so it is cleared here.
            eb->code = 0;
            write_occs(false, recid, ftag, first, last, type, buffer, 0, done, nullptr, eb);
        }
    });
}

VQ34_API void IRDBOCCS(int32_t recid, int32_t ftag, int16_t type, int16_t first, int16_t last, void* buffer,
                       char option, int16_t* done, ERRBLOCK* occ_eb, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // IRDBOCCS takes type before first and last; they are put into read_occs' order here.
        if (eb) read_occs(true, recid, ftag, first, last, type, buffer, option, done, occ_eb, eb);
    });
}

VQ34_API void IWDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                       char option, int16_t* done, ERRBLOCK* occ_eb, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (eb) {
            eb->code = 0;
            write_occs(true, recid, ftag, first, last, type, buffer, option, done, occ_eb, eb);
        }
    });
}

VQ34_API void XRDBOCCS(int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
                       void* const* ptrs, char option, int16_t* done, ERRBLOCK* occ_status, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (eb) x_occs(false, recid, ftag, types, first, last, ptrs, option, done, occ_status, eb);
    });
}

VQ34_API void XWDBOCCS(int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
                       void* const* ptrs, char option, int16_t* done, ERRBLOCK* occ_status, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (eb) x_occs(true, recid, ftag, types, first, last, ptrs, option, done, occ_status, eb);
    });
}

VQ34_API void MRDBOCCS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
                       int16_t last, void* const* buffers, int16_t* done, int16_t* field_out, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (eb) m_occs(false, recid, count, ftags, types, first, last, buffers, done, field_out, eb);
    });
}

VQ34_API int32_t MWDBOCCS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
                          int16_t last, void* const* buffers, int16_t* done, int16_t* field_out, ERRBLOCK* eb) {
    return data::guard_status(eb, [&]() -> int32_t {
        // With no eb there is no block to fill, so the status alone is returned.
        if (!eb) return DA_ARGUMENT_OUT_OF_RANGE;
        eb->code = 0;
        m_occs(true, recid, count, ftags, types, first, last, buffers, done, field_out, eb);
        // The status is whatever code m_occs left in eb.
        return eb->code;
    });
}

VQ34_API int32_t INSOCCS(int32_t recid, int32_t ftag, int16_t n, const int32_t* values32, const int16_t* types,
                         int32_t a_value, int32_t b_value, void* const* ptrs, int16_t* out1, int16_t* out2,
                         int16_t* out3, ERRBLOCK* eb) {
    return data::guard_status(eb, [&]() -> int32_t {
        if (!eb) return DA_ARGUMENT_OUT_OF_RANGE;
        eb->code = 0;
        // n of 0 is accepted with null arrays; a negative n is out of range.
        if (n < 0 || (n > 0 && (!values32 || !types || !ptrs))) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return eb->code;
        }
        for (int i = 0; i < n; ++i)
            if (!datatype_valid(types[i]) || !ptrs[i]) {
                eb->code = DA_ARGUMENT_OUT_OF_RANGE;
                return eb->code;
            }
        int16_t index = 0;
        uint32_t version = 0;
        if (!frame_enter(&recid, eb, &index, &version)) return eb->code;
        // Insertion needs version 7 or later; older servers get kTooOld both in eb and as the
        // result.
        if (version < 7) {
            eb->code = kTooOld;
            return kTooOld;
        }
        InsOccArgs a;
        a.recid = recid;
        a.ftag = ftag;
        a.n = n;
        a.a = a_value;
        a.b = b_value;
        a.longs.ptr = const_cast<int32_t*>(values32);
        a.longs.count = u_int(n);
        a.types.ptr = const_cast<int16_t*>(types);
        a.types.count = u_int(n);
        a.values.types = types;
        a.values.count = n;
        a.values.ptrs = const_cast<void**>(ptrs);
        InsOccResult r;
        if (call<proto::Insoccs>(a, r)) {
            int16_t* outs[3] = {out1, out2, out3};
            // Up to three optional shorts are written, each only when it is present and its output
            // is non-null.
            for (int i = 0; i < 3; ++i)
                if (outs[i] && r.out[i].present) *outs[i] = r.out[i].value;
            copy_eb(r.eb, eb);
            call_end<proto::Insoccs>(r);
        }
        // The result is DaFinishCall's, which also settles eb.
        return DaFinishCall(eb);
    });
}

VQ34_API void DELOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t* done, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!eb) return;
        // done starts at 0, so a failed acquire reports no deletions.
        if (done) *done = 0;
        int16_t index = 0;
        if (!frame_enter(&recid, eb, &index)) return;
        DelOccArgs a;
        a.recid = recid;
        a.ftag = ftag;
        a.first = first;
        a.last = last;
        // done_call fills done and eb from the answer.
        data::done_call<proto::Deloccs>(a, done, eb);
        DaFinishCall(eb);
    });
}

}  // extern "C"

// Record lifecycle and definitions: create, copy, delete, usable and
// unusable, identifier and field checks, field definitions, table look-up,
// and the record files of the server (RecLoad, RecordLoad, RecordSave).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/last_error.h"
#include "data/call.h"
#include "proto/data_records.h"

namespace vq34 {
namespace {

// Positive ids give the server index that DaGetServerIndex reports, narrowed to 16 bits. Zero and
// negative ids give 0, so they never conflict with another record's server.
int16_t raw_index(int32_t id) { return int16_t(id > 0 ? DaGetServerIndex(id) : 0); }

// Frame on `recid`, one call of P answered with ERRBLOCK?.
template <class P>
void eb_call(int32_t recid, typename P::Args& a, ERRBLOCK* eb) {
    // frame_enter receives the address of recid, and the value it leaves there is what goes into
    // the request. When frame_enter fails, nothing is sent and DaFinishCall is not run.
    if (!frame_enter(&recid, eb, nullptr)) return;
    a.recid = recid;
    typename P::Result r;
    // The server's error block is copied into eb before call_end. When the call itself fails, eb
    // is left to DaFinishCall alone.
    if (data::call<P>(a, r)) {
        data::copy_eb(r.eb, eb);
        data::call_end<P>(r);
    }
    // Runs whether or not the call succeeded, as long as the frame was entered.
    DaFinishCall(eb);
}

// Two records in one call: the first chooses the server; a second that
// names another server gives -1003 (arg1 the first's index as written, arg2
// the second's) and nothing is sent. Otherwise the second is stripped.
bool same_server(int32_t first, int32_t* second, ERRBLOCK* eb) {
    // The second record's raw index is compared with the first's frame index, so a second index of
    // 0 always passes. For example, with the first on server 2 and the second on server 3,
    // set_mismatch gets (2, 3) and the caller sees false.
    const int16_t other = raw_index(*second);
    if (other != 0 && other != frame_server_index(first)) {
        data::set_mismatch(eb, raw_index(first), other);
        return false;
    }
    // Only positive ids are reduced to their record part. Zero and negative values go out
    // unchanged.
    if (*second > 0) *second = DaGetRecordId(*second);
    return true;
}

// A name as counted bytes: at most kRecordTextMax bytes, never negative.
bool set_name(wire::Bytes& b, int16_t& length, const char* name, int16_t len, ERRBLOCK* eb) {
    // A null name is accepted only with a length of 0. Any negative length is rejected before
    // anything else is set.
    if ((!name && len > 0) || len < 0) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return false;
    }
    // The wire bytes point straight at the caller's buffer. No copy is made here.
    b.ptr = const_cast<char*>(name);
    b.count = u_int(len);
    length = len;
    return true;
}

// The steps run in a fixed order: clear the code, check the name, check the two servers, then make
// the call. When a step fails, eb keeps the code that step wrote and nothing goes to the server.
// Without an error block, eb is returned untouched.
template <class P, class A>
ERRBLOCK* two_record_call(int32_t recid, int32_t other, A& a, const char* name, int16_t len, ERRBLOCK* eb) {
    if (!frame_has_eb(eb)) return eb;
    eb->code = 0;
    if (!set_name(a.name, a.length, name, len, eb)) return eb;
    if (!same_server(recid, &other, eb)) return eb;
    a.other = other;
    eb_call<P>(recid, a, eb);
    return eb;
}

// One yes/no question; 0 when the frame or the call fails.
template <class P>
uint8_t yes_no(int32_t frame_id, typename P::Args& a) {
    // A private error block, so callers only ever see the yes/no byte.
    ERRBLOCK eb{};
    if (!frame_enter(&frame_id, &eb, nullptr)) return 0;
    uint8_t yes = 0;
    typename P::Result r;
    if (data::call<P>(a, r)) {
        yes = uint8_t(r.yes);
        data::call_end<P>(r);
    }
    // Even a successful answer is turned into 0 when DaFinishCall reports an error.
    if (DaFinishCall(&eb) != 0) yes = 0;
    return yes;
}

// The frame of the load and save calls: the raw acquire on `recid` (0: the
// default server); the server's status, or the status of the local block
// when the call failed.
template <class P>
int32_t file_call(int32_t recid, const typename P::Args& a, int32_t* value) {
    // The index is read before the acquire, because the acquire is given the address of recid.
    uint32_t version = 0;
    const int16_t idx = frame_server_index(recid);
    // Results below 0 or above kAcquireDown give DA_INVALID_SERVER_INDEX, and kAcquireDown itself
    // gives DA_SERVER_DOWN. Only values from 0 up to kAcquireDown minus 1 go on to the call.
    const int res = DaAcquireServerVersionRaw(&recid, &version);
    if (res < 0) return DA_INVALID_SERVER_INDEX;
    if (res == kAcquireDown) return DA_SERVER_DOWN;
    if (res > kAcquireDown) return DA_INVALID_SERVER_INDEX;
    // The index is recorded for this thread and the last error is cleared before the call is made.
    thread_call_outcome().index = idx;
    DaClearError();
    ERRBLOCK eb{};
    int32_t status = 0;
    typename P::Result r;
    if (data::call<P>(a, r)) {
        // Results with a status member give that status and write their value to the out pointer
        // when one is supplied. Other results use their value as the status, and the out pointer
        // is ignored.
        if constexpr (requires { r.status; }) {
            status = r.status;
            if (value) *value = r.value;
        } else {
            status = r.value;
        }
        data::call_end<P>(r);
    }
    // An error from finishing the call replaces any status the server sent.
    if (DaFinishCall(&eb) != 0) return eb.code;
    return status;
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

// Same path as CREATERECORD, but the result goes only through eb. defid is the second record, and
// it must share recid's server.
VQ34_API void CREATEREC(int32_t recid, int32_t defid, const char* name, int16_t length, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        CreaterecArgs a;
        two_record_call<proto::Createrec>(recid, defid, a, name, length, eb);
    });
}

// v1 and v2 are passed through as a and b. The definition must be on recid's server, or -1003 is
// returned before anything is sent.
VQ34_API ERRBLOCK* CREATERECORD(int32_t recid, int32_t defid, int32_t v1, int32_t v2, const char* name,
                                int16_t length, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        CreaterecordArgs a;
        a.a = v1;
        a.b = v2;
        two_record_call<proto::Createrecord>(recid, defid, a, name, length, eb);
    });
    return eb;
}

// source is checked against recid's server and stripped to its record part before the call.
VQ34_API ERRBLOCK* COPYREC(int32_t recid, int32_t source, int32_t v1, const char* name, int16_t length,
                           ERRBLOCK* eb) {
    data::guard(eb, [&] {
        CopyrecArgs a;
        a.a = v1;
        two_record_call<proto::Copyrec>(recid, source, a, name, length, eb);
    });
    return eb;
}

VQ34_API ERRBLOCK* COPYRECORD(int32_t recid, int32_t source, int32_t v1, int32_t v2, int32_t v3, const char* name,
                              int16_t length, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        CopyrecordArgs a;
        a.a = v1;
        a.b = v2;
        a.c = v3;
        two_record_call<proto::Copyrecord>(recid, source, a, name, length, eb);
    });
    return eb;
}

// Each generated function sends a RecArgs whose recid field is filled in by eb_call after
// frame_enter.
#define VQ34_RECORD_EB_CALL(NAME, Proc)                                  \
    VQ34_API ERRBLOCK* NAME(int32_t recid, ERRBLOCK* eb) {               \
        data::guard(eb, [&] {                                            \
            RecArgs a;                                                   \
            eb_call<proto::Proc>(recid, a, eb);                          \
        });                                                              \
        return eb;                                                       \
    }
VQ34_RECORD_EB_CALL(DELETREC, Deletrec)
VQ34_RECORD_EB_CALL(MAKUSABL, Makusabl)
VQ34_RECORD_EB_CALL(MAKUNUSA, Makunusa)
VQ34_RECORD_EB_CALL(CHKFREE, Chkfree)
#undef VQ34_RECORD_EB_CALL

VQ34_API ERRBLOCK* CHKFTREC(int32_t ftag, int32_t recid, ERRBLOCK* eb) {
    // guard wraps the work in place of the explicit try/catch used by the yes/no functions. ftag
    // travels in the value field, and the record in the frame.
    data::guard(eb, [&] {
        TagRecArgs a;
        a.value = ftag;
        eb_call<proto::Chkftrec>(recid, a, eb);
    });
    return eb;
}

// Same as CHKFTREC, with the frame entered on the definition id.
VQ34_API ERRBLOCK* CHKFTDEF(int32_t ftag, int32_t defid, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        TagRecArgs a;
        a.value = ftag;
        eb_call<proto::Chkftdef>(defid, a, eb);
    });
    return eb;
}

// yes_no does not fill in a.recid, so each generated function stores the stripped id itself. The
// unstripped id is still used for the frame. Any exception gives 0, the same as "no".
#define VQ34_RECORD_YES_NO(NAME, Proc)                                   \
    VQ34_API uint8_t NAME(int32_t recid) {                               \
        try {                                                            \
            RecArgs a;                                                   \
            a.recid = recid > 0 ? DaGetRecordId(recid) : recid;          \
            return yes_no<proto::Proc>(recid, a);                        \
        } catch (...) {                                                  \
            return 0;                                                    \
        }                                                                \
    }
VQ34_RECORD_YES_NO(VALIDREC, Validrec)
VQ34_RECORD_YES_NO(VALIDFRE, Validfre)
VQ34_RECORD_YES_NO(VALIDUSA, Validusa)
VQ34_RECORD_YES_NO(VALIDDEF, Validdef)
#undef VQ34_RECORD_YES_NO

VQ34_API uint8_t VALFTREC(int32_t ftag, int32_t recid) {
    try {
        TagRecArgs a;
        a.value = ftag;
        a.recid = recid > 0 ? DaGetRecordId(recid) : recid;
        return yes_no<proto::Valftrec>(recid, a);
    } catch (...) {
        return 0;
    }
}

VQ34_API uint8_t VALFTDEF(int32_t ftag, int32_t defid) {
    try {
        TagRecArgs a;
        a.value = ftag;
        a.recid = defid > 0 ? DaGetRecordId(defid) : defid;
        return yes_no<proto::Valftdef>(defid, a);
    } catch (...) {
        return 0;
    }
}

// A record and a definition on different servers answer 0 without a call. Both are stripped: the
// record goes in value, the definition in recid, and the frame is on the definition.
VQ34_API uint8_t VALDFREC(int32_t recid, int32_t defid) {
    try {
        if (raw_index(recid) != raw_index(defid)) return 0;
        TagRecArgs a;
        a.value = recid > 0 ? DaGetRecordId(recid) : recid;
        a.recid = defid > 0 ? DaGetRecordId(defid) : defid;
        return yes_no<proto::Valdfrec>(defid, a);
    } catch (...) {
        return 0;
    }
}

// Gives 0 when the frame, the call or the finish fails, so a failure looks the same as a size of
// 0.
VQ34_API int16_t NAMSZDEF(int32_t defid) {
    try {
        ERRBLOCK eb{};
        // The id left by frame_enter is what is sent.
        if (!frame_enter(&defid, &eb, nullptr)) return 0;
        RecArgs a;
        a.recid = defid;
        int16_t size = 0;
        NameSizeResult r;
        if (data::call<proto::Namszdef>(a, r)) {
            size = r.size;
            data::call_end<proto::Namszdef>(r);
        }
        return DaFinishCall(&eb) ? 0 : size;
    } catch (...) {
        return 0;
    }
}

// No record chooses a server here, so frame_enter gets nullptr. Any failure returns 0.
VQ34_API int32_t NEWFLDNUM(void) {
    try {
        ERRBLOCK eb{};
        if (!frame_enter(nullptr, &eb, nullptr)) return 0;
        LeadArgs a;
        int32_t n = 0;
        LongResult r;
        if (data::call<proto::Newfldnum>(a, r)) {
            n = r.value;
            data::call_end<proto::Newfldnum>(r);
        }
        return DaFinishCall(&eb) ? 0 : n;
    } catch (...) {
        return 0;
    }
}

// x and y are in-out values. Each is sent only when its pointer is non-null, and written back only
// when the answer carries it. Otherwise the caller's value stays as it was.
VQ34_API void TABLOOKUP(float* x, int32_t recid, int32_t ftx, int32_t fty, float* y, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!frame_enter(&recid, eb, nullptr)) return;
        TablookupArgs a;
        a.recid = recid;
        a.ftx = ftx;
        a.fty = fty;
        if (x) a.x.set(*x);
        if (y) a.y.set(*y);
        TablookupResult r;
        if (data::call<proto::Tablookup>(a, r)) {
            if (x && r.x.present) *x = r.x.value;
            if (y && r.y.present) *y = r.y.value;
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Tablookup>(r);
        }
        DaFinishCall(eb);
    });
}

// The third argument of frame_enter gives the server index. That index is later put back into the
// identifiers of the definition.
VQ34_API void FIELDDEFNINFO(int32_t recid, int32_t ftag, int32_t option, void* definition, int16_t* value,
                            ERRBLOCK* eb) {
    data::guard(eb, [&] {
        int16_t index = 0;
        const bool go = frame_enter(&recid, eb, &index);
        if (go) {
            FieldDefnArgs a;
            a.recid = recid;
            a.ftag = ftag;
            a.option = option;
            FieldDefnResult r;
            if (data::call<proto::Fielddefninfo>(a, r)) {
                if (definition && r.defn.present) std::memcpy(definition, &r.defn.value, sizeof(FieldDefinition));
                if (value && r.value.present) *value = r.value.value;
                data::copy_eb(r.eb, eb);
                // The copied definition is cleared in the result before call_end.
                r.defn.value = FieldDefinition{};
                data::call_end<proto::Fielddefninfo>(r);
            }
            DaFinishCall(eb);
        }
        // The identifiers of the record get the server index, whatever the outcome.
        if (definition) {
            auto* words = static_cast<unsigned char*>(definition);
            // The first five 32-bit words (20 bytes) of the caller's buffer are treated as ids.
            // They are read and written with memcpy, so the buffer needs no particular alignment.
            // When frame_enter fails, index keeps whatever frame_enter left in it, starting from
            // 0.
            for (int k = 0; k < 5; ++k) {
                int32_t id;
                std::memcpy(&id, words + 4 * k, 4);
                id = data::embed(id, index);
                std::memcpy(words + 4 * k, &id, 4);
            }
        }
    });
}

// Every pair must be on one server. One call answers all of them, with a type and an error block
// per pair. The return value is 0, or the code of the highest-numbered pair whose finish failed.
VQ34_API int32_t GETDATATYPES(int32_t count, const DA_RECID_PAIR* pairs, int16_t* types, ERRBLOCK* ebs) {
    try {
        if (count < 1 || !pairs || !types || !ebs) return DA_ARGUMENT_OUT_OF_RANGE;
        if (count > int32_t(wire::kMaxList)) return DA_ARGUMENT_OUT_OF_RANGE;
        int16_t index = 0;
        std::vector<RecidPair> stripped;
        // A mismatch is written only to ebs[0], and its code is returned before the other blocks
        // are touched.
        if (!data::pairs_one_server(pairs, count, &index, &stripped, &ebs[0])) return ebs[0].code;
        // Blocks are cleared only after the server check, so pairs the server does not answer keep
        // a clear block.
        for (int32_t k = 0; k < count; ++k) ebs[k] = ERRBLOCK{};
        // The frame is entered on an id that carries the common server index and no record.
        int32_t target = DaEmbedServerIndex(1, index) & ~1;  // only the server index
        ERRBLOCK local{};
        if (!frame_enter(&target, &local, nullptr)) {
            // A failed frame gives every pair the same code, together with the server index.
            for (int32_t k = 0; k < count; ++k) ebs[k] = ERRBLOCK{local.code, index, 0};
            return local.code;
        }
        PairsArgs a;
        a.pairs.ptr = stripped.data();
        a.pairs.count = u_int(count);
        PairsResult r;
        if (data::call<proto::Getdatatypes>(a, r)) {
            // Only as many entries as both sides hold are copied. Types past n are left as the
            // caller had them.
            const uint32_t n = std::min<uint32_t>(r.count, uint32_t(count));
            for (uint32_t k = 0; k < n; ++k) {
                types[k] = r.values[k];
                ebs[k] = r.ebs[k];
                // Each copied block is cleared in the result before call_end.
                r.ebs[k] = ERRBLOCK{};
            }
            data::call_end<proto::Getdatatypes>(r);
        }
        int32_t status = 0;
        // DaFinishCall runs once for each pair's block. A later failing pair overwrites the status
        // of an earlier one.
        for (int32_t k = 0; k < count; ++k)
            if (DaFinishCall(&ebs[k]) != 0) status = ebs[k].code;
        return status;
    } catch (...) {
        // Any exception is reported as DA_SERVER_DOWN.
        return DA_SERVER_DOWN;
    }
}

// Has no return value, so every outcome is written into the count error blocks. Null pairs or null
// ebs, or a count below 1, return with nothing written.
VQ34_API void MFIELDDEFNINFO(int32_t count, const DA_RECID_PAIR* pairs, const int32_t* values, void* definitions,
                             int16_t* shorts, ERRBLOCK* ebs) {
    try {
        if (count < 1 || !pairs || !ebs) return;
        if (count > int32_t(wire::kMaxList)) {
            // An oversized list still gets an out-of-range code in each of its count blocks.
            for (int32_t k = 0; k < count; ++k) ebs[k] = ERRBLOCK{DA_ARGUMENT_OUT_OF_RANGE, 0, 0};
            return;
        }
        int16_t index = 0;
        std::vector<RecidPair> stripped;
        ERRBLOCK mismatch{};
        if (!data::pairs_one_server(pairs, count, &index, &stripped, &mismatch)) {
            // Every block receives the same mismatch block.
            for (int32_t k = 0; k < count; ++k) ebs[k] = mismatch;
            return;
        }
        // Pairs the server leaves unanswered keep -71.
        for (int32_t k = 0; k < count; ++k) ebs[k] = ERRBLOCK{-71, 0, 0};
        int32_t target = DaEmbedServerIndex(1, index) & ~1;  // only the server index
        ERRBLOCK local{};
        if (!frame_enter(&target, &local, nullptr)) {
            for (int32_t k = 0; k < count; ++k) ebs[k] = ERRBLOCK{local.code, index, 0};
            return;
        }
        std::vector<int32_t> vals(size_t(count), 0);
        // Without values, zeros are sent for every pair.
        if (values) std::copy(values, values + count, vals.begin());
        PairsArgs a;
        a.pairs.ptr = stripped.data();
        a.pairs.count = u_int(count);
        a.values.ptr = vals.data();
        a.values.count = u_int(count);
        PairsResult r;
        if (data::call<proto::Mfielddefninfo>(a, r)) {
            const uint32_t n = std::min<uint32_t>(r.count, uint32_t(count));
            for (uint32_t k = 0; k < n; ++k) {
                if (definitions)
                    std::memcpy(static_cast<char*>(definitions) + size_t(k) * sizeof(FieldDefinition), &r.defs[k],
                                sizeof(FieldDefinition));
                if (shorts) shorts[k] = r.values[k];
                ebs[k] = r.ebs[k];
                r.defs[k] = FieldDefinition{};
                r.ebs[k] = ERRBLOCK{};
            }
            data::call_end<proto::Mfielddefninfo>(r);
        }
        // A failing finish overwrites every pair's block, including those the server answered.
        if (DaFinishCall(&local) != 0)
            for (int32_t k = 0; k < count; ++k) ebs[k] = local;
    } catch (...) {
    }
}

}  // extern "C"

namespace {
// FLDINFO and FIELDINFO: three 16-bit and four 8-bit answers.
template <class P>
ERRBLOCK* field_info(int32_t recid, int32_t ftag, int16_t* s1, int16_t* s2, int16_t* s3, uint8_t* c1, uint8_t* c2,
                     uint8_t* c3, uint8_t* c4, ERRBLOCK* eb) {
    // Each output is written only when its pointer is non-null and the answer carries it. The four
    // byte answers are narrowed to uint8_t.
    data::guard(eb, [&] {
        if (!frame_enter(&recid, eb, nullptr)) return;
        FldinfoArgs a;
        a.recid = recid;
        a.ftag = ftag;
        FldinfoResult r;
        if (data::call<P>(a, r)) {
            // Arrays of the pointers let one loop cover all three shorts and another all four
            // bytes.
            int16_t* s[3] = {s1, s2, s3};
            uint8_t* c[4] = {c1, c2, c3, c4};
            for (int k = 0; k < 3; ++k)
                if (s[k] && r.s[k].present) *s[k] = r.s[k].value;
            for (int k = 0; k < 4; ++k)
                if (c[k] && r.c[k].present) *c[k] = uint8_t(r.c[k].value);
            data::copy_eb(r.eb, eb);
            data::call_end<P>(r);
        }
        DaFinishCall(eb);
    });
    return eb;
}

// A server parameter set on the default server: the value travels in the
// record's place, the answer is an error block.
template <class P>
void set_parameter(int32_t value, ERRBLOCK* eb) {
    // The value is placed in the recid slot before the frame. The frame gets nullptr, so the value
    // is sent exactly as given.
    data::guard(eb, [&] {
        RecArgs a;
        a.recid = value;
        if (!frame_enter(nullptr, eb, nullptr)) return;
        EbResult r;
        if (data::call<P>(a, r)) {
            data::copy_eb(r.eb, eb);
            data::call_end<P>(r);
        }
        DaFinishCall(eb);
    });
}
}  // namespace

extern "C" {

VQ34_API ERRBLOCK* FLDINFO(int32_t recid, int32_t ftag, int16_t* s1, int16_t* s2, int16_t* s3, uint8_t* c1,
                           uint8_t* c2, uint8_t* c3, uint8_t* c4, ERRBLOCK* eb) {
    // Shares field_info with FIELDINFO; only the procedure differs.
    return field_info<proto::Fldinfo>(recid, ftag, s1, s2, s3, c1, c2, c3, c4, eb);
}

VQ34_API ERRBLOCK* FIELDINFO(int32_t recid, int32_t ftag, int16_t* s1, int16_t* s2, int16_t* s3, uint8_t* c1,
                             uint8_t* c2, uint8_t* c3, uint8_t* c4, ERRBLOCK* eb) {
    // Same path as FLDINFO, with the Fieldinfo procedure.
    return field_info<proto::Fieldinfo>(recid, ftag, s1, s2, s3, c1, c2, c3, c4, eb);
}

// Returns -2 for a server mismatch, a failed frame, a failed call, a failing finish or an
// exception. Otherwise it returns the server's answer.
VQ34_API int32_t CHKCONDS(int32_t recid, int32_t other, int32_t v1, int32_t v2) {
    try {
        if (raw_index(recid) != raw_index(other)) return -2;
        ERRBLOCK eb{};
        if (!frame_enter(&recid, &eb, nullptr)) return -2;
        ChkcondsArgs a;
        a.recid = recid;
        // The second record is stripped here, while recid is rewritten by frame_enter.
        a.other = other > 0 ? DaGetRecordId(other) : other;
        a.a = v1;
        a.b = v2;
        int32_t answer = -2;
        LongResult r;
        if (data::call<proto::Chkconds>(a, r)) {
            answer = r.value;
            data::call_end<proto::Chkconds>(r);
        }
        return DaFinishCall(&eb) ? -2 : answer;
    } catch (...) {
        return -2;
    }
}

// yes is written only when the answer carries it, so the caller's byte stays unchanged otherwise.
VQ34_API ERRBLOCK* FLDDEFLT(int32_t recid, int32_t ftag, uint8_t* yes, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!frame_enter(&recid, eb, nullptr)) return;
        FldinfoArgs a;
        a.recid = recid;
        a.ftag = ftag;
        YesNoEbResult r;
        if (data::call<proto::Flddeflt>(a, r)) {
            if (yes && r.yes.present) *yes = uint8_t(r.yes.value);
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Flddeflt>(r);
        }
        DaFinishCall(eb);
    });
    return eb;
}

VQ34_API ERRBLOCK* FLDSAME(int32_t recid, int32_t ftag, const char* name, int16_t length, uint8_t* yes,
                           ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // A null error block ends the call before anything is checked.
        if (!eb) return;
        FldsameArgs a;
        eb->code = 0;
        // The name is checked before the frame is entered, so a bad length costs no server call.
        if (!set_name(a.name, a.length, name, length, eb)) return;
        if (!frame_enter(&recid, eb, nullptr)) return;
        a.recid = recid;
        a.ftag = ftag;
        YesNoEbResult r;
        if (data::call<proto::Fldsame>(a, r)) {
            if (yes && r.yes.present) *yes = uint8_t(r.yes.value);
            data::copy_eb(r.eb, eb);
            data::call_end<proto::Fldsame>(r);
        }
        DaFinishCall(eb);
    });
    return eb;
}

// Both outputs are zeroed first, so any failure leaves them at 0. A result other than kAcquireGo
// from DaAcquireServer is returned unchanged. Success depends on the thread's last error, not on
// DaFinishCall. It returns 1 for an error and 0 otherwise.
VQ34_API int32_t FLDFT(int32_t recid, int32_t value, int32_t* a, int32_t* b) {
    try {
        if (a) *a = 0;
        if (b) *b = 0;
        const int res = DaAcquireServer(&recid);
        if (res != kAcquireGo) return res;
        thread_call_outcome().index = frame_server_index(recid);
        DaClearError();
        FldftArgs args;
        args.recid = recid;
        args.value = value;
        FldftResult r;
        int32_t got_a = 0, got_b = 0;
        if (data::call<proto::Fldft>(args, r)) {
            // A missing answer counts as 0.
            got_a = r.a.present ? r.a.value : 0;
            got_b = r.b.present ? r.b.value : 0;
            data::call_end<proto::Fldft>(r);
        }
        if (thread_last_error() != 0) return 1;
        if (a) *a = got_a;
        if (b) *b = got_b;
        return 0;
    } catch (...) {
        return 1;
    }
}

// Goes to the default server: file_call gets record 0 and no out value.
VQ34_API int32_t RecLoad(int32_t mode, const char* file) {
    try {
        if (!file) return DA_ARGUMENT_OUT_OF_RANGE;
        RecLoadArgs a;
        a.mode = mode;
        a.file = const_cast<char*>(file);
        return file_call<proto::RecLoad>(0, a, nullptr);
    } catch (...) {
        return DA_SERVER_DOWN;
    }
}

// value is in-out. *value is sent, or 0 when the pointer is null, and file_call writes into it
// only for results that carry a status.
VQ34_API int32_t RecordLoad(int32_t mode, const char* file, int32_t* value, int32_t option, uint32_t flags) {
    try {
        if (!file) return DA_ARGUMENT_OUT_OF_RANGE;
        RecordLoadArgs a;
        a.mode = mode;
        a.file = const_cast<char*>(file);
        a.value = value ? *value : 0;
        a.option = option;
        a.flags = flags;
        return file_call<proto::RecordLoad>(0, a, value);
    } catch (...) {
        return DA_SERVER_DOWN;
    }
}

VQ34_API int32_t RecordSave(int32_t mode, const char* file, int32_t* value, int32_t option, uint32_t flags,
                            int32_t count, int32_t* ids, int32_t w1, int32_t w2, int32_t w3, int32_t w4) {
    try {
        // A count below 1 or null ids gives DA_INVALID_SERVER_INDEX. A null file or an oversized
        // count gives DA_ARGUMENT_OUT_OF_RANGE.
        if (count < 1 || !ids) return DA_INVALID_SERVER_INDEX;
        if (!file) return DA_ARGUMENT_OUT_OF_RANGE;
        if (count > int32_t(wire::kMaxList)) return DA_ARGUMENT_OUT_OF_RANGE;
        // All records on one server (an index of 0 counts as the default).
        const int16_t index = frame_server_index(ids[0]);
        // Each id is compared with the first's frame index. The first that differs gives
        // data::kMismatch, and nothing is sent.
        for (int32_t k = 1; k < count; ++k)
            if (frame_server_index(ids[k]) != index) return data::kMismatch;
        std::vector<int32_t> stripped(ids, ids + count);
        for (int32_t& id : stripped)
            if (id > 0) id = DaGetRecordId(id);
        // A stripped copy goes out: the caller's list keeps its server indexes.
        RecordSaveArgs a;
        a.mode = mode;
        a.file = const_cast<char*>(file);
        a.value = value ? *value : 0;
        a.option = option;
        a.flags = flags;
        a.ids.ptr = stripped.data();
        a.ids.count = u_int(count);
        a.w[0] = w1;
        a.w[1] = w2;
        a.w[2] = w3;
        a.w[3] = w4;
        // The first positive id chooses the server. A first id of 0 or below sends the call to the
        // default server.
        int32_t target = ids[0] > 0 ? ids[0] : 0;
        return file_call<proto::RecordSave>(target, a, value);
    } catch (...) {
        return DA_SERVER_DOWN;
    }
}

VQ34_API int32_t CHK2FREC(int32_t ftag1, int32_t ftag2, int32_t recid, ERRBLOCK* eb) {
    // With no caller block, a local one holds the outcome, so the returned code is always
    // readable.
    ERRBLOCK local{};
    if (!eb) eb = &local;
    data::guard(eb, [&] {
        Chk2frecArgs a;
        a.a = ftag1;
        a.b = ftag2;
        eb_call<proto::Chk2frec>(recid, a, eb);
    });
    return eb->code;
}

// second is checked against recid's server and stripped. The server's answer in out then gets
// recid's server index.
VQ34_API void CHFLNAME(int32_t recid, int32_t second, int32_t* out, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!frame_has_eb(eb)) return;
        eb->code = 0;
        if (!same_server(recid, &second, eb)) return;
        // The index is read before frame_enter, which may rewrite recid.
        const int16_t index = frame_server_index(recid);
        if (frame_enter(&recid, eb, nullptr)) {
            FldftArgs a;
            a.recid = recid;
            a.value = second;
            Asciidb2iResult r;
            if (data::call<proto::Chflname>(a, r)) {
                if (out && r.value.present) *out = r.value.value;
                data::copy_eb(r.eb, eb);
                data::call_end<proto::Chflname>(r);
            }
            DaFinishCall(eb);
        }
        // Runs even when the frame fails or the answer is missing. In that case the caller's own
        // *out gets the index.
        if (out) *out = data::embed(*out, index);
    });
}

// a1 and a2 are sent as a and b on the record's frame.
VQ34_API ERRBLOCK* CHFLINDX(int32_t recid, int16_t a1, int16_t a2, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        ChflindxArgs a;
        a.a = a1;
        a.b = a2;
        eb_call<proto::Chflindx>(recid, a, eb);
    });
    return eb;
}

// value is sent in the record's place to the default server.
VQ34_API void DFORM2DB(int32_t value, ERRBLOCK* eb) { set_parameter<proto::Dform2db>(value, eb); }

// Same path as DFORM2DB, with the Tsoff2db procedure.
VQ34_API void TSOFF2DB(int32_t value, ERRBLOCK* eb) { set_parameter<proto::Tsoff2db>(value, eb); }

// Without a frame, its code is stored as the thread's last error. Both outputs change only when
// both answers are present and the finish succeeds.
VQ34_API void DB2TPARM(int32_t* a, int32_t* b) {
    try {
        ERRBLOCK eb{};
        if (!frame_enter(nullptr, &eb, nullptr)) {
            thread_last_error() = eb.code;
            return;
        }
        LeadArgs args;
        FldftResult r;
        int32_t got_a = 0, got_b = 0;
        bool have = false;
        if (data::call<proto::Db2tparm>(args, r)) {
            have = r.a.present && r.b.present;
            got_a = r.a.value;
            got_b = r.b.value;
            data::call_end<proto::Db2tparm>(r);
        }
        if (DaFinishCall(&eb) != 0 || !have) return;
        if (a) *a = got_a;
        if (b) *b = got_b;
    } catch (...) {
    }
}

// On success the caller's buffer receives sizeof r.v bytes. Any failure leaves the buffer
// untouched.
VQ34_API void DB2SIZEP(int32_t* sizes) {
    try {
        ERRBLOCK eb{};
        // A failed frame stores its code as the thread's last error.
        if (!frame_enter(nullptr, &eb, nullptr)) {
            thread_last_error() = eb.code;
            return;
        }
        LeadArgs args;
        SizesResult r;
        bool have = false;
        if (data::call<proto::Db2sizep>(args, r)) {
            have = r.present != 0;
            data::call_end<proto::Db2sizep>(r);
        }
        if (DaFinishCall(&eb) != 0 || !have || !sizes) return;
        std::memcpy(sizes, r.v, sizeof r.v);
    } catch (...) {
    }
}

}  // extern "C"

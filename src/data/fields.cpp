// Typed single-field reads and writes (DB2SHRT, REAL2DB and their kin).
#include <cstring>

#include "data/call.h"
#include "proto/data_fields.h"

namespace vq34 {
namespace {

// Frame, one remote call of P, copy-out. `prepare` fills the argument
// record's value (writes) or the result's capacity (DB2CHBF); `out` copies
// the read value. The record identifier is stripped by the frame; *index
// keeps its server index.
template <class P, class Prep, class Out>
void field_call(int32_t recid, int32_t ftag, ERRBLOCK* eb, int16_t* index, Prep&& prepare, Out&& out) {
    // Without an error block the outcome could not be reported: the frame
    // refuses the call (last error -3) rather than read or write unseen.
    int16_t idx = 0;
    // On refusal the function returns before DaFinishCall, so the finishing step runs only for
    // calls the frame accepted.
    if (!frame_enter(&recid, eb, &idx)) return;
    // Only DB2REID and DB2IDFT pass a place for the server index. Every other caller passes null
    // and leaves the index to the frame.
    if (index) *index = idx;
    FieldArgs a;
    a.recid = recid;
    a.ftag = ftag;
    // prepare runs after recid and ftag are set, so a write step only fills the value part. In
    // DB2CHBF it stores the buffer capacity in value.s.
    prepare(a);
    FieldResult r;
    // The copy-out, the error-block copy and call_end all sit inside this branch. A failed call
    // leaves the caller's variables untouched, and call_end comes only after out and copy_eb have
    // finished reading r.
    if (data::call_prepared<P>(a, r, [&] { r.value.s = a.value.s; })) {
        // A reply without a value never calls out. For DB2REID and DB2IDFT this leaves their
        // `have` flag false, so nothing is written back.
        if (r.present) out(r.value);
        data::copy_eb(r.eb, eb);
        data::call_end<P>(r);
    }
    // DaFinishCall runs whether or not the remote call succeeded, once the frame has been entered.
    DaFinishCall(eb);
}

// These are the empty steps: reads send only recid and ftag, and writes copy nothing back.
void no_prep(FieldArgs&) {}
void no_out(const FieldValue&) {}

template <class T>
void read_into(T* dst, const T& v) {
    // This is a second null check behind no_target, which the read paths already run.
    if (dst) *dst = v;
}

// A read with nowhere to put the value is refused (-3) before any request.
bool no_target(const void* value, ERRBLOCK* eb) {
    // A true return means "refuse". With a null error block the refusal is silent.
    if (value) return false;
    if (eb) eb->code = DA_ARGUMENT_OUT_OF_RANGE;
    return true;
}

// A read of one scalar member of the value.
template <class P, class T>
void read_field(int32_t recid, int32_t ftag, T* value, ERRBLOCK* eb, T FieldValue::*member) {
    // The target check comes before field_call, so a null destination neither enters the frame nor
    // sends a request.
    if (no_target(value, eb)) return;
    // member picks the union-like slot. For example, DB2LONG passes &FieldValue::l, so v.l is
    // copied into *value.
    field_call<P>(recid, ftag, eb, nullptr, no_prep, [&](const FieldValue& v) { read_into(value, v.*member); });
}

// A write of one scalar member of the value.
template <class P, class T>
void write_field(int32_t recid, int32_t ftag, ERRBLOCK* eb, T FieldValue::*member, T value) {
    // The value is captured by reference. This is sound because prepare runs inside field_call
    // while this frame is live.
    field_call<P>(recid, ftag, eb, nullptr, [&](FieldArgs& a) { a.value.*member = value; }, no_out);
}

// A write of a value passed by address: absent (not present) when null,
// else `set` fills the argument's value from it.
template <class P, class T, class Set>
void write_given(int32_t recid, int32_t ftag, ERRBLOCK* eb, const T* value, Set&& set) {
    field_call<P>(recid, ftag, eb, nullptr,
                  [&](FieldArgs& a) {
                      // present false sends the field as absent and skips set, so the argument's
                      // value stays default-constructed.
                      a.present = value != nullptr;
                      if (value) set(a.value, *value);
                  },
                  no_out);
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

// Any exception from the body becomes DA_NO_MEMORY in eb, when eb is given. A return inside the
// body leaves the exported function itself, because the body is expanded in place.
#define VQ34_GUARD(body) \
    try {                \
        body;            \
    } catch (...) {      \
        if (eb) eb->code = DA_NO_MEMORY; \
    }

VQ34_API void DB2SHRT(int32_t recid, int32_t ftag, int16_t* value, ERRBLOCK* eb) {
    VQ34_GUARD(read_field<proto::Db2shrt>(recid, ftag, value, eb, &FieldValue::s))
}
VQ34_API void DB2LONG(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb) {
    VQ34_GUARD(read_field<proto::Db2long>(recid, ftag, value, eb, &FieldValue::l))
}
VQ34_API void DB2REAL(int32_t recid, int32_t ftag, float* value, ERRBLOCK* eb) {
    VQ34_GUARD(read_field<proto::Db2real>(recid, ftag, value, eb, &FieldValue::f))
}
VQ34_API void DB2DUBL(int32_t recid, int32_t ftag, double* value, ERRBLOCK* eb) {
    VQ34_GUARD(read_field<proto::Db2dubl>(recid, ftag, value, eb, &FieldValue::d))
}
// DB2TIME reads through the same long slot l as DB2LONG; only the remote procedure differs.
VQ34_API void DB2TIME(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb) {
    VQ34_GUARD(read_field<proto::Db2time>(recid, ftag, value, eb, &FieldValue::l))
}
VQ34_API void DB2XTIM(int32_t recid, int32_t ftag, XTS* value, ERRBLOCK* eb) {
    // The target check sits outside the guard. It cannot throw, and a refused read must not reach
    // the frame.
    if (no_target(value, eb)) return;
    // pair[0] and pair[1] become the first and second members of the XTS handed back.
    VQ34_GUARD(field_call<proto::Db2xtim>(recid, ftag, eb, nullptr, no_prep,
                                          [&](const FieldValue& v) { read_into(value, XTS{v.pair[0], v.pair[1]}); }))
}
VQ34_API void DB2REID(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb) {
    if (no_target(value, eb)) return;
    // The identifier is held in `got` until the call is over, so the server index recorded by the
    // frame can be combined with it.
    VQ34_GUARD({
        int16_t index = 0;
        int32_t got = 0;
        bool have = false;
        field_call<proto::Db2reid>(recid, ftag, eb, &index, no_prep,
                                   [&](const FieldValue& v) {
                                       got = v.l;
                                       have = true;
                                   });
        if (have && value) *value = data::embed(got, index);
    })
}
VQ34_API void DB2IDFT(int32_t recid, int32_t ftag, DA_RECID_PAIR* value, ERRBLOCK* eb) {
    if (no_target(value, eb)) return;
    VQ34_GUARD({
        int16_t index = 0;
        bool have = false;
        field_call<proto::Db2idft>(recid, ftag, eb, &index, no_prep,
                                   [&](const FieldValue& v) {
                                       // The pair is written straight into *value. The server
                                       // index is embedded afterwards, once the frame's index is
                                       // known.
                                       read_into(value, DA_RECID_PAIR{v.pair[0], v.pair[1]});
                                       have = true;
                                   });
        // Only a pair that came back gets the server index: after a failed
        // call the caller's value is left as it was.
        if (have && value && index) value->recid = data::embed(value->recid, index);
    })
}
VQ34_API void DB2CHBF(int32_t recid, int32_t ftag, char* buffer, int16_t size, ERRBLOCK* eb) {
    VQ34_GUARD({
        if (!buffer || size < 1) {
            if (eb) eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        field_call<proto::Db2chbf>(recid, ftag, eb, nullptr,
                                   [&](FieldArgs& a) { a.value.s = size; },
                                   [&](const FieldValue& v) {
                                       // The copy is clipped to the caller's capacity and the rest
                                       // is padded with spaces; no terminator is written. With
                                       // size 10 and text_len 4, four characters are copied and
                                       // six spaces follow. With text_len 15, ten are copied and
                                       // nothing is padded.
                                       size_t n = size_t(v.text_len);
                                       if (n > size_t(size)) n = size_t(size);
                                       if (n) memcpy(buffer, v.text.ptr, n);
                                       memset(buffer + n, ' ', size_t(size) - n);
                                   });
    })
}

VQ34_API void SHRT2DB(int32_t recid, int32_t ftag, int16_t value, ERRBLOCK* eb) {
    VQ34_GUARD(write_field<proto::Shrt2db>(recid, ftag, eb, &FieldValue::s, value))
}
VQ34_API void LONG2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb) {
    VQ34_GUARD(write_field<proto::Long2db>(recid, ftag, eb, &FieldValue::l, value))
}
VQ34_API void REAL2DB(int32_t recid, int32_t ftag, float value, ERRBLOCK* eb) {
    // REAL2DB widens the float and sends it in the double slot d. REALADD2DB, by contrast, fills
    // the float slot f.
    VQ34_GUARD(write_field<proto::Real2db>(recid, ftag, eb, &FieldValue::d, double(value)))
}
VQ34_API void REALADD2DB(int32_t recid, int32_t ftag, const float* value, ERRBLOCK* eb) {
    // The value comes by address; null sends the field as absent.
    VQ34_GUARD(write_given<proto::Realadd2db>(recid, ftag, eb, value, [](FieldValue& v, float x) { v.f = x; }))
}
VQ34_API void DUBL2DB(int32_t recid, int32_t ftag, double value, ERRBLOCK* eb) {
    VQ34_GUARD(write_field<proto::Dubl2db>(recid, ftag, eb, &FieldValue::d, value))
}
VQ34_API void DUBLADD2DB(int32_t recid, int32_t ftag, const double* value, ERRBLOCK* eb) {
    VQ34_GUARD(write_given<proto::Dubladd2db>(recid, ftag, eb, value, [](FieldValue& v, double x) { v.d = x; }))
}
VQ34_API void TIME2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb) {
    VQ34_GUARD(write_field<proto::Time2db>(recid, ftag, eb, &FieldValue::l, value))
}
// ts goes into pair[0] and cycle into pair[1], matching the order DB2XTIM reads them back.
VQ34_API void XTIM2DB(int32_t recid, int32_t ftag, const XTS* value, ERRBLOCK* eb) {
    VQ34_GUARD(write_given<proto::Xtim2db>(recid, ftag, eb, value, [](FieldValue& v, const XTS& x) {
        v.pair[0] = x.ts;
        v.pair[1] = x.cycle;
    }))
}
VQ34_API void REID2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb) {
    VQ34_GUARD({
        int16_t record_index = int16_t(recid > 0 ? DaGetServerIndex(recid) : 0);
        if (value > 0) {
            // The check runs only for a positive value. A zero or negative value is sent as it
            // stands, with no server comparison.
            int16_t value_index = int16_t(DaGetServerIndex(value));
            // An index of 0 stands for the default node on either side. A record on server 2 with
            // a value of index 0 passes when the default node is 2.
            int16_t eff_record = record_index ? record_index : GET_DEFAULT_NODE();
            int16_t eff_value = value_index ? value_index : GET_DEFAULT_NODE();
            if (eff_record != eff_value) {
                if (eb) {
                    eb->code = data::kMismatch;
                    // The error block carries the raw indices, with 0 not replaced by the default,
                    // so the caller sees what it passed.
                    eb->arg1 = record_index;
                    eb->arg2 = value_index;
                }
                return;
            }
        }
        field_call<proto::Reid2db>(recid, ftag, eb, nullptr,
                                   [&](FieldArgs& a) { a.value.l = value > 0 ? DaGetRecordId(value) : value; }, no_out);
    })
}
VQ34_API void IDFT2DB(int32_t recid, int32_t ftag, const DA_RECID_PAIR* value, ERRBLOCK* eb) {
    VQ34_GUARD({
        // The reference must name the target record's server (0 counting as
        // the default); otherwise -1003 and nothing is sent.
        if (value && value->recid > 0) {
            const int16_t record_index = int16_t(recid > 0 ? DaGetServerIndex(recid) : 0);
            const int16_t value_index = int16_t(DaGetServerIndex(value->recid));
            // Only the effective indices from the frame decide the match; the raw ones serve just
            // the error report.
            if (frame_server_index(recid) != frame_server_index(value->recid)) {
                if (eb) {
                    eb->code = data::kMismatch;
                    eb->arg1 = record_index;
                    eb->arg2 = value_index;
                }
                return;
            }
        }
        write_given<proto::Idft2db>(recid, ftag, eb, value, [](FieldValue& v, const DA_RECID_PAIR& x) {
            // pair[0] holds the referenced record without its server index, and pair[1] holds its
            // field tag.
            v.pair[0] = x.recid > 0 ? DaGetRecordId(x.recid) : x.recid;
            v.pair[1] = x.ftag;
        });
    })
}
VQ34_API void CHBF2DB(int32_t recid, int32_t ftag, const char* buffer, int16_t length, ERRBLOCK* eb) {
    VQ34_GUARD({
        if ((!buffer && length > 0) || length < 0) {
            if (eb) eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        field_call<proto::Chbf2db>(recid, ftag, eb, nullptr,
                                   [&](FieldArgs& a) {
                                       // text_len and count both carry the length, so the buffer
                                       // needs no terminator.
                                       a.value.text_len = length;
                                       a.value.text.ptr = const_cast<char*>(buffer);
                                       a.value.text.count = u_int(length);
                                   },
                                   no_out);
    })
}

}  // extern "C"

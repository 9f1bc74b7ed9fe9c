// Information calls about a record's history: FINDHIS, FINDHISX, GETHISLI,
// HISINFO, HISFLDINFO, HISFIELDINFO.
#include "base/last_error.h"
#include "history/common.h"
#include "proto/history_reads.h"

namespace vq34 {
namespace {

using namespace history;

// Shared body of FINDHIS and FINDHISX: each out value is written only when the answer carries it,
// so the caller's inout keeps its input value when the server sends none. DaFinishCall runs
// whether or not the call got an answer.
template <class P, class A>
void findhis(A& a, int32_t* inout, int32_t* out_word, int16_t* out16, ERRBLOCK* eb) {
    typename P::Result r;
    if (call<P>(a, r)) {
        out(inout, r.inout);
        out(out_word, r.out);
        out(out16, r.out16);
        copy_eb(r.eb, eb);
        call_end<P>(r);
    }
    DaFinishCall(eb);
}

// Shared body of HISFLDINFO and HISFIELDINFO; they differ only in the call descriptor P and use
// the same argument and result shapes.
template <class P>
void fldinfo(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time, int16_t* word6,
             int16_t* word7, int16_t* word8, uint8_t* byte9, uint8_t* byte10, uint8_t* byte11, uint8_t* byte12,
             int32_t* word13, int16_t* word14, ERRBLOCK* eb) {
    // Without an error block there is nowhere to report, so the call is not made at all.
    if (!eb) return;
    eb->code = 0;
    // A failed frame_enter returns before DaFinishCall. frame_enter gets recid's address, and the
    // value sent is the one it leaves there.
    if (!frame_enter(&recid, eb, nullptr)) return;
    HisfldinfoArgs a;
    a.recid = recid;
    a.w2 = word2;
    a.w3 = word3;
    a.w4 = word4;
    a.time = opt_time(time);
    HisfldinfoResult r;
    // When call fails, no out argument is touched and eb keeps the status the failure left.
    if (call<P>(a, r)) {
        out(word6, r.w6);
        out(word7, r.w7);
        out(word8, r.w8);
        out(byte9, r.b9);
        out(byte10, r.b10);
        out(byte11, r.b11);
        out(byte12, r.b12);
        out(word13, r.w13);
        out(word14, r.w14);
        copy_eb(r.eb, eb);
        call_end<P>(r);
    }
    DaFinishCall(eb);
}

}  // namespace
}  // namespace vq34

using namespace vq34;
using namespace vq34::history;

extern "C" {

VQ34_API void FINDHIS(int32_t recid, int32_t word2, int32_t word3, int32_t* inout, int32_t* out_word,
                      int16_t* out16, ERRBLOCK* eb) {
    guard(eb, [&] {
        if (!eb) return;
        eb->code = 0;
        if (!frame_enter(&recid, eb, nullptr)) return;
        FindhisArgs a;
        a.recid = recid;
        a.w2 = word2;
        a.w3 = word3;
        // inout is sent only when the caller gives it, and the same pointer receives the answer's
        // value.
        a.inout = opt_in(inout);
        findhis<proto::Findhis>(a, inout, out_word, out16, eb);
    });
}

// Same as FINDHIS except that the third argument is an optional time, sent only when not null.
VQ34_API void FINDHISX(int32_t recid, int32_t word2, const XTS* word3, int32_t* inout, int32_t* out_word,
                       int16_t* out16, ERRBLOCK* eb) {
    guard(eb, [&] {
        if (!eb) return;
        eb->code = 0;
        if (!frame_enter(&recid, eb, nullptr)) return;
        FindhisxArgs a;
        a.recid = recid;
        a.w2 = word2;
        a.w3 = opt_time(word3);
        a.inout = opt_in(inout);
        findhis<proto::Findhisx>(a, inout, out_word, out16, eb);
    });
}

VQ34_API void GETHISLI(int32_t recid, int32_t word2, int32_t* inout, uint8_t* buffer, int16_t length,
                       int16_t* word6, int16_t* word7, int16_t* word8) {
    // No error block: a failure stays in the thread's last error.
    ERRBLOCK eb{0, 0, 0};
    guard(&eb, [&] {
        // word6 and word7 read 0 even when the call fails; word8 is written only from an answer.
        if (word6) *word6 = 0;
        if (word7) *word7 = 0;
        if (!frame_enter(&recid, &eb, nullptr)) {
            // With no error block, a frame failure is handed to the caller through the thread's
            // last error.
            thread_last_error() = eb.code;
            return;
        }
        GethisliArgs a;
        a.recid = recid;
        a.w2 = word2;
        a.inout = opt_in(inout);
        a.length = length;
        GethisliResult r;
        const u_int room = length > 0 && buffer ? u_int(length) : 0;
        if (call_prepared<proto::Gethisli>(
                a, r, [&] { r.bytes = into_caller(reinterpret_cast<char*>(buffer), room); })) {
            out(inout, r.inout);
            out(word6, r.w6);
            out(word7, r.w7);
            out(word8, r.w8);
            call_end<proto::Gethisli>(r);
        }
        // Null error block: the finish step has nowhere to write a status.
        DaFinishCall(nullptr);
    });
    // A server-down status reaches the last error only if nothing has set it already.
    if (eb.code == DA_SERVER_DOWN && thread_last_error() == 0) thread_last_error() = eb.code;
}

VQ34_API void HISINFO(int32_t recid, int32_t word2, int32_t* word3, int32_t* word4, int32_t* word5, ERRBLOCK* eb) {
    guard(eb, [&] {
        if (!eb) return;
        eb->code = 0;
        if (!frame_enter(&recid, eb, nullptr)) return;
        HisinfoArgs a;
        a.recid = recid;
        a.w2 = word2;
        HisinfoResult r;
        if (call<proto::Hisinfo>(a, r)) {
            out(word3, r.w3);
            out(word4, r.w4);
            out(word5, r.w5);
            copy_eb(r.eb, eb);
            call_end<proto::Hisinfo>(r);
        }
        DaFinishCall(eb);
    });
}

VQ34_API void HISFLDINFO(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time,
                         int16_t* word6, int16_t* word7, int16_t* word8, uint8_t* byte9, uint8_t* byte10,
                         uint8_t* byte11, uint8_t* byte12, int32_t* word13, int16_t* word14, ERRBLOCK* eb) {
    // guard wraps the whole body with the caller's error block.
    guard(eb, [&] {
        fldinfo<proto::Hisfldinfo>(recid, word2, word3, word4, time, word6, word7, word8, byte9, byte10, byte11,
                                   byte12, word13, word14, eb);
    });
}

VQ34_API void HISFIELDINFO(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time,
                           int16_t* word6, int16_t* word7, int16_t* word8, uint8_t* byte9, uint8_t* byte10,
                           uint8_t* byte11, uint8_t* byte12, int32_t* word13, int16_t* word14, ERRBLOCK* eb) {
    guard(eb, [&] {
        fldinfo<proto::Hisfieldinfo>(recid, word2, word3, word4, time, word6, word7, word8, byte9, byte10, byte11,
                                     byte12, word13, word14, eb);
    });
}

}  // extern "C"

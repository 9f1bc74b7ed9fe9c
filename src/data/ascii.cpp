// Text calls of one field (RDBASCII, WDBASCII, NLDBASCII, I2ASCIIDB,
// R2ASCIIDB, D2ASCIIDB, ASCIIDB2I): the server formats and reads the text
// with the field's display format; the library runs the frame and copies.
#include <cstring>

#include "data/call.h"
#include "proto/data_ascii.h"

namespace vq34 {
namespace {

// Frame on the record, one call of P, the server's error block to *eb.
template <class P, class Take>
void field_text_call(int32_t recid, typename P::Args& a, ERRBLOCK* eb, Take&& take) {
    if (!frame_enter(&recid, eb, nullptr)) return;
    a.recid = recid;
    typename P::Result r;
    if (data::call<P>(a, r)) {
        take(r);
        data::copy_eb(r.eb, eb);
        data::call_end<P>(r);
    }
    DaFinishCall(eb);
}

// A text answer: exactly the bytes that the reply carries (at most the
// caller's length) and the server's count.
template <class P>
void text_out(int32_t recid, typename P::Args& a, char* text, int16_t length, int16_t* count, ERRBLOCK* eb) {
    if (count) *count = 0;
    if (!text || length < 1) {
        if (eb) eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    a.size = length;
    field_text_call<P>(recid, a, eb, [&](AsciiTextResult& r) {
        size_t n = r.text.ptr ? r.text.count : 0;
        if (n > size_t(length)) n = size_t(length);
        if (n) std::memcpy(text, r.text.ptr, n);
        if (count) *count = r.count;
    });
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

VQ34_API void RDBASCII(int32_t recid, int32_t ftag, char* text, int16_t length, int16_t* count, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        AsciiReadArgs a;
        a.ftag = ftag;
        text_out<proto::Rdbascii>(recid, a, text, length, count, eb);
    });
}

VQ34_API void NLDBASCII(int32_t recid, int32_t ftag, uint8_t option, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb) {
    data::guard(eb, [&] {
        NldbasciiArgs a;
        a.ftag = ftag;
        a.option = char(option);
        text_out<proto::Nldbascii>(recid, a, text, length, count, eb);
    });
}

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

VQ34_API void WDBASCII(int32_t recid, int32_t ftag, const char* text, int16_t length, uint8_t option, ERRBLOCK* eb) {
    data::guard(eb, [&] {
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
            if (r.value.present) *value = r.value.value;
        });
    });
}

}  // extern "C"

// Time conversions computed by the server (ASCII2TMST ... DSPDT2USTS): each
// runs the call frame on the thread's default server and copies the answer.
#include <cstring>
#include <string>

#include "base/last_error.h"
#include "data/call.h"
#include "proto/data_timeconv.h"

namespace vq34 {
namespace {

// The frame without a record: the default server; the outcome goes to the
// thread's last error. `body` makes the call and returns true when the
// answer came back.
template <class F>
bool on_default_server(F&& body) {
    ERRBLOCK eb{};
    // With no record id, frame_enter opens the frame on the thread's default server; when it fails
    // there is no call to finish, so DaFinishCall is skipped and only the code is kept.
    if (!frame_enter(nullptr, &eb, nullptr)) {
        thread_last_error() = eb.code;  // -1001 or -1002: nothing was sent
        return false;
    }
    const bool ok = body();
    // DaFinishCall runs for every frame that was entered, whether or not the body reported an
    // answer.
    DaFinishCall(&eb);
    return ok;
}

// One call of P whose result `take` copies out; false when it failed.
template <class P, class Take>
bool convert(const typename P::Args& a, Take&& take) {
    // take reads the result before call_end<P> runs on it; when the call fails, neither runs and
    // the body reports false.
    return on_default_server([&] {
        typename P::Result r;
        if (!data::call<P>(a, r)) return false;
        take(r);
        data::call_end<P>(r);
        return true;
    });
}

// Copies the returned text into the caller's field (at most its length).
void copy_text(const char* text, char* field, int16_t length) {
    // Copies min(strlen(text), length) bytes and adds no terminator; bytes of the field past the
    // copied text keep their old contents. Example: a 5-character answer into a field of length 3
    // copies 3 bytes.
    if (!field || length < 1 || !text) return;
    size_t n = std::strlen(text);
    if (n > size_t(length)) n = size_t(length);
    std::memcpy(field, text, n);
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

// *ts starts at 0, and status becomes 1 when the call fails or throws; otherwise status is the
// server's own status.
VQ34_API void ASCII2TMST(const char* text, int16_t length, int32_t* ts, uint8_t* status) {
    try {
        if (ts) *ts = 0;
        // The caller's text need not be terminated: exactly `length` bytes go into a std::string,
        // so the server gets a terminated copy. A null text or a length below 1 sends an empty
        // string.
        std::string t(text && length > 0 ? std::string(text, size_t(length)) : std::string());
        TimeTextArgs a;
        a.text = t.data();
        const bool ok = convert<proto::Ascii2tmst>(a, [&](TsStatusResult& r) {
            if (ts) *ts = r.ts;
            if (status) *status = uint8_t(r.status);
        });
        if (!ok && status) *status = 1;
    } catch (...) {
        if (status) *status = 1;
    }
}

// The same length is sent to the server as the wanted text size and bounds the copy into field.
VQ34_API void TMST2ASCII(int32_t ts, int16_t length, char* field, uint8_t* status) {
    try {
        TsTextArgs a;
        a.ts = ts;
        a.length = length;
        const bool ok = convert<proto::Tmst2ascii>(a, [&](TextStatusResult& r) {
            copy_text(r.text, field, length);
            if (status) *status = uint8_t(r.status);
        });
        if (!ok && status) *status = 1;
    } catch (...) {
        if (status) *status = 1;
    }
}

// As ASCII2TMST, but the answer is a timestamp with a cycle, preset to {0, 0}.
VQ34_API void ASCII2XTS(const char* text, int16_t length, XTS* xts, uint8_t* status) {
    try {
        if (xts) *xts = XTS{0, 0};
        std::string t(text && length > 0 ? std::string(text, size_t(length)) : std::string());
        TimeTextArgs a;
        a.text = t.data();
        const bool ok = convert<proto::Ascii2xts>(a, [&](XtsStatusResult& r) {
            if (xts) *xts = XTS{r.ts, r.cycle};
            if (status) *status = uint8_t(r.status);
        });
        if (!ok && status) *status = 1;
    } catch (...) {
        if (status) *status = 1;
    }
}

VQ34_API void XTS2ASCII(const XTS* xts, int16_t length, char* field, uint8_t* status) {
    try {
        XtsTextArgs a;
        // A null xts is sent as timestamp -1, cycle 0, so the server still answers with a status.
        a.ts = xts ? xts->ts : -1;
        a.cycle = xts ? xts->cycle : 0;
        a.length = length;
        const bool ok = convert<proto::Xts2ascii>(a, [&](TextStatusResult& r) {
            copy_text(r.text, field, length);
            if (status) *status = uint8_t(r.status);
        });
        if (!ok && status) *status = 1;
    } catch (...) {
        if (status) *status = 1;
    }
}

// There is no status here: failure is reported only by writing {-1, 0} into xts.
VQ34_API void TS2XTS(int32_t ts, XTS* xts) {
    try {
        TsArgs a;
        a.ts = ts;
        const bool ok = convert<proto::Ts2xts>(a, [&](XtsResult& r) {
            if (xts) *xts = XTS{r.ts, r.cycle};
        });
        if (!ok && xts) *xts = XTS{-1, 0};
    } catch (...) {
        if (xts) *xts = XTS{-1, 0};
    }
}

// xts is read and written in place. When the call fails, it keeps the value it had.
VQ34_API void XTSPLUSDT(XTS* xts, int32_t dt) {
    try {
        if (!xts) return;
        XtsDtArgs a;
        a.ts = xts->ts;
        a.cycle = xts->cycle;
        a.dt = dt;
        convert<proto::Xtsplusdt>(a, [&](XtsResult& r) { *xts = XTS{r.ts, r.cycle}; });
    } catch (...) {
    }
}

// date and time are zeroed first, and a failed call leaves them at 0 with no other report.
VQ34_API void TS2DSPDT(int32_t ts, int32_t* date, int32_t* time) {
    try {
        if (date) *date = 0;
        if (time) *time = 0;
        TsArgs a;
        a.ts = ts;
        convert<proto::Ts2dspdt>(a, [&](DspdtResult& r) {
            if (date) *date = r.date;
            if (time) *time = r.time;
        });
    } catch (...) {
    }
}

VQ34_API void XTS2DSPDT(const XTS* xts, int32_t* date, int32_t* time) {
    try {
        // Unlike TS2DSPDT, a null xts returns before date and time are touched.
        if (!xts) return;
        XtsArgs a;
        a.ts = xts->ts;
        a.cycle = xts->cycle;
        convert<proto::Xts2dspdt>(a, [&](DspdtResult& r) {
            if (date) *date = r.date;
            if (time) *time = r.time;
        });
    } catch (...) {
    }
}

VQ34_API void DSPDT2TS(int32_t date, int32_t time, int32_t* ts, uint8_t* status) {
    try {
        if (ts) *ts = 0;
        // Both outputs are preset, so a successful answer always overwrites status with the
        // server's value.
        if (status) *status = 0;
        DspdtArgs a;
        a.date = date;
        a.time = time;
        const bool ok = convert<proto::Dspdt2ts>(a, [&](TsStatusResult& r) {
            if (ts) *ts = r.ts;
            if (status) *status = uint8_t(r.status);
        });
        if (!ok && status) *status = 1;
    } catch (...) {
        if (status) *status = 1;
    }
}

VQ34_API void DSPDT2XTS(int32_t date, int32_t time, XTS* xts) {
    try {
        DspdtArgs a;
        a.date = date;
        a.time = time;
        const bool ok = convert<proto::Dspdt2xts>(a, [&](XtsResult& r) {
            if (xts) *xts = XTS{r.ts, r.cycle};
        });
        if (!ok && xts) *xts = XTS{-1, 0};
    } catch (...) {
        if (xts) *xts = XTS{-1, 0};
    }
}

VQ34_API void USTS2DSPDT(const USTS* usts, int32_t* date, USTS* time) {
    try {
        // date is preset to -1 and time to zero before the null check, so a null usts still clears
        // both outputs.
        if (date) *date = -1;
        if (time) *time = USTS{0, 0};
        if (!usts) return;
        UstsArgs a;
        // word1 carries the seconds and word2 the microseconds, in both directions.
        a.seconds = usts->word1;
        a.micro = usts->word2;
        convert<proto::Usts2dspdt>(a, [&](UstsDspdtResult& r) {
            if (date) *date = r.date;
            if (time) *time = USTS{r.seconds, r.micro};
        });
    } catch (...) {
    }
}

VQ34_API void DSPDT2USTS(int32_t date, const USTS* time, USTS* usts) {
    try {
        // usts is cleared before a null time returns, so it never keeps stale data.
        if (usts) *usts = USTS{0, 0};
        if (!time) return;
        UstsDspdtArgs a;
        a.date = date;
        a.seconds = time->word1;
        a.micro = time->word2;
        convert<proto::Dspdt2usts>(a, [&](UstsResult& r) {
            if (usts) *usts = USTS{r.seconds, r.micro};
        });
    } catch (...) {
    }
}

}  // extern "C"

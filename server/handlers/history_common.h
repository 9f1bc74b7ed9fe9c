// Helpers that velquor34d's history handlers share: the history store, time
// forms, field lists and value runs (docs/history.md gives the words).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "handlers/data_common.h"
#include "proto/history_wire.h"
#include "store/history.h"

namespace vq34::srv {

using store::HisFieldAsk;
using store::HisMethod;
using store::HisRows;
using store::HisTime;
using store::kNoHisTime;

inline store::HistoryStore& his() { return store::server_history(); }

inline HisTime his_now() {
    return store::his_from_unix_us(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}
// An XTS of the wire (absent or invalid: kNoHisTime).
inline HisTime his_time(const wire::Opt<XTS>& t) {
    return t.present ? store::his_from_xts(t.value.ts, t.value.cycle) : kNoHisTime;
}
inline HisTime his_time(const XTS& t) { return store::his_from_xts(t.ts, t.cycle); }
// A TS of the current four-year cycle.
inline HisTime his_ts(int32_t ts) {
    int32_t now_ts = 0, cycle = 0;
    store::his_to_xts(his_now(), &now_ts, &cycle);
    return store::his_from_xts(ts, cycle);
}
inline XTS his_xts(HisTime t) {
    XTS x{};
    store::his_to_xts(t, &x.ts, &x.cycle);
    return x;
}
// n times as XTS (the cycle's division done once per cycle met).
inline void his_xts_run(const HisTime* t, size_t n, XTS* out) {
    HisTime lo = 0, hi = -1;  // the cycle of the last time converted: [lo, hi]
    int32_t cycle = 0;
    for (size_t k = 0; k < n; ++k) {
        if (t[k] < lo || t[k] > hi) {
            out[k] = his_xts(t[k]);
            if (out[k].ts < 0) continue;
            cycle = out[k].cycle;
            lo = HisTime(cycle) * store::kHisTenthsPerCycle;
            hi = std::min(lo + store::kHisTenthsPerCycle - 1, store::kHisLastTime);
            continue;
        }
        out[k] = XTS{int32_t(t[k] - lo), cycle};
    }
}
inline int16_t sat16(int64_t v) { return int16_t(std::clamp<int64_t>(v, 0, INT16_MAX)); }
inline int32_t sat32(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); }

// The fields of a read: tags, data types and (Ex forms) text sizes.
inline std::vector<HisFieldAsk> his_asks(int n, const int32_t* ftags, const int16_t* types, const int16_t* sizes) {
    std::vector<HisFieldAsk> out(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        out[size_t(i)].ft = ftags[i];
        out[size_t(i)].type = types[i];
        out[size_t(i)].text_size = sizes ? sizes[i] : store::kMaxTextLen;
    }
    return out;
}

// n values of one type one after another (the value-run layout), from
// store values, in the scratch area.
inline void* his_run(Scratch& s, int16_t type, const std::vector<Value>& vals, size_t n) {
    s.bufs.emplace_back(value_run_bytes(type, u_int(std::max<size_t>(n, 1))) + 16, 0);
    unsigned char* p = value_align(s.bufs.back().data(), type);
    const size_t stride = size_t(datatype_words(type)) * 2;
    for (size_t k = 0; k < n && k < vals.size(); ++k) to_mem(vals[k], p + k * stride, s);
    return s.bufs.back().data();
}
// The rows' values as the field values of an answer (runs of doubles move
// into the scratch area as they are: a double run is plain 8-byte values).
inline FieldValues his_field_values(Scratch& s, const int16_t* types, int nfields, HisRows& rows) {
    FieldValues fv;
    fv.types = types;
    fv.nfields = nfields;
    fv.n = u_int(rows.times.size());
    s.ptrs.assign(size_t(std::max(nfields, 0)), nullptr);
    for (int f = 0; f < nfields; ++f) {
        if (rows.as_doubles(size_t(f)) && !rows.times.empty()) {
            s.doubles.push_back(std::move(rows.doubles[size_t(f)]));
            s.ptrs[size_t(f)] = s.doubles.back().data();
            continue;
        }
        s.ptrs[size_t(f)] = his_run(s, types[f], rows.values[size_t(f)], rows.times.size());
    }
    fv.bufs = s.ptrs.data();
    return fv;
}
// Value k of a run of `type` starting at buf.
inline Value his_run_value(const void* buf, int16_t type, size_t k) {
    const unsigned char* p = value_align(static_cast<unsigned char*>(const_cast<void*>(buf)), type);
    return from_mem(type, p + k * size_t(datatype_words(type)) * 2);
}

// The time part of a value, when its type has one (invalid: kNoHisTime).
inline bool his_value_time(const Value& v, HisTime* t) {
    const int16_t ty = v.type;
    if ((ty <= -13 && ty >= -16) || ty == -23) {
        *t = store::his_from_xts(v.t[0], v.t[1]);
        return true;
    }
    if ((ty <= -18 && ty >= -21) || ty == -24) {
        *t = (v.t[0] > 0 || v.t[1] > 0) ? store::his_from_unix_us(int64_t(v.t[0]) * 1000000 + v.t[1]) : kNoHisTime;
        return true;
    }
    return false;
}
inline bool his_value_status(const Value& v, uint16_t* st) {
    const int16_t ty = v.type;
    if ((ty <= -9 && ty >= -16) || (ty <= -18 && ty >= -24)) {
        *st = uint16_t(v.w[0]);
        return true;
    }
    return false;
}

// RHIS34AGGREG and SMRHIS34AGGREG (history_reads.cpp): checks the item
// lists (k[l] codes in codes[l]) and fills the three lists interval after
// interval; *n gets the intervals delivered.
ERRBLOCK aggreg_compute(int32_t recid, int32_t ft, HisTime t1, HisTime t2, int32_t interval, int32_t method,
                        int32_t room, const int32_t k[3], const int16_t* const codes[3], std::vector<XTS>& times,
                        std::vector<double>& values, std::vector<int16_t>& words, int32_t* n);

}  // namespace vq34::srv

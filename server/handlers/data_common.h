// Helpers that the data-procedure handlers of velquor34d share: the store
// instance, the reported version, type checks and call-record lines.
//
// Version: the server serves what the protocol version it reports allows.
// The "Ex" procedures (329..337) need 9, INSOCCS 7; below 7 the data type
// -17 (XUST) is refused, below 9 the text types -22..-24 (and the old
// procedures, which carry no text sizes, never serve them).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "kernel/dispatch.h"
#include "marshal/marshal.h"
#include "proto/wire.h"
#include "proto/wire_util.h"
#include "store/store.h"

namespace vq34::srv {

using store::Ref;
using store::Store;
using store::Value;

// Month names of the server's time texts.
inline constexpr char kMonthNames[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
// "DD-MMM-YYYY HH:MM:SS.T" of a time (microseconds since 1970) in the
// server's local time; empty when the time has no local form.
inline std::string local_time_text(int64_t us) {
    time_t secs = time_t(us / 1000000);
    tm t{};
    if (!localtime_r(&secs, &t)) return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d-%.3s-%04d %02d:%02d:%02d.%d", t.tm_mday, kMonthNames + 3 * t.tm_mon,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, int(us % 1000000 / 100000));
    return buf;
}

// An error block of the server's own.
inline ERRBLOCK eb_of(int16_t code, int32_t a1 = 0, int32_t a2 = 0) {
    ERRBLOCK e{};
    e.code = code;
    e.arg1 = a1;
    e.arg2 = a2;
    return e;
}

// Writes all of `text` to `fd` and syncs it to disk, then closes `fd`. False
// (errno set) when a write or the sync failed.
inline bool write_synced(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

inline Store& db() { return store::server_store(); }
// The directory given by --data (empty without one): the only place where
// record files are read and written.
const std::string& data_directory();
inline int32_t version() { return options().protocol_version; }

// Checks a list of data types against the reported version; `old_proc`:
// the procedure carries no text sizes.
inline ERRBLOCK check_types(const int16_t* types, int n, bool old_proc) {
    for (int i = 0; i < n; ++i) {
        int16_t t = types[i];
        if (!datatype_valid(t)) return err(store::kBadType, t);
        if (t == -17 && version() < 7) return err(store::kNotSupported, t);
        if (datatype_is_vartext(t) && (version() < 9 || old_proc)) return err(store::kNotSupported, t);
    }
    return ok();
}

// Value i (0-based) as v<i+1>=...
inline void rec_value(Recorder& r, int i, int16_t t, const void* p) { r.text("v" + std::to_string(i + 1), value_text(t, p)); }

// Values of a value buffer as v1=..., v2=...
inline void rec_values(Recorder& r, const int16_t* types, int n, void* buf) {
    if (!buf || !types) return;
    value_walk(buf, types, n, [&](int i, int16_t t, void* p) {
        rec_value(r, i, t, p);
        return true;
    });
}

// The type list and, with `sizes`, the text-size list of a call (the first
// n entries of each; n_types, n_sizes: how many there are).
inline void rec_types(Recorder& rec, const wire::List<int16_t>& types, size_t n_types, const wire::List<int16_t>& text_sizes,
               size_t n_sizes, bool sizes) {
    rec.list("types", types.ptr, n_types);
    if (sizes) rec.list("sizes", text_sizes.ptr, n_sizes);
}

// The record, field and occurrence range of an occurrence call.
inline void rec_range(Recorder& rec, int32_t recid, int32_t ftag, int32_t first, int32_t last) {
    rec.num("recid", recid);
    rec.num("ftag", ftag);
    rec.num("first", first);
    rec.num("last", last);
}

}  // namespace vq34::srv

// The rules that every call family shares: the library's own statuses for
// values, the version gates (-17 sent as -8 below 7, variable text only from
// 9, the text-size list), the procedure choice by version, the record-pointer
// values and their server index, and the guard around an export (internal).
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "proto/wire.h"
#include "velquor34_api.h"

namespace vq34::rules {

// Copies a decoded optional error block into the caller's and zeroes the decoded copy.
template <class Opt>
inline void copy_eb(Opt& decoded, ERRBLOCK* eb) {
    if (decoded.present && eb) *eb = decoded.value;
    decoded.value = ERRBLOCK{};
}

// The library's own -1003 for values or records on another server.
constexpr int16_t kMismatch = -1003;
// A variable-text value with a length below 1 (-10); variable text for a
// server below version 9 (-21).
constexpr int16_t kTextSize = -10;
constexpr int16_t kTooOld = -21;

inline int32_t embed(int32_t id, int16_t index) { return id > 0 ? DaEmbedServerIndex(id, index) : id; }

// Server index that a record identifier names (0: the default server).
inline int16_t index_of(int32_t id) { return frame_server_index(id); }

// Sets -1003 for a value naming server `other` in a call on server `index`.
inline void set_mismatch(ERRBLOCK* eb, int16_t index, int16_t other) {
    eb->code = kMismatch;
    eb->arg1 = index;
    eb->arg2 = other;
}

// Data types -1 and -2: values that carry a record identifier first.
inline bool is_pointer_type(int16_t t) { return t == DA_DT_RECID || t == DA_DT_RECID_FT; }

// The record identifier at the start of a value, and its replacement.
inline int32_t id_at(const void* v) {
    int32_t id;
    std::memcpy(&id, v, 4);
    return id;
}
inline void set_id_at(void* v, int32_t id) { std::memcpy(v, &id, 4); }

// The length member of a variable-text value (it follows the text pointer).
inline int16_t text_length_at(const void* v) {
    int16_t len;
    std::memcpy(&len, static_cast<const char*>(v) + sizeof(char*), 2);
    return len;
}

// The room a variable-text value offers: its length member, or 0 when it has
// no text buffer (such a value can neither be read into nor sent).
inline int16_t text_room_at(const void* v) {
    const char* text;
    std::memcpy(&text, v, sizeof text);
    return text ? text_length_at(v) : 0;
}

// Rewrites one timestamp value in place: XTS to XUST (after a read from a
// server below version 7) and back (before a write to one).
void xts_to_xust_at(void* v);
void xust_to_xts_at(void* v);

// The type list that is sent: the caller's, or below version 7 a copy with
// every -17 replaced by -8.
const int16_t* sent_types(const int16_t* types, int count, uint32_t version, std::vector<int16_t>* copy);

// ---- gates and lists ------------------------------------------------------------

// True when every code is a valid data type.
bool types_valid(const int16_t* types, int count);
// True when one of the codes is a variable-text type (-22..-24).
bool has_vartext(const int16_t* types, int count);

// The text-size list: the length member of every variable-text value, 0 for
// the others. False when a variable-text value has a length below 1.
bool text_sizes_of(void* buf, const int16_t* types, int count, std::vector<int16_t>* sizes);
bool text_sizes_at(void* const* ptrs, const int16_t* types, int count, std::vector<int16_t>* sizes);

// Preconditions shared by the value calls (values in `buf`, or at `ptrs`):
// text sizes (-10) and the version gate for variable text (-21). The text
// sizes go to *sizes.
bool gates(void* buf, void* const* ptrs, const int16_t* types, int count, uint32_t version,
           std::vector<int16_t>* sizes, ERRBLOCK* eb);

// First record-pointer value (types -1, -2) with an identifier above 0 that
// is not on server `index`; its index in *other.
bool foreign_value(void* buf, const int16_t* types, int count, int16_t index, int16_t* other);

// Calls f(v) for each timestamp value of type -17 in a value buffer (servers
// below version 7 know only -8).
template <class F>
void each_xust(void* buf, const int16_t* types, int count, F f) {
    value_walk(buf, types, count, [&](int, int16_t t, void* v) {
        if (t == DA_DT_XUST) f(v);
        return true;
    });
}

// The pairs of a multi-record call: all on one server (an index of 0 counts
// as the default). Fills a copy without server indexes; false with -1003
// otherwise.
bool pairs_one_server(const DA_RECID_PAIR* pairs, int count, int16_t* index, std::vector<RecidPair>* stripped,
                      ERRBLOCK* eb);

// ---- runs of values of one type (history field buffers) ----------------------------

// Calls f(value_address) for the n values of one type that a field buffer
// holds one after another (the first placed by the value-buffer rule).
template <class F>
void each_run_value(void* buf, int16_t type, long n, F f) {
    if (!buf || n <= 0 || !datatype_valid(type)) return;
    unsigned char* p = value_align(static_cast<unsigned char*>(buf), type);
    const size_t stride = size_t(datatype_words(type)) * 2;
    for (long i = 0; i < n; ++i) f(static_cast<void*>(p + size_t(i) * stride));
}

// The text size of a variable-text field buffer: the length member of its
// first value (0 when that value has no text buffer); 0 for other types.
int16_t run_text_size(void* buf, int16_t type);

// The size list of a list of field buffers (0 for the fields that are not
// variable text); false when a variable-text field's size is below 1.
bool field_text_sizes(void* const* bufs, const int16_t* types, int count, std::vector<int16_t>* sizes);

// Puts `index` into every record identifier above 0 of the n values of a
// run of type -1 or -2 (other types are left alone).
void run_embed(void* buf, int16_t type, long n, int16_t index);

// First record identifier above 0 among the n values of a run of type -1 or
// -2 that is not on server `index` (0 counting as the default); its index in *other.
bool run_foreign(void* buf, int16_t type, long n, int16_t index, int16_t* other);

// Record identifiers taken out of the caller's values, to be given back
// exactly as they came (index 0 included) whatever the call's outcome.
class SavedIds {
public:
    SavedIds() = default;
    SavedIds(const SavedIds&) = delete;
    SavedIds& operator=(const SavedIds&) = delete;
    ~SavedIds() { restore(); }
    // Strips the server index from the identifier at `v` when it is above 0.
    void strip_at(void* v);
    // Strips every record identifier above 0 of a run of type -1 or -2.
    void strip_run(void* buf, int16_t type, long n);
    // Puts every saved identifier back (once).
    void restore();

private:
    std::vector<std::pair<void*, int32_t>> saved_;
};

// ---- procedure choice by version ---------------------------------------------------

// f(Old{}) for a server below version `since`, else f(New{}): the procedure
// descriptors of one call's old and new form.
template <uint32_t since, class Old, class New, class F>
decltype(auto) by_version(uint32_t version, F&& f) {
    return version >= since ? f(New{}) : f(Old{});
}

// f(A{}) below version `since1`, f(B{}) below `since2`, else f(C{}).
template <uint32_t since1, uint32_t since2, class A, class B, class C, class F>
decltype(auto) by_version(uint32_t version, F&& f) {
    if (version < since1) return f(A{});
    return version < since2 ? f(B{}) : f(C{});
}

// Runs the body of an export; an exception (no memory for the call's lists)
// leaves DA_SERVER_DOWN in *eb (and is the status of a status-returning export).
template <class F>
void guard(ERRBLOCK* eb, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        if (eb) eb->code = DA_SERVER_DOWN;
    }
}
template <class F>
int32_t guard_status(ERRBLOCK* eb, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        if (eb) eb->code = DA_SERVER_DOWN;
        return DA_SERVER_DOWN;
    }
}

}  // namespace vq34::rules

// Coding pieces shared by the history records.
#include "proto/history_wire.h"

#include <cstdlib>
#include <cstring>

namespace vq34 {
namespace {

// A counted list into the caller's memory or an owned allocation (see Into).
bool_t into_raw(XDR* x, void** ptr, u_int* count, u_int room, int32_t* owned, u_int max, size_t esize,
                bool_t (*bulk)(XDR*, void*, u_int)) {
    // The free pass releases only an owned allocation and resets pointer, count and flag. A second
    // free therefore does nothing, and caller memory is never freed.
    if (x->x_op == XDR_FREE) {
        if (*owned) {
            std::free(*ptr);
            *ptr = nullptr;
            *owned = 0;
            *count = 0;
        }
        return TRUE;
    }
    // The count travels first, so on decode it is checked before any element is read.
    if (!xdr_u_int(x, count)) return FALSE;
    if (x->x_op == XDR_DECODE) {
        // A preset pointer is the caller's memory, and the count may not exceed its room.
        if (*ptr != nullptr) {
            if (*count > room) return FALSE;
        } else {
            // With no preset memory, the count is capped by max and the byte total by
            // kMaxHisBlock. A zero count still allocates one element, so an owned list always has
            // a non-null pointer.
            if (*count > max || size_t(*count) * esize > kMaxHisBlock) return FALSE;
            *ptr = std::calloc(*count ? *count : 1, esize);
            if (*ptr == nullptr) return FALSE;
            *owned = 1;
        }
    } else if (*count > 0 && *ptr == nullptr) {
        // Encoding a non-empty list needs a buffer to read from.
        return FALSE;
    }
    // An empty list sends no elements.
    return *count == 0 || bulk(x, *ptr, *count);
}

template <class T>
bool_t into(XDR* x, Into<T>* l, u_int max, bool_t (*bulk)(XDR*, void*, u_int)) {
    // into_raw works on void*, so the typed pointer goes through a local. It is stored back even
    // when coding fails, which keeps a fresh allocation reachable for the free pass.
    void* p = l->ptr;
    bool_t ok = into_raw(x, &p, &l->count, l->room, &l->owned, max, sizeof(T), bulk);
    l->ptr = static_cast<T*>(p);
    return ok;
}

bool_t bulk_shorts(XDR* x, void* p, u_int n) { return xdr_shorts(x, static_cast<int16_t*>(p), n); }
bool_t bulk_longs(XDR* x, void* p, u_int n) { return xdr_longs(x, static_cast<int32_t*>(p), n); }
bool_t bulk_doubles(XDR* x, void* p, u_int n) { return xdr_doubles(x, static_cast<double*>(p), n); }
bool_t bulk_times(XDR* x, void* p, u_int n) { return xdr_time_run(x, static_cast<XTS*>(p), n); }
bool_t bulk_bytes(XDR* x, void* p, u_int n) { return xdr_opaque(x, static_cast<char*>(p), n); }
// Aggregate records are coded one by one, and coding stops at the first record that fails.
bool_t bulk_aggrs(XDR* x, void* p, u_int n) {
    auto* r = static_cast<HisAggrRecord*>(p);
    for (u_int i = 0; i < n; ++i)
        if (!xdr_aggr_record(x, &r[i])) return FALSE;
    return TRUE;
}

}  // namespace

// The byte count is the type's word count times two per value. For example, 4 words and 10 values
// give 80 bytes; an invalid type gives 0.
size_t value_run_bytes(int16_t type, u_int n) {
    if (!datatype_valid(type)) return 0;
    return size_t(datatype_words(type)) * 2 * n;
}

bool_t xdr_value_run(XDR* x, int16_t type, void* buf, u_int n, TextMode mode) {
    if (n == 0) return TRUE;
    // On free, only owned variable-text values need work; every other case returns without
    // touching the buffer.
    if (x->x_op == XDR_FREE) {
        if (mode != TextMode::Allocate || !datatype_is_vartext(type) || buf == nullptr) return TRUE;
    } else if (!datatype_valid(type) || buf == nullptr) {
        return FALSE;
    }
    // value_align may move the start for the type. The stride is the per-value size that
    // value_run_bytes also uses.
    unsigned char* p = value_align(static_cast<unsigned char*>(buf), type);
    const size_t stride = size_t(datatype_words(type)) * 2;
    if (x->x_op != XDR_FREE) {
        // Fixed-size types go through one bulk call each.
        switch (type) {
        case DA_DT_RECID:
        case DA_DT_INT32:
        case DA_DT_INT32B:
            return xdr_longs(x, reinterpret_cast<int32_t*>(p), n);
        case DA_DT_INT16:
            return xdr_shorts(x, reinterpret_cast<int16_t*>(p), n);
        case DA_DT_FLOAT:
            return xdr_floats(x, reinterpret_cast<float*>(p), n);
        case DA_DT_DOUBLE:
            return xdr_doubles(x, reinterpret_cast<double*>(p), n);
        case DA_DT_XTS:
        case DA_DT_XUST:
            // Both time types are coded as two longs per value.
            return xdr_longs(x, reinterpret_cast<int32_t*>(p), 2 * n);
        case DA_DT_RECID_FT: {
            auto* w = reinterpret_cast<int32_t*>(p);
            // Record identifiers with a field tag are pairs of longs. After decoding, a positive
            // first word of each pair is masked; zero or negative words pass unchanged.
            if (!xdr_longs(x, w, 2 * n)) return FALSE;
            // A decoded record identifier never carries a server index.
            if (x->x_op == XDR_DECODE)
                for (u_int i = 0; i < n; ++i)
                    if (w[2 * i] > 0) w[2 * i] = int32_t(uint32_t(w[2 * i]) & 0x801FFFFFu);
            return TRUE;
        }
        default:
            break;
        }
        // Character values of an even length lie back to back.
        if (type > 0 && type % 2 == 0) return xdr_chars(x, reinterpret_cast<char*>(p), u_int(type) * n);
    }
    // Remaining types go value by value at the type's stride. This includes odd-length characters
    // and the free pass of variable text.
    for (u_int i = 0; i < n; ++i)
        if (!xdr_value(x, type, p + i * stride, mode)) return FALSE;
    return TRUE;
}

bool_t xdr_FieldValues(XDR* x, FieldValues* v) {
    if (x->x_op == XDR_FREE) {
        // For each owned buffer, any text its values hold is released first, then the buffer, and
        // finally the table. Caller buffers are untouched.
        if (v->owned && v->bufs) {
            for (int f = 0; f < v->nfields; ++f) {
                if (v->types && v->bufs[f]) xdr_value_run(x, v->types[f], v->bufs[f], v->n, TextMode::Allocate);
                std::free(v->bufs[f]);
            }
            std::free(v->bufs);
        }
        // Clearing bufs and owned makes a repeated free pass a no-op.
        if (v->owned) {
            v->bufs = nullptr;
            v->owned = 0;
        }
        return TRUE;
    }
    // Zero fields codes nothing, and a negative count fails.
    if (v->nfields <= 0) return v->nfields == 0;
    if (v->types == nullptr) return FALSE;
    if (x->x_op == XDR_DECODE) {
        if (v->bufs == nullptr) {
            // Both counts come from the wire, so they are bounded before the table is allocated;
            // preset buffers are checked against room instead.
            if (v->n > kMaxHisValues || u_int(v->nfields) > wire::kMaxList) return FALSE;
            v->bufs = static_cast<void**>(std::calloc(size_t(v->nfields), sizeof(void*)));
            if (v->bufs == nullptr) return FALSE;
            v->owned = 1;
        } else if (v->n > v->room) {
            return FALSE;
        }
    } else if (v->n > 0 && v->bufs == nullptr) {
        return FALSE;
    }
    // With no values only the table exists, and the field buffers stay null.
    if (v->n == 0) return TRUE;
    // Owned buffers let variable text be allocated per value, while caller buffers receive text in
    // place.
    const TextMode mode = v->owned ? TextMode::Allocate : TextMode::IntoCaller;
    size_t allocated = 0;
    for (int f = 0; f < v->nfields; ++f) {
        if (x->x_op == XDR_DECODE && v->owned) {
            // Each field's buffer just before its values arrive, all of them
            // together within one block's bound.
            if (!datatype_valid(v->types[f])) return FALSE;
            const size_t size = value_run_bytes(v->types[f], v->n);
            allocated += size;
            // The running sum across fields is checked before each allocation, so a later field
            // fails once the total passes kMaxHisBlock.
            if (allocated > kMaxHisBlock) return FALSE;
            v->bufs[f] = std::calloc(1, size ? size : 1);
            if (v->bufs[f] == nullptr) return FALSE;
        }
        if (!xdr_value_run(x, v->types[f], v->bufs[f], v->n, mode)) return FALSE;
    }
    return TRUE;
}

bool_t xdr_aggr_record(XDR* x, HisAggrRecord* r) {
    if (x->x_op == XDR_FREE) return TRUE;
    // Each record is one time, five doubles and four longs, in that order.
    return xdr_time(x, &r->time) && xdr_doubles(x, r->value, 5) && xdr_longs(x, r->word, 4);
}

// Each wrapper pairs the counted list with the bulk coder of its element type.
bool_t xdr_into_shorts(XDR* x, Into<int16_t>* l, u_int max) { return into(x, l, max, bulk_shorts); }
bool_t xdr_into_longs(XDR* x, Into<int32_t>* l, u_int max) { return into(x, l, max, bulk_longs); }
bool_t xdr_into_doubles(XDR* x, Into<double>* l, u_int max) { return into(x, l, max, bulk_doubles); }
bool_t xdr_into_times(XDR* x, Into<XTS>* l, u_int max) { return into(x, l, max, bulk_times); }
bool_t xdr_into_aggrs(XDR* x, Into<HisAggrRecord>* l, u_int max) { return into(x, l, max, bulk_aggrs); }
bool_t xdr_into_bytes(XDR* x, Into<char>* l, u_int max) { return into(x, l, max, bulk_bytes); }

}  // namespace vq34

// The rules that every call family shares.
#include "frame/rules.h"

#include "frame/frame.h"
#include "util/timeconv.h"

namespace vq34::rules {

void xts_to_xust_at(void* v) {
    XTS t;
    XUST u;
    std::memcpy(&t, v, 8);
    util_xts_to_xust(&t, &u);
    std::memcpy(v, &u, 8);
}

void xust_to_xts_at(void* v) {
    XUST u;
    XTS t;
    std::memcpy(&u, v, 8);
    util_xust_to_xts(&u, &t);
    std::memcpy(v, &t, 8);
}

const int16_t* sent_types(const int16_t* types, int count, uint32_t version, std::vector<int16_t>* copy) {
    if (version >= 7) return types;
    copy->assign(types, types + count);
    for (auto& t : *copy)
        if (t == DA_DT_XUST) t = DA_DT_XTS;
    return copy->data();
}


// First record-pointer value (types -1, -2) with an identifier above 0 that
// is not on server `index`; its index in *other.
bool has_pointer_type(const int16_t* types, int count) {
    for (int i = 0; i < count; ++i)
        if (is_pointer_type(types[i])) return true;
    return false;
}

bool foreign_value(void* buf, const int16_t* types, int count, int16_t index, int16_t* other) {
    if (!has_pointer_type(types, count)) return false;
    bool found = false;
    value_walk(buf, types, count, [&](int, int16_t t, void* v) {
        if (!is_pointer_type(t)) return true;
        const int32_t id = id_at(v);
        if (id > 0 && index_of(id) != index) {
            *other = index_of(id);
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

// The text-size list: the length member of every variable-text value, 0 for
// the others. False when a variable-text value has a length below 1.
bool text_sizes_of(void* buf, const int16_t* types, int count, std::vector<int16_t>* sizes) {
    sizes->assign(size_t(count), 0);
    if (!has_vartext(types, count)) return true;  // no value to look at
    bool ok = true;
    value_walk(buf, types, count, [&](int i, int16_t t, void* v) {
        if (!datatype_is_vartext(t)) return true;
        const int16_t len = text_room_at(v);
        (*sizes)[size_t(i)] = len;
        if (len < 1) ok = false;
        return ok;
    });
    return ok;
}
bool text_sizes_at(void* const* ptrs, const int16_t* types, int count, std::vector<int16_t>* sizes) {
    sizes->assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        if (!datatype_is_vartext(types[i])) continue;
        const int16_t len = text_room_at(ptrs[i]);
        (*sizes)[size_t(i)] = len;
        if (len < 1) return false;
    }
    return true;
}

bool has_vartext(const int16_t* types, int count) {
    for (int i = 0; i < count; ++i)
        if (datatype_is_vartext(types[i])) return true;
    return false;
}
bool types_valid(const int16_t* types, int count) {
    for (int i = 0; i < count; ++i)
        if (!datatype_valid(types[i])) return false;
    return true;
}

// Preconditions shared by the value calls: text sizes (-10) and the version
// gate for variable text (-21). The text sizes go to *sizes.
bool gates(void* buf, void* const* ptrs, const int16_t* types, int count, uint32_t version,
           std::vector<int16_t>* sizes, ERRBLOCK* eb) {
    bool ok = ptrs ? text_sizes_at(ptrs, types, count, sizes) : text_sizes_of(buf, types, count, sizes);
    if (!ok) {
        eb->code = kTextSize;
        return false;
    }
    if (version < 9 && has_vartext(types, count)) {
        eb->code = kTooOld;
        return false;
    }
    return true;
}


// The pairs of a multi-record call: all on one server (an index of 0 counts
// as the default). Fills a stripped copy; false with -1003 otherwise.
bool pairs_one_server(const DA_RECID_PAIR* pairs, int count, int16_t* index, std::vector<RecidPair>* stripped,
                      ERRBLOCK* eb) {
    // One pass: each identifier's server index (0 standing for the default)
    // against the first pair's, and the copy without the indexes.
    const int16_t def = GET_DEFAULT_NODE();
    auto index_in = [def](int32_t id) {
        const int16_t i = int16_t((uint32_t(id) & uint32_t(DA_SERVER_INDEX_MASK)) >> DA_SERVER_INDEX_SHIFT);
        return i != 0 ? i : def;
    };
    *index = pairs[0].recid > 0 ? index_in(pairs[0].recid) : def;
    stripped->resize(size_t(count));
    RecidPair* out = stripped->data();
    for (int i = 0; i < count; ++i) {
        const int32_t id = pairs[i].recid;
        if (id > 0) {
            const int16_t other = index_in(id);
            if (other != *index) {
                set_mismatch(eb, *index, other);
                stripped->clear();
                return false;
            }
            out[i] = RecidPair{int32_t(uint32_t(id) & ~uint32_t(DA_SERVER_INDEX_MASK)), pairs[i].ftag};
        } else {
            out[i] = RecidPair{id, pairs[i].ftag};
        }
    }
    return true;
}

// ---- runs of values of one type ------------------------------------------------------

int16_t run_text_size(void* buf, int16_t type) {
    if (!buf || !datatype_is_vartext(type)) return 0;
    return text_room_at(value_align(static_cast<unsigned char*>(buf), type));
}

bool field_text_sizes(void* const* bufs, const int16_t* types, int count, std::vector<int16_t>* sizes) {
    sizes->assign(size_t(count > 0 ? count : 0), 0);
    for (int i = 0; i < count; ++i) {
        if (!datatype_is_vartext(types[i])) continue;
        const int16_t size = run_text_size(bufs[i], types[i]);
        (*sizes)[size_t(i)] = size;
        if (size < 1) return false;
    }
    return true;
}

void run_embed(void* buf, int16_t type, long n, int16_t index) {
    if (!is_pointer_type(type)) return;
    each_run_value(buf, type, n, [index](void* v) { set_id_at(v, embed(id_at(v), index)); });
}

bool run_foreign(void* buf, int16_t type, long n, int16_t index, int16_t* other) {
    if (!is_pointer_type(type)) return false;
    bool found = false;
    each_run_value(buf, type, n, [&](void* v) {
        const int32_t id = id_at(v);
        if (!found && id > 0 && index_of(id) != index) {
            *other = index_of(id);
            found = true;
        }
    });
    return found;
}

void SavedIds::strip_at(void* v) {
    const int32_t id = id_at(v);
    if (id <= 0) return;
    saved_.emplace_back(v, id);
    set_id_at(v, DaGetRecordId(id));
}

void SavedIds::strip_run(void* buf, int16_t type, long n) {
    if (!is_pointer_type(type)) return;
    each_run_value(buf, type, n, [this](void* v) { strip_at(v); });
}

void SavedIds::restore() {
    for (auto& [v, id] : saved_) set_id_at(v, id);
    saved_.clear();
}

}  // namespace vq34::rules

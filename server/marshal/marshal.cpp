// Value memory <-> store values, and the per-thread scratch memory.
#include "marshal/marshal.h"

#include <cstring>

namespace vq34::srv {

namespace {

// Each thread has its own scratch area, so concurrent requests on different threads do not share
// buffers.
thread_local Scratch t_scratch;

// memcpy reads and writes fields at any offset without alignment needs, in host byte order.
template <class T>
T rd(const unsigned char* p, int off) {
    T v;
    std::memcpy(&v, p + off, sizeof v);
    return v;
}
template <class T>
void wr(unsigned char* p, int off, T v) {
    std::memcpy(p + off, &v, sizeof v);
}

}  // namespace

// Empties every list of the thread's area and returns it. Anything that an earlier request on this
// thread placed there (texts, buffers, error blocks) is discarded, so call it when a request
// starts.
Scratch& scratch() {
    Scratch& s = t_scratch;
    s.buf.clear();
    s.bufs.clear();
    s.texts.clear();
    s.types.clear();
    s.ptrs.clear();
    s.ebs.clear();
    s.occs.clear();
    s.doubles.clear();
    s.raw.clear();
    return s;
}

// A zero-initialised block, with code and both arguments 0, stands for success.
ERRBLOCK ok() { return ERRBLOCK{}; }
ERRBLOCK err(int16_t code, int32_t a1, int32_t a2) {
    ERRBLOCK e{};
    e.code = code;
    e.arg1 = a1;
    e.arg2 = a2;
    return e;
}

// A type of 1 or more is a fixed-length text of that many bytes, so type 8 copies 8 bytes, padding
// included. Type -22 copies only a DA_VARTEXT and has no time pair; a null text or a length of 0
// or less gives an empty text.
Value from_mem(int16_t type, const void* value) {
    const auto* p = static_cast<const unsigned char*>(value);
    Value v;
    v.type = type;
    if (type >= 1) {
        v.text.assign(reinterpret_cast<const char*>(p), size_t(type));
        return v;
    }
    if (datatype_is_vartext(type)) {
        DA_VARTEXT_TIME vt{};
        std::memcpy(&vt, p, type == -22 ? sizeof(DA_VARTEXT) : sizeof(DA_VARTEXT_TIME));
        if (vt.text && vt.length > 0) v.text.assign(vt.text, size_t(vt.length));
        v.w[0] = vt.word[0];
        v.w[1] = vt.word[1];
        if (type != -22) {
            v.t[0] = vt.time[0];
            v.t[1] = vt.time[1];
        }
        return v;
    }
    // Other types follow their layout: the main value at offset 0, plus an optional word pair and
    // time pair at their offsets, where a negative offset means the pair is absent. 'p' reads two
    // int32 values, at 0 and 4.
    ValueLayout l = value_layout(type);
    switch (l.main) {
    case 's': v.i = rd<int16_t>(p, 0); break;
    case 'l': v.i = rd<int32_t>(p, 0); break;
    case 'f': v.f = rd<float>(p, 0); break;
    case 'd': v.d = rd<double>(p, 0); break;
    case 'p': v.i = rd<int32_t>(p, 0); v.ft = rd<int32_t>(p, 4); break;
    default: break;
    }
    if (l.w0 >= 0) {
        v.w[0] = rd<int16_t>(p, l.w0);
        v.w[1] = rd<int16_t>(p, l.w1);
    }
    if (l.t >= 0) {
        v.t[0] = rd<int32_t>(p, l.t);
        v.t[1] = rd<int32_t>(p, l.t + 4);
    }
    return v;
}

// Writes a value into memory of its type; texts of -22..-24 go to the scratch area.
void to_mem(const Value& v, void* value, Scratch& s) {
    auto* p = static_cast<unsigned char*>(value);
    const int16_t type = v.type;
    if (type >= 1) {
        std::string t = v.text;
        // The text is padded with spaces or cut to the type's length, so "ab" at type 4 becomes
        // "ab  ".
        t.resize(size_t(type), ' ');
        std::memcpy(p, t.data(), size_t(type));
        return;
    }
    if (datatype_is_vartext(type)) {
        // The text is copied into the scratch area, and vt.text points into that copy; the length
        // is narrowed to int16_t.
        s.texts.push_back(v.text);
        DA_VARTEXT_TIME vt{};
        vt.text = s.texts.back().data();
        vt.length = int16_t(v.text.size());
        vt.word[0] = v.w[0];
        vt.word[1] = v.w[1];
        vt.time[0] = v.t[0];
        vt.time[1] = v.t[1];
        // Type -22 writes only the DA_VARTEXT part, so the bytes past it are left untouched.
        std::memcpy(p, &vt, type == -22 ? sizeof(DA_VARTEXT) : sizeof(DA_VARTEXT_TIME));
        return;
    }
    ValueLayout l = value_layout(type);
    switch (l.main) {
    case 's': wr<int16_t>(p, 0, int16_t(v.i)); break;
    case 'l': wr<int32_t>(p, 0, v.i); break;
    case 'f': wr<float>(p, 0, v.f); break;
    case 'd': wr<double>(p, 0, v.d); break;
    case 'p': wr<int32_t>(p, 0, v.i); wr<int32_t>(p, 4, v.ft); break;
    default: break;
    }
    if (l.w0 >= 0) {
        wr<int16_t>(p, l.w0, v.w[0]);
        wr<int16_t>(p, l.w1, v.w[1]);
    }
    if (l.t >= 0) {
        wr<int32_t>(p, l.t, v.t[0]);
        wr<int32_t>(p, l.t + 4, v.t[1]);
    }
}

// A zeroed buffer for values of these types by the value-buffer rule.
unsigned char* value_buffer(Scratch& s, const int16_t* types, int n) {
    long size = value_buffer_bytes(types, n);
    // Each buffer gets 16 spare bytes, and a size of 0 or less counts as 0.
    s.bufs.emplace_back(size_t(size > 0 ? size : 0) + 16, 0);
    return s.bufs.back().data();
}

// A zeroed slot for one value of the type (the pointer-list results).
void* value_slot(Scratch& s, int16_t type) {
    // Words are two bytes, so a type of 4 words gets 8 + 16 bytes.
    s.bufs.emplace_back(size_t(datatype_words(type)) * 2 + 16, 0);
    return s.bufs.back().data();
}

// The value, or past the done count an empty value of its type.
Value carried(const Value& v, bool past_done) {
    // Past the done count, only the type is kept, and every other field takes its default.
    if (!past_done) return v;
    Value e;
    e.type = v.type;
    return e;
}

// The per-occurrence error blocks of the scratch area as the result's list.
void set_ebs(EbList& l, Scratch& s) {
    // The list borrows the scratch area's storage (owned = 0), so it holds only until the error
    // blocks change or scratch() runs again.
    l.ptr = s.ebs.data();
    l.count = u_int(s.ebs.size());
    l.owned = 0;
}

// The text of one value for the call record.
std::string value_text(int16_t t, const void* p) {
    // The value is decoded first and then formatted by its layout: floats and doubles through
    // to_string (six decimals), and pairs as "a/b".
    Value v = from_mem(t, p);
    switch (value_layout(t).main) {
    case 'f': return std::to_string(v.f);
    case 'd': return std::to_string(v.d);
    case 'p': return std::to_string(v.i) + "/" + std::to_string(v.ft);
    case 't': return std::to_string(v.t[0]) + "/" + std::to_string(v.t[1]);
    case 0: return v.text;
    default: return std::to_string(v.i);
    }
}

}  // namespace vq34::srv

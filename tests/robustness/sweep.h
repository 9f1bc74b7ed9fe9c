// Helpers of the robustness sweep: exact-size heap fields (AddressSanitizer
// sees any access outside them), error blocks preset to a marker, and rows
// of hostile calls run one after another with their name in the trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "velquor34_api.h"

namespace vq34sweep {

// A field of exactly `n` bytes on the heap, filled with `fill`; a copy of the
// starting contents is kept to tell whether the call touched it.
struct Field {
    std::unique_ptr<char[]> mem;
    size_t n;
    std::string before;
    explicit Field(size_t size, char fill = '#') : mem(new char[size == 0 ? 0 : size]), n(size), before(size, fill) {
        if (n) std::memset(mem.get(), fill, n);
    }
    char* p() { return mem.get(); }
    std::string text() const { return std::string(mem.get(), n); }
    bool untouched() const { return text() == before; }
};

// A text of exactly `s.size()` bytes on the heap, not NUL-terminated.
inline Field exact(const std::string& s) {
    Field f(s.size());
    if (!s.empty()) std::memcpy(f.p(), s.data(), s.size());
    f.before = s;
    return f;
}

// An error block preset to values no call leaves behind on its own.
inline ERRBLOCK marked() { return ERRBLOCK{4242, 0x5A5A5A5A, 0x6B6B6B6B}; }

struct Row {
    std::string name;
    std::function<void()> run;
};

inline void run_rows(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.run();
    }
}

// Hostile 16-bit lengths and counts.
inline const std::vector<int16_t>& bad_lengths16() {
    static const std::vector<int16_t> v = {-1, INT16_MIN, -32767};
    return v;
}

}  // namespace vq34sweep

// A text field with guard bytes on both sides, to catch writes outside it.
#pragma once
#include <cstring>
#include <string>
#include <vector>

namespace vq34test {

// Places a field of width bytes between two runs of 16 guard bytes and fills it with the fill
// character; a test hands data() to the code under test, reads text(), and checks with
// guards_intact() that no byte outside the field changed.
struct GuardedField {
    static constexpr int kGuard = 16;
    static constexpr char kGuardByte = '\x7f';
    std::vector<char> buf;
    int width;
    explicit GuardedField(int w, char fill = '#') : buf(static_cast<size_t>(w) + 2 * kGuard, kGuardByte), width(w) {
        std::memset(data(), fill, static_cast<size_t>(w));
    }
    char* data() { return buf.data() + kGuard; }
    std::string text() const { return std::string(buf.data() + kGuard, static_cast<size_t>(width)); }
    bool guards_intact() const {
        for (int i = 0; i < kGuard; ++i)
            if (buf[static_cast<size_t>(i)] != kGuardByte || buf[buf.size() - 1 - static_cast<size_t>(i)] != kGuardByte)
                return false;
        return true;
    }
};

}  // namespace vq34test

// Helpers of the time conversion tests: exactly sized inputs (so that a read
// past the text is caught by the address sanitizer) and output fields with
// guard bytes on both sides.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace timetest {

// A heap copy of `s` without terminator or slack.
struct ExactText {
    std::unique_ptr<char[]> p;
    int16_t len;
    explicit ExactText(const std::string& s) : p(new char[s.size() ? s.size() : 1]), len(static_cast<int16_t>(s.size())) {
        std::memcpy(p.get(), s.data(), s.size());
    }
    const char* data() const { return p.get(); }
};

// An output field of `width` columns (preset to '#') between guard bytes.
struct Guarded {
    static constexpr int kGuard = 16;
    static constexpr char kGuardByte = '\xA5';
    std::string buf;
    int width;
    explicit Guarded(int w, char fill = '#') : buf(static_cast<size_t>(w < 0 ? 0 : w) + 2 * kGuard, kGuardByte), width(w) {
        for (int i = 0; i < width; ++i) buf[kGuard + i] = fill;
    }
    char* field() { return &buf[kGuard]; }
    std::string text() const { return buf.substr(kGuard, static_cast<size_t>(width < 0 ? 0 : width)); }
    bool guards_intact() const {
        for (int i = 0; i < kGuard; ++i) {
            if (buf[i] != kGuardByte || buf[buf.size() - 1 - i] != kGuardByte) return false;
        }
        return true;
    }
};

}  // namespace timetest

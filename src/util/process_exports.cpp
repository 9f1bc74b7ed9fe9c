// Exported process routines: trim_string, flush_io, sleep (as
// sleep@VELQUOR34_LIBC), OKNXTLST, COPYRIGHTMES and COPY_RIGHT.
#include "util/numconv.h"
#include "util/nosigpipe.h"
#include "velquor34_api.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// Product name, a blank and the version; the name part is kNameLength long.
constexpr char kProduct[] = "VELQUOR34 CLIENT ACCESS LIBRARY V1.0.0";
constexpr int kNameLength = 31;
static_assert(kProduct[kNameLength] == ' ');

// Legal legend; "YYYY" becomes the year of the build.
constexpr const char* kLegend[] = {
    "Copyright (c) 1994-YYYY Korvalis. All rights reserved.",
    "This program is protected by copyright law and international treaties.",
    "Unauthorized reproduction or distribution of this program, or any portion",
    "of it, may result in civil and criminal penalties.",
};

constexpr int kMaxTitle = 255;  // longer titles are shown cut to this length

// Build year from __DATE__ ("Mmm dd yyyy").
constexpr const char* kBuildYear = __DATE__ + 7;

// blanks + text (len characters, cut to kMaxTitle) into out; returns out.
const char* indent(char* out, int blanks, const char* text, int len) {
    if (blanks < 0) blanks = 0;
    if (blanks > 64) blanks = 64;
    if (len > kMaxTitle) len = kMaxTitle;
    std::memset(out, ' ', static_cast<size_t>(blanks));
    std::memcpy(out + blanks, text, static_cast<size_t>(len));
    out[blanks + len] = '\0';
    return out;
}

}  // namespace

extern "C" {

VQ34_API void trim_string(char* s) { vq34::util_trim_string(s); }

VQ34_API int flush_io(void* stream) {
    vq34::SigpipeShield shield;  // a broken pipe fails the flush, never ends the process
    if (stream != nullptr) return std::fflush(static_cast<FILE*>(stream));
    // Standard output and standard error: the C streams, then the system's
    // buffers (fsync fails harmlessly on terminals and pipes).
    std::fflush(stdout);
    std::fflush(stderr);
    int saved = errno;
    fsync(STDOUT_FILENO);
    fsync(STDERR_FILENO);
    errno = saved;
    return 0;
}

VQ34_API void vq34_sleep(uint32_t seconds) {
    timespec left{static_cast<time_t>(seconds), 0};
    int saved = errno;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
}

VQ34_API int32_t OKNXTLST(int16_t status) {
    switch (status) {
        case -1: case -2: case -3: case -4: case -9: case -10: case -13: case -14: case -18: case -19:
            return 1;
        default:
            return 0;
    }
}

VQ34_API void COPYRIGHTMES(VQ34_LINE_WRITER output, int16_t length, const char* title) {
    if (output == nullptr) return;
    const char* t;
    int tlen;
    const char* second;
    int slen;
    if (title != nullptr && length >= 0) {
        t = title;
        tlen = length;
        second = kProduct;
        slen = static_cast<int>(sizeof kProduct) - 1;
    } else {
        t = kProduct;
        tlen = kNameLength;
        second = kProduct + kNameLength + 1;
        slen = static_cast<int>(sizeof kProduct) - kNameLength - 2;
    }
    if (tlen > kMaxTitle) tlen = kMaxTitle;
    char line[64 + kMaxTitle + 2];
    output("\n\n\n");
    const int tb = 37 - tlen / 2;
    output(indent(line, tb, t, tlen));
    char under[kMaxTitle];
    for (int i = 0; i < tlen; ++i) under[i] = t[i] == ' ' ? ' ' : '-';
    output(indent(line, tb, under, tlen));
    indent(line, 31 - slen / 2, second, slen);
    std::strcat(line, "\n");
    output(line);
    for (const char* l : kLegend) {
        char text[128];
        std::snprintf(text, sizeof text, "%s", l);
        if (char* y = std::strstr(text, "YYYY")) std::memcpy(y, kBuildYear, 4);
        output(text);
    }
}

VQ34_API void COPY_RIGHT(int16_t length, const char* title) { COPYRIGHTMES(std::puts, length, title); }

}  // extern "C"

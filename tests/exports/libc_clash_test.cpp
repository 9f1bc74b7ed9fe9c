// A program linked against the library (listed before the C library on the
// link line) that calls sleep must get the C library's sleep: the library's
// own sleep is exported only as the non-default version sleep@VELQUOR34_LIBC,
// which the link editor never binds an unversioned reference to and the
// dynamic loader never hands out for a plain look-up.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <string>

#include "velquor34_api.h"

namespace {

void* libc_handle() { return dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD); }
void* library_handle() { return dlopen(VQ34_SO_PATH, RTLD_NOW | RTLD_NOLOAD); }

std::string object_of(void* addr) {
    Dl_info info{};
    if (addr == nullptr || dladdr(addr, &info) == 0 || info.dli_fname == nullptr) return "";
    return info.dli_fname;
}

TEST(LibcClash, ProgramsCallTheCLibrarySleep) {
    ASSERT_EQ(OKNXTLST(-1), 1);  // the library is really linked in and loaded
    void* lib = library_handle();
    ASSERT_NE(lib, nullptr) << dlerror();
    void* ours = dlvsym(lib, "sleep", "VELQUOR34_LIBC");
    ASSERT_NE(ours, nullptr) << "the library's sleep is not exported";

    void* libc = libc_handle();
    ASSERT_NE(libc, nullptr);
    void* libc_sleep = dlsym(libc, "sleep");
    ASSERT_NE(libc_sleep, nullptr);

    void* called = reinterpret_cast<void*>(&sleep);  // what this program's calls bind to
    void* global = dlsym(RTLD_DEFAULT, "sleep");    // what a plain run-time look-up finds
    EXPECT_NE(called, ours);
    EXPECT_NE(global, ours);
    EXPECT_EQ(called, global);
    // Either the C library's own or a sanitizer's wrapper around it, never ours.
    if (called != libc_sleep) {
        EXPECT_EQ(object_of(called).find("velquor34_api"), std::string::npos) << object_of(called);
    }
    // A plain look-up in the library itself does not give its hidden version either.
    EXPECT_NE(dlsym(lib, "sleep"), ours);
    EXPECT_EQ(sleep(0), 0u);  // the C library's sleep returns the seconds left
    dlclose(lib);
    dlclose(libc);
}

TEST(LibcClash, TheHeaderReachesTheLibrarySleep) {
    void* lib = library_handle();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(&vq34_sleep), dlvsym(lib, "sleep", "VELQUOR34_LIBC"));
    vq34_sleep(0);
    dlclose(lib);
}

}  // namespace

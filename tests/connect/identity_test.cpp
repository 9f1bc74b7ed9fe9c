// Identity: Base64, the identity records against hand-written bytes, the store.
#include <gtest/gtest.h>
#include <pwd.h>
#include <rpc/rpc.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "servers/base64.h"
#include "servers/identity.h"
#include "proto/identity.h"
#include "test_support.h"

using namespace vq34;
using Bytes = std::vector<uint8_t>;

namespace {

template <typename T>
Bytes encode(bool_t (*coder)(XDR*, T*), T* rec) {
    // Encodes into a 1024-byte buffer and trims it to the bytes written. A failed encode gives an
    // empty vector and a test failure.
    Bytes buf(1024);
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char*>(buf.data()), buf.size(), XDR_ENCODE);
    bool ok = coder(&x, rec);
    buf.resize(ok ? xdr_getpos(&x) : 0);
    xdr_destroy(&x);
    EXPECT_TRUE(ok);
    return buf;
}

template <typename T>
bool decode(bool_t (*coder)(XDR*, T*), Bytes bytes, T* rec) {
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char*>(bytes.data()), bytes.size(), XDR_DECODE);
    bool ok = coder(&x, rec);
    xdr_destroy(&x);
    return ok;
}

template <typename T>
void release(bool_t (*coder)(XDR*, T*), T* rec) {
    // xdr_free runs the coder in free mode, releasing whatever a decode allocated in the record.
    xdr_free(reinterpret_cast<xdrproc_t>(coder), reinterpret_cast<char*>(rec));
}

// Wraps a C text and its length, cut to int16_t, without copying it.
IdText text(const char* s) { return IdText{const_cast<char*>(s), int16_t(strlen(s))}; }

}  // namespace

TEST(Base64, KnownVectorsAndLimits) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {{"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},   {"fooba", "Zm9vYmE="},  {"foobar", "Zm9vYmFy"},
                 {"CORP", "Q09SUA=="},   {"\xff\xfe", "//4="},   {std::string("a\0b", 3), "YQBi"}};
    for (const Case& c : cases) {
        char out[256];
        size_t len = 99;
        ASSERT_TRUE(base64_encode(c.in.data(), c.in.size(), out, &len)) << c.in;
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(len, strlen(c.out));
    }
    char out[256];
    size_t len = 7;
    // 189 bytes encode to 189 / 3 × 4 = 252 characters, the longest accepted. 190 bytes would need
    // 256 and are refused with len 0 and an empty output; empty and null input are refused too.
    std::string a189(189, 'd'), a190(190, 'd');
    ASSERT_TRUE(base64_encode(a189.data(), a189.size(), out, &len));
    EXPECT_EQ(len, 252u);
    EXPECT_FALSE(base64_encode(a190.data(), a190.size(), out, &len));
    EXPECT_EQ(len, 0u);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(base64_encode("", 0, out, &len));
    EXPECT_FALSE(base64_encode(nullptr, 3, out, &len));
}

TEST(IdentityWire, PairRecordBytes) {
    IdentityPairArgs a;
    a.domain = text("AB");
    a.user = text("xyz");
    // The first two words equal the two text lengths (2 and 3), followed by a zero word. Each text
    // is then a length word, its bytes and zero padding to four bytes: "AB" takes 2 bytes plus 2
    // of padding, "xyz" 3 plus 1.
    Bytes expect = {0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2, 'A', 'B', 0, 0, 0, 0, 0, 3, 'x', 'y', 'z', 0};
    EXPECT_EQ(encode(xdr_IdentityPairArgs, &a), expect);

    IdentityPairArgs d;
    ASSERT_TRUE(decode(xdr_IdentityPairArgs, expect, &d));
    EXPECT_EQ(d.domain.len, 2);
    EXPECT_EQ(std::string(d.domain.ptr, 2), "AB");
    EXPECT_EQ(std::string(d.user.ptr, 3), "xyz");
    release(xdr_IdentityPairArgs, &d);
    EXPECT_EQ(d.domain.ptr, nullptr);
}

TEST(IdentityWire, QuadRecordBytes) {
    IdentityQuadArgs a;
    a.domain = text("D");
    a.user = text("U");
    a.computer = text("PC");
    a.program = text("/p");
    // The same layout with four texts: four length words, the zero word, then D, U, PC and /p,
    // each padded to four bytes.
    Bytes expect = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0,  //
                    0, 0, 0, 1, 'D', 0, 0, 0, 0, 0, 0, 1, 'U', 0, 0, 0,          //
                    0, 0, 0, 2, 'P', 'C', 0, 0, 0, 0, 0, 2, '/', 'p', 0, 0};
    EXPECT_EQ(encode(xdr_IdentityQuadArgs, &a), expect);
    IdentityQuadArgs d;
    ASSERT_TRUE(decode(xdr_IdentityQuadArgs, expect, &d));
    EXPECT_EQ(std::string(d.program.ptr, d.program.len), "/p");
    release(xdr_IdentityQuadArgs, &d);
}

TEST(IdentityWire, UserNameTestAndResultBytes) {
    UserNameTestArgs a;
    a.text = const_cast<char*>("joe");
    // The argument is a zero word, then length 3 and "joe" padded by one byte.
    EXPECT_EQ(encode(xdr_UserNameTestArgs, &a), (Bytes{0, 0, 0, 0, 0, 0, 0, 3, 'j', 'o', 'e', 0}));
    UserNameTestResult r;
    // A result decodes as a status word followed by a padded text.
    ASSERT_TRUE(decode(xdr_UserNameTestResult, Bytes{0, 0, 0, 1, 0, 0, 0, 2, 'o', 'k', 0, 0}, &r));
    EXPECT_EQ(r.status, 1);
    EXPECT_STREQ(r.text, "ok");
    release(xdr_UserNameTestResult, &r);
    IdentityResult s;
    // The status is a signed word, so FF FF FF FE reads as -2.
    ASSERT_TRUE(decode(xdr_IdentityResult, Bytes{0xFF, 0xFF, 0xFF, 0xFE}, &s));
    EXPECT_EQ(s.status, -2);
}

TEST(IdentityWire, BadInputIsRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"leading word with a low byte", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0}},
        {"text longer than its length", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 'a', 'a', 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0}},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0}},
        {"truncated", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 'a'}},
    };
    for (const Case& c : cases) {
        IdentityPairArgs d;
        // Each malformed pair fails to decode, and release runs after each failure as well.
        EXPECT_FALSE(decode(xdr_IdentityPairArgs, c.bytes, &d)) << c.what;
        release(xdr_IdentityPairArgs, &d);
    }
    UserNameTestArgs u;
    // A leading word of 0x110 where an encode writes 0 is refused.
    EXPECT_FALSE(decode(xdr_UserNameTestArgs, Bytes{0, 0, 1, 0x10, 0, 0, 0, 0}, &u));
    release(xdr_UserNameTestArgs, &u);
}

TEST(IdentityStore, ProcessUserAndExplicitIdentity) {
    vq34test::TempDir dir;
    // An empty settings file keeps the machine's own configuration out of the identity.
    vq34test::ScopedEnv reg("VELQUOR34_REGISTRY", dir.write("empty.conf", "").c_str());
    identity_clear();
    IdentityCopy c;
    identity_copy(&c);
    // After identity_clear the store reports nothing as known until identity_from_process fills
    // it.
    EXPECT_FALSE(c.known);

    ASSERT_EQ(identity_from_process(), 0);
    identity_note_names();
    identity_copy(&c);
    EXPECT_TRUE(c.known);
    struct passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(c.user, pw->pw_name);
    EXPECT_GT(strlen(c.domain), 0u);
    EXPECT_STREQ(c.domain, c.computer);  // local accounts: the computer names the domain
    char exe[256] = {};
    // The program is the executable's path from /proc/self/exe. readlink writes no terminator, so
    // the buffer is zeroed and one byte is kept free.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_STREQ(c.program, exe);

    // identity_set replaces the domain and user. A 300-character domain is cut to 255, and a null
    // password is accepted.
    identity_set("PLANT", "operator", "secret");
    identity_copy(&c);
    EXPECT_STREQ(c.domain, "PLANT");
    EXPECT_STREQ(c.user, "operator");
    std::string over(300, 'x');
    identity_set(over.c_str(), "u", nullptr);
    identity_copy(&c);
    EXPECT_EQ(strlen(c.domain), 255u);
    identity_clear();
}

TEST(IdentityStore, DomainAndRefreshKeySettings) {
    vq34test::TempDir dir;
    std::string conf = dir.write("registry.conf",
                                 "[HKLM\\SOFTWARE\\Korvalis\\Security]\nDomain=PLANTNET\nRefreshKey={ABC}\n");
    vq34test::ScopedEnv reg("VELQUOR34_REGISTRY", conf.c_str());
    // Domain and RefreshKey come from the settings file. While the environment variable is set,
    // its key wins over the file's; with neither, the built-in default key is returned.
    ASSERT_EQ(identity_from_process(), 0);
    IdentityCopy c;
    identity_copy(&c);
    EXPECT_STREQ(c.domain, "PLANTNET");
    char key[128];
    identity_refresh_key(key, sizeof key);
    EXPECT_STREQ(key, "{ABC}");
    {
        vq34test::ScopedEnv env("VELQUOR34_REFRESH_KEY", "{FROM-ENV}");
        identity_refresh_key(key, sizeof key);
        EXPECT_STREQ(key, "{FROM-ENV}");
    }
    vq34test::ScopedEnv none("VELQUOR34_REGISTRY", dir.write("empty.conf", "").c_str());
    identity_refresh_key(key, sizeof key);
    EXPECT_STREQ(key, "{7D3A9C52-B1E4-4f08-9A6C-52E7D0B81F3A}");
    identity_clear();
}

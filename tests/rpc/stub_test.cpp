// The procedure table and the stub convention.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "proto/procedures.h"
#include "proto/wire.h"

using namespace vq34;

// Checks procedure_table and the lookups built on it: the row count, how many rows return into a
// caller-supplied result, sample number-to-label pairs, the users field, and that numbers without
// a row give nullptr.
TEST(ProcedureTable, NumbersLabelsAndUsers) {
    size_t n = 0;
    const ProcedureInfo* t = procedure_table(&n);
    ASSERT_EQ(n, 408u);
    int into = 0;
    // Counts the rows with into_caller set. Exactly 20 of the 408 rows must have it.
    for (size_t i = 0; i < n; ++i) into += t[i].into_caller ? 1 : 0;
    EXPECT_EQ(into, 20);
    struct Row {
        uint32_t number;
        const char* label;
    };
    const Row rows[] = {{1, "init_da"},          {101, "r_inisetc"},       {102, "r_endsetc"},
                        {158, "r_errmess"},      {212, "c_rdbvals"},       {295, "GetNetWorkRoundTripTime"},
                        {301, "r_rhisdata_op"},  {303, "GetDAServerVersion"}, {353, "SendDAClientVersionEx"},
                        {4123, "h34_set_empty_filesets"}, {5000, "callback_request"}, {51968, "srvr_callback"}};
    for (const Row& r : rows) {
        // Tags each failure with the procedure number, so a bad row can be told apart in the log.
        SCOPED_TRACE(r.number);
        ASSERT_NE(procedure_info(r.number), nullptr);
        EXPECT_STREQ(procedure_label(r.number), r.label);
    }
    EXPECT_EQ(kProc_c_rdbvals, 212u);
    EXPECT_TRUE(procedure_info(212)->into_caller);
    EXPECT_FALSE(procedure_info(232)->into_caller);
    EXPECT_STREQ(procedure_info(165)->users, "DaExtGetDbTime, GETDBTIM");
    // A procedure with no recorded users has an empty string rather than nullptr, so EXPECT_STREQ
    // can compare it against "".
    EXPECT_STREQ(procedure_info(103)->users, "");
    // These are gaps in the numbering, from 0 up to numbers above the last used block, and none of
    // them may have an entry.
    for (uint32_t unused : {0u, 208u, 306u, 366u, 4039u, 4072u, 6000u})
        EXPECT_EQ(procedure_info(unused), nullptr) << unused;
}

TEST(Stub, FailureLabels) {
    char buf[96];
    // With a null handle the label is the name followed by ":Client Handle=(nil)!". Otherwise it
    // is the name followed by "_V1". The 96-byte buffer holds either form.
    EXPECT_STREQ(stub_failure_label(301, true, buf, sizeof buf), "r_rhisdata_op:Client Handle=(nil)!");
    EXPECT_STREQ(stub_failure_label(301, false, buf, sizeof buf), "r_rhisdata_op_V1");
    EXPECT_STREQ(stub_failure_label(212, true, buf, sizeof buf), "c_rdbvals:Client Handle=(nil)!");
    EXPECT_STREQ(stub_failure_label(158, false, buf, sizeof buf), "r_errmess_V1");
    char tiny[6];
    // Six bytes leave room for five characters and the terminator, so "r_errmess_V1" comes back as
    // "r_err".
    EXPECT_STREQ(stub_failure_label(158, false, tiny, sizeof tiny), "r_err");  // cut, terminated
}

namespace {
// The result layout mixes plain fields, which the stub must zero, with two pointers to caller
// buffers, which it must keep.
struct IntoResult {
    int32_t a;
    int16_t* types;
    double d;
    void* values;
    int32_t z;
};
// This coder touches no data and reports success, so the test exercises only the stub's handling
// of the null handle.
bool_t xdr_nothing(XDR*, void*) { return TRUE; }
}  // namespace

TEST(Stub, NullHandleReturns16AndKeepsBufferPointers) {
    int16_t types[2];
    double values[2];
    IntoResult r;
    // Filling every byte with 0xAB makes any field the stub fails to reset show up as nonzero.
    std::memset(&r, 0xAB, sizeof r);
    r.types = types;
    r.values = values;
    // These are the byte offsets rpc_stub_into must leave untouched while it clears the rest of
    // the sizeof r bytes.
    const size_t keep[] = {offsetof(IntoResult, types), offsetof(IntoResult, values)};
    int32_t args = 0;
    // The fourth argument, the client handle, is nullptr, so the call fails at once with status
    // 16.
    int st = rpc_stub_into(kProc_c_rdbvals, reinterpret_cast<RpcCoder>(&xdr_nothing), &args, nullptr,
                           reinterpret_cast<RpcCoder>(&xdr_nothing), &r, sizeof r, keep, 2);
    EXPECT_EQ(st, 16);
    EXPECT_EQ(r.types, types);
    EXPECT_EQ(r.values, values);
    EXPECT_EQ(r.a, 0);
    EXPECT_EQ(r.d, 0.0);
    EXPECT_EQ(r.z, 0);

    int32_t plain = 77;
    EXPECT_EQ(rpc_stub(kProc_r_errmess, reinterpret_cast<RpcCoder>(&xdr_nothing), &args, nullptr,
                       reinterpret_cast<RpcCoder>(&xdr_nothing), &plain),
              16);
    EXPECT_EQ(plain, 77);  // the plain stub leaves the result alone
}

TEST(Stub, SharedCallTimeout) {
    // The shared timeout starts at 25 s and 0 µs. set_call_timeout changes it for every later
    // reader, so the saved value is restored at the end to keep other tests unaffected.
    RpcTimeout t = call_timeout();
    EXPECT_EQ(t.sec, 25);
    EXPECT_EQ(t.usec, 0);
    set_call_timeout({300, 5});
    EXPECT_EQ(call_timeout().sec, 300);
    EXPECT_EQ(call_timeout().usec, 5);
    set_call_timeout(t);
}

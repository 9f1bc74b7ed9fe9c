// Records of the database-service procedures (shared by the library and
// velquor34d).
//
//   291 print_test   lead, ulong a, ulong b, string text   -> long (not looked at)
#pragma once

#include "proto/descriptor.h"
#include "proto/record.h"

namespace vq34 {

// 291 print_test: a diagnostic call; the server shows the two numbers and
// the text (at most kRecordTextMax bytes) and answers a status the library
// does not look at.
#define VQ34_PRINT_TEST_ARGS(M) M(lead, lead) M(ulong, a) M(ulong, b) M(text, text)
VQ34_RECORD(PrintTestArgs, xdr_PrintTestArgs, VQ34_PRINT_TEST_ARGS)
#define VQ34_PRINT_TEST_RESULT(M) M(long, status)
VQ34_RECORD(PrintTestResult, xdr_PrintTestResult, VQ34_PRINT_TEST_RESULT)

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(PrintTest, print_test, PrintTestArgs, xdr_PrintTestArgs, PrintTestResult, xdr_PrintTestResult);
using ServiceProcedures = ProcedureList<PrintTest>;
}  // namespace proto

}  // namespace vq34

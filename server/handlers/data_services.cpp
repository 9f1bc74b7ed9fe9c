// velquor34d's database-service procedures: print_test.
#include <cstdio>
#include <cstring>

#include "kernel/dispatch.h"
#include "kernel/log.h"
#include "proto/data_services.h"

namespace vq34::srv {
namespace {

void rec_print_test(Recorder& rec, const PrintTestArgs& a) {
    rec.num("a", a.a);
    rec.num("b", a.b);
    rec.text("text", a.text ? a.text : "");
}

Registration g_handlers{{
    // The two numbers and the text go to the log, the text escaped as in
    // the call record (no control bytes reach the terminal).
    serve<proto::PrintTest>(
        [](Request&, PrintTestArgs& a, PrintTestResult& r) {
            Recorder line;
            rec_print_test(line, a);
            log(LogLevel::Info, "print_test %s", line.str().c_str());
            r.status = 0;
            return kReply;
        },
        rec_print_test),
}};

}  // namespace
}  // namespace vq34::srv

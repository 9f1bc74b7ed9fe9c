// Database services: print_test.
#include <cstring>

#include "data/call.h"
#include "proto/data_services.h"

extern "C" {

VQ34_API int32_t print_test(uint32_t a, uint32_t b, const char* text) {
    using namespace vq34;
    try {
        if (!text || std::strlen(text) > kRecordTextMax) return 0;
        // A diagnostic call: the current server (else the default), no acquire step.
        if (!probe_target()) return 0;
        DaClearError();
        PrintTestArgs args;
        args.a = a;
        args.b = b;
        args.text = const_cast<char*>(text);
        PrintTestResult r;
        if (!data::call<proto::PrintTest>(args, r)) return 0;
        data::call_end<proto::PrintTest>(r);
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"

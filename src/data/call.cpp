/*
 * Converts 8-byte time values in place between the XTS and XUST layouts, using the time-conversion
 * utilities. Chooses the type list to send by server version, because servers below version 7 take
 * XTS where XUST was given.
 */
#include "data/call.h"

#include "util/timeconv.h"

namespace vq34::data {

// The value is copied through locals instead of being cast. This keeps the 8-byte time correct at
// any alignment in the caller's buffer.
void xts_to_xust_at(void* v) {
    XTS t;
    XUST u;
    std::memcpy(&t, v, 8);
    util_xts_to_xust(&t, &u);
    std::memcpy(v, &u, 8);
}

void xust_to_xts_at(void* v) {
    XUST u;
    XTS t;
    std::memcpy(&u, v, 8);
    util_xust_to_xts(&u, &t);
    std::memcpy(v, &t, 8);
}

// At version 7 or later the caller's array is returned untouched. Otherwise *copy is filled and
// its data returned. For example, {-17, -8} at version 6 becomes {-8, -8}. The result stays valid
// only while *copy is unchanged.
const int16_t* sent_types(const int16_t* types, int count, uint32_t version, std::vector<int16_t>* copy) {
    if (version >= 7) return types;
    copy->assign(types, types + count);
    for (auto& t : *copy)
        if (t == DA_DT_XUST) t = DA_DT_XTS;
    return copy->data();
}

}  // namespace vq34::data

// Record identifiers: bits 30..21 name the server, bits 20..0 the record.
#include "velquor34_api.h"

extern "C" {

// The mask and shift come from the API header. The unsigned cast makes the shift logical, so bit
// 31 of a negative identifier never lands in the index.
VQ34_API int32_t DaGetServerIndex(int32_t recid) {
    return static_cast<int32_t>((static_cast<uint32_t>(recid) & DA_SERVER_INDEX_MASK) >> DA_SERVER_INDEX_SHIFT);
}

// The mask keeps bit 31 and bits 20..0, so only the server field is cleared.
VQ34_API int32_t DaGetRecordId(int32_t recid) {
    return static_cast<int32_t>(static_cast<uint32_t>(recid) & 0x801FFFFFu);
}

// The old server field is cleared before the new index is ORed in. Index bits that fall outside
// the mask after the shift are dropped.
VQ34_API int32_t DaEmbedServerIndex(int32_t recid, int16_t index) {
    uint32_t id = static_cast<uint32_t>(recid) & ~static_cast<uint32_t>(DA_SERVER_INDEX_MASK);
    uint32_t ix = (static_cast<uint32_t>(static_cast<uint16_t>(index)) << DA_SERVER_INDEX_SHIFT) & DA_SERVER_INDEX_MASK;
    return static_cast<int32_t>(id | ix);
}

}  // extern "C"

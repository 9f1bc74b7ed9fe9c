// Folders: the root folder, and filing records into folders, taking them
// out, linking and unlinking them.
#include <cstring>

#include "base/last_error.h"
#include "data/call.h"
#include "proto/data_lists.h"

namespace vq34 {
namespace {

// The four folder-content calls: every positive entry on the folder's
// server (an index of 0 counts as the default), sent without its index and
// given it back afterwards.
template <class P>
void folder_call(int32_t folder, int32_t* ids, int16_t count, int16_t* result, ERRBLOCK* eb) {
    // Everything after this writes through eb unchecked, so a missing error block stops the call
    // here.
    if (!frame_has_eb(eb)) return;
    eb->code = 0;
    // *result is zeroed first, so every early exit reports zero entries done.
    if (result) *result = 0;
    if (count < 0 || (count > 0 && !ids)) {
        eb->code = DA_ARGUMENT_OUT_OF_RANGE;
        return;
    }
    // own is the raw index, used only in the mismatch report. index is the effective one, used for
    // comparisons and for re-embedding.
    const int16_t own = int16_t(folder > 0 ? DaGetServerIndex(folder) : 0);
    const int16_t index = frame_server_index(folder);
    for (int16_t k = 0; k < count; ++k) {
        // Entries of zero or below skip the server check. The whole list is checked before the
        // frame is entered, so a mismatch leaves ids untouched.
        if (ids[k] > 0 && frame_server_index(ids[k]) != index) {
            data::set_mismatch(eb, own, int16_t(DaGetServerIndex(ids[k])));
            return;
        }
    }
    if (!frame_enter(&folder, eb, nullptr)) return;
    for (int16_t k = 0; k < count; ++k)
        if (ids[k] > 0) ids[k] = DaGetRecordId(ids[k]);
    FolderArgs a;
    a.folder = folder;
    a.ids.ptr = ids;
    a.ids.count = u_int(count);
    int16_t done = 0;
    data::done_call<P>(a, &done, eb);
    DaFinishCall(eb);
    if (result) *result = done;
    // Every entry is given the folder's server index again, whatever the call's outcome, so the
    // caller's array holds indexed identifiers afterwards.
    for (int16_t k = 0; k < count; ++k) ids[k] = data::embed(ids[k], index);
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

#define VQ34_FOLDER_CALL(NAME, Proc)                                                               \
    VQ34_API void NAME(int32_t folder, int32_t* ids, int16_t count, int16_t* result, ERRBLOCK* eb) { \
        data::guard(eb, [&] { folder_call<proto::Proc>(folder, ids, count, result, eb); });         \
    }
VQ34_FOLDER_CALL(FOLDERIN, Folderin)
VQ34_FOLDER_CALL(FOLDEROUT, Folderout)
VQ34_FOLDER_CALL(FOLDERLINK, Folderlink)
VQ34_FOLDER_CALL(FOLDERUNLINK, Folderunlink)
#undef VQ34_FOLDER_CALL

VQ34_API int32_t ROOTFOLDER(void) {
    try {
        int32_t frame_id = 0;
        // The index is taken from identifier 0 before frame_enter can rewrite frame_id.
        const int16_t index = frame_server_index(0);
        ERRBLOCK eb{};
        if (!frame_enter(&frame_id, &eb, nullptr)) {
            // The function has no error block, so a refused frame is reported through the thread's
            // last error, with 0 returned.
            thread_last_error() = eb.code;
            return 0;
        }
        LeadArgs a;
        LongResult r;
        int32_t id = 0;
        const bool ok = data::call<proto::Rootfolder>(a, r);
        if (ok) {
            id = r.value;
            data::call_end<proto::Rootfolder>(r);
        }
        ERRBLOCK scratch{};
        // 0 is returned when either the finishing step or the call fails; scratch only swallows
        // the finishing details.
        if (DaFinishCall(&scratch) != 0 || !ok) return 0;
        return data::embed(id, index);
    } catch (...) {
        return 0;
    }
}

}  // extern "C"

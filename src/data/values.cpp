// Field value reads and writes: RDBVALS, WDBVALS, MRDBVALS, MWDBVALS, RDBDATA.
#include <cstring>
#include <type_traits>
#include <vector>

#include "data/call.h"
#include "proto/data_values.h"
#include "servers/server.h"

namespace vq34 {
namespace {

using data::call;
using data::call_end;
using data::copy_eb;
using data::index_of;
using data::xts_to_xust_at;
using data::xust_to_xts_at;

using data::kTextSize;
using data::kTooOld;
using data::sent_types;
using rules::foreign_value;
using rules::gates;
using rules::each_xust;
using rules::pairs_one_server;
using rules::types_valid;

// RDBDATA presets its error code to this; it stays when the read produces no result and nothing
// later overwrites it.
constexpr int16_t kNoReply = -71;

// pairs chooses the form: when set, the call is multi-record and ftags is not used.
struct Target {
    int32_t recid;                // single-record calls
    const RecidPair* pairs;       // multi-record calls (stripped copy), else null
    const int32_t* ftags;
};

// The argument record of a value call: the target, the types that are sent
// and the text sizes, every list `count` long.
ValsArgs vals_args(const Target& tg, int16_t count, const int16_t* sent, const std::vector<int16_t>& sizes) {
    // The lists are not copied; the returned record points at tg's arrays, at sent and at sizes,
    // so all of these must outlive the call.
    ValsArgs a;
    a.recid = tg.recid;
    a.count = count;
    if (tg.pairs) {
        a.pairs.ptr = const_cast<RecidPair*>(tg.pairs);
        a.pairs.count = u_int(count);
    } else {
        a.ftags.ptr = const_cast<int32_t*>(tg.ftags);
        a.ftags.count = u_int(count);
    }
    a.types.ptr = const_cast<int16_t*>(sent);
    a.types.count = u_int(count);
    a.sizes.ptr = const_cast<int16_t*>(sizes.data());
    a.sizes.count = u_int(count);
    return a;
}

// One read of values into a value buffer (RDBVALS, MRDBVALS) on the
// acquired server. Returns the number of values decoded.
int read_values(const Target& tg, int16_t count, const int16_t* types, void* values, uint32_t version,
                const std::vector<int16_t>& sizes, int16_t* done, ERRBLOCK* eb) {
    std::vector<int16_t> copy;
    // copy is handed to sent_types as storage and lives until the function returns, so sent may
    // point into it.
    const int16_t* sent = sent_types(types, count, version, &copy);
    ValsArgs a = vals_args(tg, count, sent, sizes);
    if (version < 9) a.size_word = value_size_word(sent, count);  // only the old procedures send it
    ValsReadResult r;
    int decoded = 0;
    // The lambda is instantiated for whichever of the two procedures by_version selects from the
    // version.
    auto read = [&](auto p) {
        using P = decltype(p);
        const bool old = std::is_same_v<P, proto::CRdbvals> || std::is_same_v<P, proto::CMrdbvals>;
        // Before decoding, the result's value list is pointed at the caller's buffer, so values
        // are decoded in place.
        if (!data::call_prepared<P>(a, r, [&] {
                r.values.types = sent;
                r.values.count = count;
                r.values.buf = values;
            }))
            return;
        // The old procedures report the decoded count in count, the newer ones in done. A result
        // without done counts as 0.
        decoded = old ? r.count : (r.done.present ? r.done.value : 0);
        if (done) *done = r.done.present ? r.done.value : 0;
        copy_eb(r.eb, eb);
        data::call_end<P>(r);
    };
    if (tg.pairs)
        rules::by_version<9, proto::CMrdbvals, proto::MrdbvalsEx>(version, read);
    else
        rules::by_version<9, proto::CRdbvals, proto::RdbvalsEx>(version, read);
    // The frame is finished even when the call produced no result.
    DaFinishCall(eb);
    // Below version 7, only the values actually decoded are converted from XTS form into XUST
    // form.
    if (version < 7) each_xust(values, types, decoded, xts_to_xust_at);
    return decoded;
}

// One write of values (WDBVALS, MWDBVALS) on the acquired server; the
// record-pointer values are already stripped.
void write_values(const Target& tg, int16_t count, const int16_t* types, void* values, uint32_t version,
                  const std::vector<int16_t>& sizes, int16_t* done, ERRBLOCK* eb) {
    std::vector<int16_t> copy;
    const int16_t* sent = sent_types(types, count, version, &copy);
    // Below version 7, XUST values are sent in XTS form; they are converted back after the call,
    // so the caller's buffer returns to XUST form.
    if (version < 7) each_xust(values, types, count, xust_to_xts_at);
    ValsArgs a = vals_args(tg, count, sent, sizes);
    if (version < 9) a.size_word = value_size_word(sent, count);  // only the old procedures send it
    a.values.types = sent;
    a.values.count = count;
    a.values.buf = values;
    // done_call reports into done and eb, and there is no decoded count to use afterwards.
    auto write = [&](auto p) { data::done_call<decltype(p)>(a, done, eb); };
    if (tg.pairs)
        rules::by_version<9, proto::CMwdbvals, proto::MwdbvalsEx>(version, write);
    else
        rules::by_version<9, proto::CWdbvals, proto::WdbvalsEx>(version, write);
    DaFinishCall(eb);
    if (version < 7) each_xust(values, types, count, xts_to_xust_at);
}

// RDBVALS and MRDBVALS on the acquired server: the gates, one read, and the
// server index put into the record-pointer values read.
void read_entered(const Target& tg, int16_t count, const int16_t* types, void* values, uint32_t version,
                  int16_t index, int16_t* done, ERRBLOCK* eb) {
    std::vector<int16_t> sizes;
    // gates may reject the request via eb and fills sizes with the text sizes sent alongside the
    // types.
    if (!gates(values, nullptr, types, count, version, &sizes, eb)) return;
    int16_t got = 0;
    int n = read_values(tg, count, types, values, version, sizes, &got, eb);
    if (done) *done = got;
    // Only the first min(got, n) values receive the server index. Example: done 5 but 3 decoded
    // marks 3 values.
    values_set_server_index(values, types, got < n ? got : n, index);
}

// WDBVALS and MWDBVALS after their argument checks: every record-pointer
// value must be on server `index` (-1003), goes without its server index
// (put back after the call); then the frame on `id` (the record, or the
// server of the pairs), the gates and one write.
void write_entered(int32_t id, const RecidPair* pairs, const int32_t* ftags, int16_t count, const int16_t* types,
                   void* values, int16_t values_index, int16_t* done, ERRBLOCK* eb) {
    int16_t other = 0;
    // Any record-pointer value belonging to another server stops the write before a frame is
    // entered; eb records both indexes.
    if (foreign_value(values, types, count, values_index, &other)) {
        data::set_mismatch(eb, values_index, other);
        return;
    }
    if (done) *done = 0;
    // Record-pointer values are sent with server index 0.
    values_set_server_index(values, types, count, 0);
    int16_t index = 0;
    uint32_t version = 0;
    std::vector<int16_t> sizes;
    // When frame_enter fails, the write is skipped, but the indexes are still restored below.
    if (frame_enter(&id, eb, &index, &version) && gates(values, nullptr, types, count, version, &sizes, eb))
        write_values(Target{pairs ? 0 : id, pairs, ftags}, count, types, values, version, sizes, done, eb);
    // This runs on every path after stripping, so the caller's values always get back their
    // original index.
    values_set_server_index(values, types, count, values_index);
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

VQ34_API void RDBVALS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* values,
                      int16_t* done, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // Without an error block nothing is done, not even clearing done.
        if (!eb) return;
        if (done) *done = 0;
        eb->code = 0;
        if (count < 1 || !ftags || !types || !values || !types_valid(types, count)) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        int16_t index = 0;
        uint32_t version = 0;
        if (!frame_enter(&recid, eb, &index, &version)) return;
        read_entered(Target{recid, nullptr, ftags}, count, types, values, version, index, done, eb);
    });
}

VQ34_API void WDBVALS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* values,
                      int16_t* done, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // Unlike RDBVALS, a count below 1 returns without touching done or eb.
        if (!eb || count < 1) return;
        if (!ftags || !types || !values || !types_valid(types, count)) {
            if (done) *done = 0;
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        // index_of(recid) is the server index that every record-pointer value must share with the
        // record.
        write_entered(recid, nullptr, ftags, count, types, values, index_of(recid), done, eb);
    });
}

VQ34_API void MRDBVALS(int16_t count, const DA_RECID_PAIR* pairs, const int16_t* types, void* values,
                       int16_t* done, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        // done is cleared even when eb is null.
        if (done) *done = 0;
        if (!eb || count < 1) return;
        eb->code = 0;
        if (!pairs || !types || !values || !types_valid(types, count)) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        int16_t index = 0;
        std::vector<RecidPair> stripped;
        // Every pair must be on one server; stripped gets copies without the server index, and
        // index gets the server.
        if (!pairs_one_server(pairs, count, &index, &stripped, eb)) return;
        // An id carrying only the server index routes the frame to the pairs' server.
        int32_t id = DaEmbedServerIndex(0, index);
        uint32_t version = 0;
        if (!frame_enter(&id, eb, &index, &version)) return;
        // stripped lives until the lambda ends, so the arguments that point into it stay valid
        // through the call.
        read_entered(Target{0, stripped.data(), nullptr}, count, types, values, version, index, done, eb);
    });
}

VQ34_API void MWDBVALS(int16_t count, const DA_RECID_PAIR* pairs, const int16_t* types, void* values,
                       int16_t* done, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (done) *done = 0;
        if (!eb) return;
        *eb = ERRBLOCK{0, 0, 0};
        // eb was cleared first, so a count below 1 returns with a zero error block.
        if (count < 1) return;
        if (!pairs || !types || !values || !types_valid(types, count)) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        int16_t index = 0;
        std::vector<RecidPair> stripped;
        if (!pairs_one_server(pairs, count, &index, &stripped, eb)) return;
        write_entered(DaEmbedServerIndex(0, index), stripped.data(), nullptr, count, types, values, index, done, eb);
    });
}

VQ34_API void RDBDATA(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* const* ptrs,
                      int16_t* done, ERRBLOCK* eb) {
    data::guard(eb, [&] {
        if (!eb) return;
        *eb = ERRBLOCK{kNoReply, 0, 0};
        if (done) *done = 0;
        if (count < 1 || !ftags || !types || !ptrs || !types_valid(types, count)) {
            eb->code = DA_ARGUMENT_OUT_OF_RANGE;
            return;
        }
        // Each destination pointer must be set; one null pointer rejects the whole call before
        // anything is sent.
        for (int i = 0; i < count; ++i)
            if (!ptrs[i]) {
                eb->code = DA_ARGUMENT_OUT_OF_RANGE;
                return;
            }
        int16_t index = 0;
        uint32_t version = 0;
        ERRBLOCK acq{};
        // Acquisition errors go into a separate block and are then copied over eb with its third
        // member zeroed.
        if (!frame_enter(&recid, &acq, &index, &version)) {
            *eb = ERRBLOCK{acq.code, acq.arg1, 0};
            return;
        }
        std::vector<int16_t> sizes;
        // The values are checked through the destination pointers rather than through a value
        // buffer.
        if (!gates(nullptr, ptrs, types, count, version, &sizes, eb)) return;
        std::vector<int16_t> copy;
        const int16_t* sent = sent_types(types, count, version, &copy);
        ValsArgs a = vals_args(Target{recid, nullptr, ftags}, count, sent, sizes);
        ValsReadResult r;
        int decoded = 0;
        int16_t got = 0;
        auto read = [&](auto p) {
            using P = decltype(p);
            const bool old = std::is_same_v<P, proto::Rdbdata>;
            if (!data::call_prepared<P>(a, r, [&] {
                    r.ptrs.types = sent;
                    r.ptrs.count = count;
                    r.ptrs.ptrs = const_cast<void**>(ptrs);
                }))
                return;
            decoded = old ? r.count : (r.done.present ? r.done.value : 0);
            got = r.done.present ? r.done.value : 0;
            // A reply without an error block clears the preset code.
            if (r.eb.present)
                copy_eb(r.eb, eb);
            else
                eb->code = 0;
            data::call_end<P>(r);
        };
        rules::by_version<9, proto::Rdbdata, proto::RdbdataEx>(version, read);
        DaFinishCall(eb);
        if (done) *done = got;
        // Below version 7, XUST values are converted over the decoded count, but only the first
        // `done` record-pointer values get the server index.
        for (int i = 0; i < decoded; ++i) {
            if (version < 7 && types[i] == DA_DT_XUST) xts_to_xust_at(ptrs[i]);
            if (i < got && data::is_pointer_type(types[i])) {
                data::set_id_at(ptrs[i], data::embed(data::id_at(ptrs[i]), index));
            }
        }
    });
}

}  // extern "C"
